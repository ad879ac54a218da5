#pragma once

#include "app/ShowOptions.h"

namespace app {

// The whole life of the show: window, music, timeline, scenes, frame loop,
// at the options' render size, fullscreen or in a normal window. A render
// size the context cannot draw ends the process with kBadArgumentsStatus and
// one line on stderr. Returns the exit status of a normal end (0) when Escape ended the frame
// loop; the other ends leave from inside. The caller ends the process with it
// through platform::endProcess, which puts the desktop's mode back.
int runShow(const ShowOptions& options = {});

}  // namespace app
