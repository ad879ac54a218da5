// The show's whole start-up, as build/show runs it: exactly one progress
// step per scene initialised, program, caption, placed probe and scene
// warmed up (40 + P + 2 S with P placed probes and S scenes), and the
// caption layers in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/DemoContext.h"
#include "app/Startup.h"
#include "gpu/ScreenSize.h"
#include "scenes/ReflectionProbe.h"
#include "shaders/ShaderSources.h"
#include "tests/support/GlTest.h"

namespace {

class CountingProgress : public app::StartupProgress {
 public:
  void begin(uint32_t totalSteps) override {
    ++begun;
    total = totalSteps;
  }
  void step() override { ++steps; }
  void fontsReady(const app::TitleFonts& title) override {
    fontsAtStep = steps;
    fonts = title;
  }

  int begun = 0;
  uint32_t total = 0;
  uint32_t steps = 0;
  uint32_t fontsAtStep = 0;
  app::TitleFonts fonts;
};

// The first program text the build lacks, or empty.
std::string missingText() {
  const shaders::StageSourceTables tables = shaders::stageSourceTables();
  for (const auto& table : {tables.vertex, tables.geometry, tables.fragment}) {
    for (const shaders::StageSource& entry : table) {
      if (entry.text == nullptr) return entry.file;
    }
  }
  return "";
}

class ShowStartup : public testsupport::GlTest {};

TEST_F(ShowStartup, MakesOneStepPerSceneProgramCaptionProbeAndWarmUpWithTheTitleAfterTheSceneInits) {
  if (const std::string missing = missingText(); !missing.empty()) {
    GTEST_SKIP() << "the start-up cannot run before every program text is in the build (" << missing << ")";
  }
  // The steps do not depend on the screen size: the warm-up renders run at a
  // small one, which every pass scale (down to 1/32) still leaves non-empty.
  gpu::setScreenSize({160, 90});
  auto context = std::make_unique<app::DemoContext>();
  CountingProgress progress;
  app::buildShow(*context, progress);
  const auto steps = static_cast<uint32_t>(40 + scenes::showProbePlacements().size() +
                                           2 * context->timeline.scenes.size());
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.total, steps);
  EXPECT_EQ(progress.steps, steps);
  EXPECT_EQ(progress.fontsAtStep, context->timeline.scenes.size());
  EXPECT_NE(progress.fonts.filled, nullptr);
  EXPECT_NE(context->captionTextureArray, 0u);
  EXPECT_EQ(context->captions.size(), 3u);
  // Deliberately leaked like the show's own context: scenes and graphs hold
  // GL objects and references into it.
  context.release();
}

}  // namespace
