#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(Process, FatalErrorPrintsOneLineAndExitsWithOne) {
  EXPECT_EXIT(platform::fatalError("program 3 fragment stage:\n0:1(1): error: syntax\n0:2(1): error: more\n"),
              testing::ExitedWithCode(1),
              "^show: program 3 fragment stage: \\| 0:1\\(1\\): error: syntax \\| 0:2\\(1\\): error: more\n$");
}

TEST(Process, OneLineFoldsEveryRunOfBreaks) {
  EXPECT_EQ(platform::oneLine("a\r\n\nb\nc\n\n"), "a | b | c");
  EXPECT_EQ(platform::oneLine("\nplain"), "plain");
}

}  // namespace
