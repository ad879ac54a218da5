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

ToolRun capture(const std::string& arguments) {
  const auto out = scratch("stdout.txt");
  const auto err = scratch("stderr.txt");
  const std::string command =
      std::string(SHOW_CAPTURE_TOOL) + " " + arguments + " >" + out.string() + " 2>" + err.string();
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
