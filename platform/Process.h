// How the process ends. The show tears nothing down but its window, so that
// the desktop gets its display mode back: it either runs until a normal end
// (status 0) or stops during set-up with one line on stderr (status 1). Every
// way out passes through endProcess.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Prints "show: <what>" as one line on stderr (line breaks in `what` are
// folded so that a multi-line compile log stays on one line) and exits with 1.
[[noreturn]] void fatalError(std::string_view what);

// Runs the end hook (the window layer closes the show's window there, so that
// the desktop's mode comes back), then ends the process with the given status
// without running static destructors (the audio thread may still be running).
[[noreturn]] void endProcess(int status);

// Registers what endProcess runs before the process goes: the window layer
// registers the closing of the show's window when it opens one. One hook;
// nullptr clears it.
void setEndHook(void (*hook)());

// Prints one warning line on stderr and carries on.
void warning(std::string_view what);

// `what` with every run of line breaks replaced by " | ", trailing breaks dropped.
std::string oneLine(std::string_view what);

}  // namespace platform
