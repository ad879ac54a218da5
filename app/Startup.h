// Building the show, in its start-up order, behind a progress report: the
// timeline, the fonts, the programs, the shared images, the captions, the
// scenes, the probes and the warm-up renders. The show and the frame-capture
// tool both start this way.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/DemoContext.h"
#include "text/OutlineFont.h"

namespace app {

// The loading screen's title fonts: filled glyphs over their smoothed outlines.
struct TitleFonts {
  const text::OutlineFont* filled = nullptr;
  const text::OutlineFont* lines = nullptr;
};

// Where start-up reports its steps: the loading screen in the show, a line on
// stderr in the tools.
class StartupProgress {
 public:
  virtual ~StartupProgress() = default;
  // Called once the step count is known, before the first step.
  virtual void begin(uint32_t totalSteps) = 0;
  // One finished step.
  virtual void step() = 0;
  // The title's fonts, once they exist and as many steps as there are
  // scenes are done (the title's place in the loading pictures); they live
  // as long as the context.
  virtual void fontsReady(const TitleFonts& /*title*/) {}
  // The start-up enters its next part ("programs", "captions", ...); "done"
  // after the last. For reports of where the time goes.
  virtual void phase(std::string_view /*name*/) {}
};

struct StartupOptions {
  // Everything; only what the march graph runs (the world image alone,
  // before every program text exists); or no program at all (the graphs
  // alone). The latter two skip the warm-up, which draws whole frames.
  enum class Programs { All, MarchGraph, None };
  Programs programs = Programs::All;
};

// Steps of a start-up: one per scene initialised and one per scene warmed
// up, one per shader program and caption, one per placed probe.
constexpr uint32_t totalStartupSteps(uint32_t sceneCount, uint32_t programAndCaptionCount, uint32_t probeCount) {
  return probeCount + programAndCaptionCount + 2 * sceneCount;
}

// The steps of the show's start-up once its timeline is loaded: 44 with the
// embedded record and placement table.
uint32_t showStartupSteps(const DemoContext& context);

// Registers the scene factories and loads the embedded timeline. Needs no
// OpenGL context. A corrupt record or a binding past its parameters is fatal.
void loadShow(DemoContext& context);

// Builds everything else in start-up order, reporting each step; the window
// and its context exist already. Without every program (the tools' modes)
// the scenes are set up first, since their settings choose the programs.
void buildLoadedShow(DemoContext& context, StartupProgress& progress, const StartupOptions& options = {});

// The warm-up renders of one scene, as the start-up runs them: six renders
// at time 0, so that the driver has compiled what the scene draws and the
// feedback history and particles are those of six renders. A quit pending
// before a render ends the process.
void warmUpScene(timeline::Scene& scene);

// The whole start-up: `loadShow`, then `buildLoadedShow`.
void buildShow(DemoContext& context, StartupProgress& progress, const StartupOptions& options = {});

}  // namespace app
