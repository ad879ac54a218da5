// The one process-wide object: everything the show builds at start-up lives
// here until the process ends.
#pragma once

#include <GL/gl.h>

#include <memory>
#include <span>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "scenes/MainScene.h"
#include "text/CaptionRecords.h"
#include "text/OutlineFont.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace app {

struct DemoContext {
  timeline::Timeline timeline;
  timeline::ParameterStore parameters;
  // The 37 programs, their active locations and the shared images; built once
  // the fonts exist. Render graphs keep a reference to `passes`.
  gpu::ProgramLibrary programs{gpu::showProgramSet()};
  // The loading screen's and the captions' fonts, made before the programs.
  std::unique_ptr<text::CaptionFonts> fonts;
  // The caption records, in layer order, and their layers (one 2D array
  // texture); 0 until they are built.
  std::span<const text::CaptionRecord> captions;
  GLuint captionTextureArray = 0;
  gpu::PassContext passes{programs, parameters, &timeline.frameCounter, &captionTextureArray};
  // The main scenes' graphs and the reflection probes.
  scenes::SceneResources scene{passes, timeline, parameters, {}, nullptr, nullptr};
};

// The show's context, made on first use and never destroyed. Subsystems get
// the parts they need as parameters; tests build fresh contexts of their own.
DemoContext& demoContext();

// Ends the process through fatalError when a GPU resource has failed where
// its maker could not return the error (gpu/Failures.h).
void endOnGpuFailure();

// What a frame draws: the picture the show presents, or only the world image
// into the post graph's entry target (an offline capture of the world).
enum class FrameDraw { Whole, WorldOnly };

enum class FrameStep { Drawn, ShowEnded };

// One frame of the show at `showTime`: the timeline's times, the frame
// itself, then the frame counter and the previous values for the next one.
// From the end marker's start on the show has ended: nothing is drawn and the
// result says so, for the show to end there and the tools to go on as they
// need. Ends on a GPU failure of the frame's (endOnGpuFailure).
FrameStep stepFrame(DemoContext& context, float showTime, FrameDraw draw = FrameDraw::Whole);

}  // namespace app
