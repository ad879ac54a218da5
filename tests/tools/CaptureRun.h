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

// A folder of the test process's own, removed as the process ends (by the
// process that made it, not by a forked child).
inline std::filesystem::path scratch(const std::string& name) {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("capture-test-" + std::to_string(getpid()));
    pid_t owner = getpid();
    ~Folder() {
      std::error_code ignored;
      if (getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  std::filesystem::create_directories(folder.path);
  return folder.path / name;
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
