#pragma once

namespace app {

// The whole life of the show: window, music, timeline, scenes, frame loop.
// Returns the exit status of a normal end (0) when Escape ended the frame
// loop; the other ends leave from inside. The caller ends the process with it
// through platform::endProcess, which puts the desktop's mode back.
int runShow();

}  // namespace app
