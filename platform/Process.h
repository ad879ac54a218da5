// How the process ends. The show tears nothing down but its window, so that
// the desktop gets its display mode back: it either runs until a normal end
// (status 0) or stops during set-up with one line on stderr (status 1). Every
// way out passes through endProcess. Library code does not end the process:
// it returns a platform::Error, and the programs end with it here.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/Result.h"

namespace platform {

// The running program's name for its messages: the base name it was started
// by ("show", "show-capture", ...) unless setProgramName gave another.
std::string_view programName();
void setProgramName(std::string_view name);

// Prints "<program>: <what>" as one line on stderr (line breaks in `what` are
// folded so that a multi-line compile log stays on one line) and exits with 1.
[[noreturn]] void fatalError(std::string_view what);
[[noreturn]] inline void fatalError(const Error& error) { fatalError(error.what); }

// The value of a result; a failure ends the process through fatalError.
template <typename T>
T orExit(Result<T> result) {
  if (!result) fatalError(result.error());
  return std::move(*result);
}
inline void orExit(const Result<void>& result) {
  if (!result) fatalError(result.error());
}

// Runs the end hook (the window layer closes the show's window there, so that
// the desktop's mode comes back), then ends the process with the given status
// without running static destructors (the audio thread may still be running).
[[noreturn]] void endProcess(int status);

// Registers what endProcess runs before the process goes: the window layer
// registers the closing of the show's window when it opens one. One hook;
// nullptr clears it.
void setEndHook(void (*hook)());

// Prints "<program>: warning: <what>" as one line on stderr and carries on.
void warning(std::string_view what);

// `what` with every run of line breaks replaced by " | ", trailing breaks dropped.
std::string oneLine(std::string_view what);

}  // namespace platform
