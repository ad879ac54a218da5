// Runs show-capture where it needs no start-up: arguments it turns away,
// outputs it cannot write, its help and its graph listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/CaptureRun.h"

namespace {

using namespace capturetest;

// Every case must be refused with exit status 2, exactly one line on stderr and nothing on stdout;
// each expectation streams the argument string, so a failure names the case that broke it.
TEST(CaptureTool, TurnsAwayBadArgumentsWithOneLineAndStatusTwo) {
  // The first case gives a beat but no output path; the two size cases give a zero width and a
  // width past the context's largest texture.
  const char* cases[] = {
      "--beat 10",
      "--frobnicate",
      "--beat 10 --out x.png --set noSuchParameter=1",
      "--beat 10 --out x.png --set cameraPosition=1",
      "--beat 10 --out x.png --size 0x180",
      "--beat 10 --out x.png --size 100000x10",  // past the context's largest texture
  };
  for (const char* arguments : cases) {
    const ToolRun run = capture(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(lineCount(run.stderrText), 1) << arguments << ": " << run.stderrText;
    EXPECT_TRUE(run.stdoutText.empty()) << arguments;
  }
}

TEST(CaptureTool, SheetAndVideoFailCleanlyOnABadPathOrWithoutFfmpeg) {
  // A path inside a directory that does not exist, so the output cannot be opened.
  const std::string missing = scratch("no-such-dir").string() + "/out";
  const struct {
    std::string arguments;
    std::string environment;
    std::string expected;
  } cases[] = {
      {"--sheet " + missing + ".png --beats 0:8:4", "", "no directory"},
      {"--video " + missing + ".mp4 --to 1", "", "no directory"},
      {"--video " + scratch("v.mp4").string() + " --to 1", "PATH=/nonexistent", "ffmpeg"},
  };
  for (const auto& c : cases) {
    // The third case runs with PATH pointing nowhere, so the tool cannot find ffmpeg.
    const ToolRun run = capture(c.arguments, c.environment);
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_EQ(lineCount(run.stderrText), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.expected), std::string::npos) << run.stderrText;
  }
  // The failed ffmpeg run must leave no partial video at the path it was given.
  EXPECT_FALSE(std::filesystem::exists(scratch("v.mp4")));
}

TEST(CaptureTool, HelpDescribesTheTool) {
  const ToolRun run = capture("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.stdoutText.find("--buffer world"), std::string::npos);
}

TEST(CaptureTool, ListsBothGraphs) {
  const ToolRun run = capture("--graphs");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The probe ends in a newline, so the matched text must be a whole entry up to its line end, not
  // a prefix of a longer one.
  EXPECT_NE(run.stdoutText.find("post 3 kind=pass program=18 scale=1 outputs=2 mipmaps=no sendsIndex=no "
                                "inputs=2.0,2.1,2.0\n"),
            std::string::npos)
      << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("march 8 kind=programless program=march scale=1 outputs=0 mipmaps=no "
                                "sendsIndex=yes inputs=2.0,2.1,2.2,2.3,7.0,4.0,3.0\n"),
            std::string::npos);
  // The listing must hold exactly 25 lines in all, written as the sum 16 + 9.
  EXPECT_EQ(lineCount(run.stdoutText), 16 + 9);
}

}  // namespace
