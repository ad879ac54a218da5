// What show-capture renders, one function a mode. Each returns the process's
// exit status and has said on stderr what it wrote or what failed.
#pragma once

#include <string>

#include "app/DemoContext.h"
#include "tools/capture/Options.h"

namespace capture {

inline constexpr int kBadArgumentsStatus = 2;

// Prints "show-capture: <message>" and returns kBadArgumentsStatus.
int badArguments(const std::string& message);

// One frame as the show's frame loop draws it; in world mode only the world
// image into the post graph's entry target. Where the show has ended (its
// end marker would end the show's process) the picture is black, as the
// screen is once the show's window has gone.
void renderFrame(app::DemoContext& context, float beat, bool worldOnly);

// The beats of --beat/--beats into --out: the screen as PNG or, with
// --buffer world, the world image as PFM; with --profile, the times of each
// frame on stdout.
int captureBeats(app::DemoContext& context, const Options& options);

// --sheet: the beats as a grid of small labelled frames.
int makeSheet(app::DemoContext& context, const Options& options);

// --video: the span as an H.264 video with the music; a progress bar on stderr.
int recordVideo(app::DemoContext& context, const Options& options);

// --loading K: loading picture K as the show's K-th progress step draws it.
int captureLoading(app::DemoContext& context, int k, const std::string& path);

// --caption K: caption layer K as the show's start-up builds it.
int captureCaption(app::DemoContext& context, int k, const std::string& path);

// --graphs: the nodes of both render graphs on stdout.
int listGraphs(app::DemoContext& context);

}  // namespace capture
