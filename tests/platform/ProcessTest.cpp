/*
 * Checks the process helpers. programName must match the base name of /proc/self/exe. fatalError
 * and orExit must print one line prefixed with the program name and exit with status 1, and orExit
 * must hand back the value of a success. oneLine must fold each run of line breaks into " | ".
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(Process, NamesTheRunningProgramByTheBaseNameItWasStartedBy) {
  EXPECT_EQ(platform::programName(), std::filesystem::read_symlink("/proc/self/exe").filename().string());
}

TEST(Process, FatalErrorPrintsOneLineNamingTheProgramAndExitsWithOne) {
  const std::string name(platform::programName());
  // The expected pattern shows each break inside the message becoming " | " and the final break
  // being dropped, leaving one newline to end the line.
  EXPECT_EXIT(platform::fatalError("program 3 fragment stage:\n0:1(1): error: syntax\n0:2(1): error: more\n"),
              testing::ExitedWithCode(1),
              "^" + name + ": program 3 fragment stage: \\| 0:1\\(1\\): error: syntax \\| 0:2\\(1\\): error: more\n$");
  EXPECT_EXIT(
      {
        platform::setProgramName("show-capture");
        platform::orExit(platform::Result<int>(platform::Error{"no video device: none"}));
      },
      testing::ExitedWithCode(1), "^show-capture: no video device: none\n$");
}

TEST(Process, OrExitHandsOnTheValueOfASuccess) {
  EXPECT_EQ(platform::orExit(platform::Result<int>(42)), 42);
  platform::orExit(platform::Result<void>());
}

TEST(Process, OneLineFoldsEveryRunOfBreaks) {
  // "\r\n\n" is a single run, so it gives a single bar; runs at the start or end vanish instead of
  // leaving a dangling bar.
  EXPECT_EQ(platform::oneLine("a\r\n\nb\nc\n\n"), "a | b | c");
  EXPECT_EQ(platform::oneLine("\nplain"), "plain");
}

}  // namespace
