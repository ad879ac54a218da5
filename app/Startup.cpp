#include "app/Startup.h"

#include <malloc.h>

#include <memory>
#include <set>
#include <string>

#include "gpu/CostMap.h"
#include "gpu/ProgramTable.h"
#include "gpu/RenderGraph.h"
#include "gpu/ScreenSize.h"
#include "platform/Events.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "scenes/MainScene.h"
#include "scenes/ReflectionProbe.h"
#include "text/CaptionTextures.h"
#include "timeline/EmbeddedRecord.h"
#include "timeline/Record.h"

namespace app {

namespace {

constexpr int kWarmUpRenders = 6;
constexpr uint32_t kCaptionCount = text::kCaptionCount;
// Programs the march view needs besides the march graph's own and the
// scenes' ray-march programs: the caption build's copy and resample, for the
// world's lettering.
constexpr int kCaptionPrograms[] = {text::kCaptionCopyProgram, text::kCaptionResampleProgram};

void registerSceneFactories(DemoContext& context) {
  timeline::registerSceneFactory(context.timeline, [] { return std::make_unique<timeline::EndMarkerScene>(); });
  timeline::registerSceneFactory(context.timeline,
                                 [&context] { return std::make_unique<scenes::MainScene>(context.scene); });
}

void loadShowTimeline(DemoContext& context) {
  try {
    timeline::loadTimeline(timeline::embeddedRecord(), context.timeline, context.parameters);
  } catch (const timeline::RecordError& error) {
    platform::fatalError(std::string("the embedded timeline record is corrupt: ") + error.what());
  }
  // Every uniform binding must read parameters the record defines.
  const std::string outside = context.programs.firstBindingOutside(context.parameters);
  if (!outside.empty()) {
    platform::fatalError("the embedded timeline record lacks the parameters of uniform binding " + outside);
  }
}

// The scenes have built the graphs by now (Scene::init).
void buildMarchGraphPrograms(DemoContext& context) {
  std::set<int> wanted(std::begin(kCaptionPrograms), std::end(kCaptionPrograms));
  if (context.scene.marchGraph) {
    for (int program : context.scene.marchGraph->programs()) wanted.insert(program);
  }
  for (timeline::Scene* scene : context.timeline.scenes) {
    if (auto* main = dynamic_cast<scenes::MainScene*>(scene)) {
      if (main->marchProgram >= 0 && main->marchProgram < gpu::kProgramCount) wanted.insert(main->marchProgram);
    }
  }
  for (int program : wanted) {
    platform::orExit(context.programs.buildProgram(program));
    context.programs.scanActiveLocations(program);
  }
}

}  // namespace

void loadShow(DemoContext& context) {
  registerSceneFactories(context);
  loadShowTimeline(context);
}

void buildShow(DemoContext& context, StartupProgress& progress, const StartupOptions& options) {
  loadShow(context);
  buildLoadedShow(context, progress, options);
}

uint32_t showStartupSteps(const DemoContext& context) {
  return totalStartupSteps(static_cast<uint32_t>(context.timeline.scenes.size()),
                           static_cast<uint32_t>(gpu::kProgramCount) + kCaptionCount,
                           static_cast<uint32_t>(scenes::showProbePlacements().size()));
}

void warmUpScene(timeline::Scene& scene) {
  auto* main = dynamic_cast<scenes::MainScene*>(&scene);
  for (int i = 0; i < kWarmUpRenders; ++i) {
    // A warm-up render can take seconds on a software renderer.
    if (platform::quitPending()) platform::endProcess(0);
    // Every render draws the same world (one time, one frame counter), so
    // the first one's serves the rest. Between the first and the last only
    // the feedback history and the particles need to advance; the last
    // leaves every target as a whole render would.
    if (main != nullptr && i > 0) {
      main->renderOverLastWorld(0.0f, 0.0f, i < kWarmUpRenders - 1);
    } else {
      scene.render(0.0f, 0.0f);
    }
  }
}

// A software renderer generates a draw's code at its first draw, and for the
// march passes that needs more working memory than anything else the show
// does. Each main scene draws its world once at a size that keeps the code
// the same (gpu::smallSizeLike) while every graph target is still that small;
// the memory the code generation frees then goes back to the system before
// the full-size targets take their place, instead of staying on top of them.
void renderWorldsSmall(DemoContext& context, gpu::ScreenSize full) {
  for (timeline::Scene* scene : context.timeline.scenes) {
    if (platform::quitPending()) platform::endProcess(0);
    if (auto* main = dynamic_cast<scenes::MainScene*>(scene)) main->renderWorldAlone(0.0f, 0.0f);
  }
  glFinish();
  gpu::setScreenSize(full);
  malloc_trim(0);
}

void buildLoadedShow(DemoContext& context, StartupProgress& progress, const StartupOptions& options) {
  const std::span<const scenes::ProbePlacement> placements = scenes::showProbePlacements();
  using Programs = StartupOptions::Programs;
  const bool everything = options.programs == Programs::All;
  const gpu::ScreenSize fullSize = gpu::screenSize();
  progress.begin(showStartupSteps(context));

  // The loading pictures show the title from the step after the scenes'
  // count on, whichever parts those steps finish, once the fonts exist.
  const size_t titleStep = context.timeline.scenes.size();
  size_t stepsDone = 0;
  bool titleShown = false;
  const auto showTitleWhenDue = [&] {
    if (titleShown || !context.fonts || stepsDone < titleStep) return;
    progress.fontsReady({&context.fonts->arialFilled, &context.fonts->arialLines});
    titleShown = true;
  };
  const auto step = [&] {
    progress.step();
    ++stepsDone;
    showTitleWhenDue();
  };
  const auto setUpScenes = [&] {
    progress.phase("scenes");
    for (timeline::Scene* scene : context.timeline.scenes) {
      scene->init();
      step();
    }
    endOnGpuFailure();
  };

  // Setting up the scenes allocates their graphs' targets at the screen
  // size. With every program, the captions are built before that, so that
  // the caption build's transient images never sit on top of the targets,
  // and the targets stay small until the warm-up (renderWorldsSmall); the
  // other modes choose their programs from the scenes' settings.
  if (!everything) setUpScenes();
  platform::requestAdaptiveSwapInterval();
  progress.phase("fonts");
  context.fonts = std::make_unique<text::CaptionFonts>();
  showTitleWhenDue();

  progress.phase("programs");
  if (everything) {
    platform::orExit(context.programs.buildAllPrograms(step));
  } else if (options.programs == Programs::MarchGraph) {
    buildMarchGraphPrograms(context);
  } else {
    progress.phase("done");
    return;
  }

  context.programs.createSharedImages();
  gpu::clearCostMap(context.programs);
  progress.phase("captions");
  context.captions = text::showCaptionRecords();
  context.captionTextureArray = platform::orExit(text::buildCaptionTextures(
      context.programs, context.fonts->corbelFilled, context.captions, step, {}, context.captionTextureArray));
  if (everything) {
    gpu::setScreenSize(gpu::smallSizeLike(fullSize, scenes::kGraphScales));
    setUpScenes();
  }

  scenes::ProbeSet& probes = context.scene.probes;
  scenes::allocateProbe(probes.defaultProbe);
  probes.place(placements);
  progress.phase("placed probes");
  scenes::ProbeContext probeContext{context.programs, context.timeline, context.parameters};
  probes.allocateAll();
  probes.buildAllProbes(probeContext, step);
  endOnGpuFailure();

  if (everything) {
    progress.phase("warm-up");
    renderWorldsSmall(context, fullSize);
    endOnGpuFailure();
    for (timeline::Scene* scene : context.timeline.scenes) {
      warmUpScene(*scene);
      step();
    }
    endOnGpuFailure();
  }
  progress.phase("done");
}

}  // namespace app
