// How the process ends. The show never tears anything down: it either runs
// until a normal end (status 0) or stops during set-up with one line on stderr
// (status 1).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Prints "show: <what>" as one line on stderr (line breaks in `what` are
// folded so that a multi-line compile log stays on one line) and exits with 1.
[[noreturn]] void fatalError(std::string_view what);

// Ends the process at once with the given status, without running static
// destructors (the audio thread may still be running).
[[noreturn]] void endProcess(int status);

// Prints one warning line on stderr and carries on.
void warning(std::string_view what);

// `what` with every run of line breaks replaced by " | ", trailing breaks dropped.
std::string oneLine(std::string_view what);

}  // namespace platform
