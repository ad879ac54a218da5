// Running show-capture from tests: in the build directory, where the
// soundtrack is music.ogg, with its output and status kept.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace capturetest {

struct ToolRun {
  int status;
  std::string stdoutText;
  std::string stderrText;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("capture-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Runs the tool in the build directory, where music.ogg is; `environment`
// comes before the command.
inline ToolRun capture(const std::string& arguments, const std::string& environment = "") {
  const auto out = scratch("stdout.txt");
  const auto err = scratch("stderr.txt");
  const std::string command = "cd " SHOW_BUILD_DIR " && " + environment + " " + SHOW_CAPTURE_TOOL + " " +
                              arguments + " >" + out.string() + " 2>" + err.string();
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

inline int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace capturetest
