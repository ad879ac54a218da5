/*
 * Keeps the program's name for messages and folds messages onto one line for stderr. Every ending
 * goes through one path that flushes stdio and runs the single registered end hook before _Exit.
 */
#include "platform/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
void (*endHook)() = nullptr;

std::string& nameOfProgram() {
  // glibc's copy of argv[0]'s base name, set before main.
  static std::string name = program_invocation_short_name;
  return name;
}
}  // namespace

std::string_view programName() { return nameOfProgram(); }

void setProgramName(std::string_view name) { nameOfProgram() = std::string(name); }

void setEndHook(void (*hook)()) { endHook = hook; }

std::string oneLine(std::string_view what) {
  std::string line;
  bool pendingBreak = false;
  for (char c : what) {
    if (c == '\n' || c == '\r') {
      // Leading breaks add nothing, because the separator needs text before it: "a\r\n\nb\n"
      // becomes "a | b".
      pendingBreak = true;
      continue;
    }
    if (pendingBreak && !line.empty()) line += " | ";
    pendingBreak = false;
    line += c;
  }
  return line;
}

void warning(std::string_view what) {
  std::fprintf(stderr, "%s: warning: %s\n", nameOfProgram().c_str(), oneLine(what).c_str());
  std::fflush(stderr);
}

void fatalError(std::string_view what) {
  std::fprintf(stderr, "%s: %s\n", nameOfProgram().c_str(), oneLine(what).c_str());
  endProcess(1);
}

void endProcess(int status) {
  // _Exit skips stdio's own flush, so pending output on every stream is written here first.
  std::fflush(nullptr);
  if (endHook != nullptr) endHook();
  std::_Exit(status);
}

}  // namespace platform
