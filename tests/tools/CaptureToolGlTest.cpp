// Runs show-capture: arguments it turns away before drawing anything, and the
// same frame captured twice.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status;
  std::string stdoutText;
  std::string stderrText;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("capture-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Runs the tool in the build directory, where music.ogg is; `environment`
// comes before the command.
ToolRun capture(const std::string& arguments, const std::string& environment = "") {
  const auto out = scratch("stdout.txt");
  const auto err = scratch("stderr.txt");
  const std::string command = "cd " SHOW_BUILD_DIR " && " + environment + " " + SHOW_CAPTURE_TOOL + " " +
                              arguments + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(CaptureTool, TurnsAwayBadArgumentsWithOneLineAndStatusTwo) {
  const char* cases[] = {
      "--beat 10",
      "--frobnicate",
      "--beat 10 --out x.png --set noSuchParameter=1",
      "--beat 10 --out x.png --set cameraPosition=1",
  };
  for (const char* arguments : cases) {
    const ToolRun run = capture(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(lineCount(run.stderrText), 1) << arguments << ": " << run.stderrText;
    EXPECT_TRUE(run.stdoutText.empty()) << arguments;
  }
}

TEST(CaptureTool, SheetAndVideoFailCleanlyOnABadPathOrWithoutFfmpeg) {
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
    const ToolRun run = capture(c.arguments, c.environment);
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_EQ(lineCount(run.stderrText), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.expected), std::string::npos) << run.stderrText;
  }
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
  EXPECT_NE(run.stdoutText.find("post 3 kind=pass program=18 scale=1 outputs=2 mipmaps=no sendsIndex=no "
                                "inputs=2.0,2.1,2.0\n"),
            std::string::npos)
      << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("march 8 kind=programless program=march scale=1 outputs=0 mipmaps=no "
                                "sendsIndex=yes inputs=2.0,2.1,2.2,2.3,7.0,4.0,3.0\n"),
            std::string::npos);
  EXPECT_EQ(lineCount(run.stdoutText), 16 + 9);
}

TEST(CaptureTool, TheSameFrameTwiceGivesTheSameBytes) {
  const auto first = scratch("first.png");
  const auto second = scratch("second.png");
  ASSERT_EQ(capture("--beat 10 --out " + first.string()).status, 0);
  ASSERT_EQ(capture("--beat 10 --out " + second.string()).status, 0);
  const std::string bytes = slurp(first);
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes, slurp(second));
}

}  // namespace

namespace {

std::string probe(const std::string& entries, const std::filesystem::path& video) {
  const auto out = scratch("probe.txt");
  const std::string command = "ffprobe -v error -count_frames -show_entries " + entries +
                              " -of default=noprint_wrappers=1 " + video.string() + " >" + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return slurp(out);
}

TEST(CaptureTool, AShortVideoHasItsFramesSizeAndMusic) {
  const auto video = scratch("short.mp4");
  // Beats 10 to 10.2 at 30 frames a second (0.0928 beats a frame): frames
  // 108 and 109, at beats 10.02 and 10.11.
  const ToolRun run = capture("--video " + video.string() + " --from 10 --to 10.2");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string stream = probe("stream=codec_type,width,height,nb_read_frames", video);
  EXPECT_NE(stream.find("codec_type=video\nwidth=1280\nheight=720\nnb_read_frames=2\n"), std::string::npos)
      << stream;
  EXPECT_NE(stream.find("codec_type=audio"), std::string::npos) << stream;
  EXPECT_FALSE(std::filesystem::exists(scratch(".short.partial.mp4")));
}

}  // namespace
