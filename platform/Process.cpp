#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
void (*endHook)() = nullptr;
}  // namespace

void setEndHook(void (*hook)()) { endHook = hook; }

std::string oneLine(std::string_view what) {
  std::string line;
  bool pendingBreak = false;
  for (char c : what) {
    if (c == '\n' || c == '\r') {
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
  std::fprintf(stderr, "show: warning: %s\n", oneLine(what).c_str());
  std::fflush(stderr);
}

void fatalError(std::string_view what) {
  std::fprintf(stderr, "show: %s\n", oneLine(what).c_str());
  endProcess(1);
}

void endProcess(int status) {
  std::fflush(nullptr);
  if (endHook != nullptr) endHook();
  std::_Exit(status);
}

}  // namespace platform
