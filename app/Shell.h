#pragma once

namespace app {

// The whole life of the show: window, music, timeline, scenes, frame loop.
// Returns the exit status of a normal end (0).
int runShow();

}  // namespace app
