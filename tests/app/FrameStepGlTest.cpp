// One frame step of the show, as the shell, the soak and the capture tool run
// it: the frames it draws, and the end it reports instead of ending the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/DemoContext.h"
#include "gpu/Failures.h"
#include "tests/support/GlTest.h"
#include "timeline/Timeline.h"

namespace {

using testsupport::GlTest;

// Status a child uses to show that it came back from every step.
constexpr int kReturned = 42;

class CountingScene : public timeline::Scene {
 public:
  void renderView(float, float, bool) override { ++renders; }
  int renders = 0;
};

class FrameStepTest : public GlTest {
 protected:
  // The show's shape: a scene up to beat 100, then the end marker to 108.
  void SetUp() override {
    GlTest::SetUp();
    auto scene = std::make_unique<CountingScene>();
    scene->start = -1.0f;
    scene->end = 100.0f;
    auto marker = std::make_unique<timeline::EndMarkerScene>();
    marker->start = 100.0f;
    marker->end = 108.0f;
    scene_ = scene.get();
    context_.timeline.scenes = {scene.get(), marker.get()};
    context_.timeline.clips.push_back(std::move(scene));
    context_.timeline.clips.push_back(std::move(marker));
  }

  app::DemoContext context_;
  CountingScene* scene_ = nullptr;
};

TEST_F(FrameStepTest, DrawsEachFrameUntilTheEndMarker) {
  EXPECT_EQ(app::stepFrame(context_, 0.0f), app::FrameStep::Drawn);
  EXPECT_EQ(app::stepFrame(context_, 99.5f), app::FrameStep::Drawn);
  EXPECT_EQ(scene_->renders, 2);
  EXPECT_EQ(context_.timeline.frameCounter, 2u);
  EXPECT_EQ(context_.timeline.showTime, 99.5f);
}

// The end marker's own frame would end the process: a step from its start on
// draws nothing and says the show has ended, also for a frame that stepped
// over the marker's whole span. Only the shell ends there.
TEST_F(FrameStepTest, ReportsTheEndWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ended = true;
        for (float beat : {100.0f, 104.0f, 200.0f}) {
          ended = ended && app::stepFrame(context_, beat) == app::FrameStep::ShowEnded;
        }
        std::_Exit(ended && scene_->renders == 0 && context_.timeline.frameCounter == 3u ? kReturned : 1);
      },
      testing::ExitedWithCode(kReturned), "");
}

// A GPU resource that failed inside the frame, where no error could be
// returned, ends the process with its line before anything is presented.
TEST_F(FrameStepTest, EndsOnAFailureKeptDuringTheFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        gpu::recordFailure({"a 9 x 9 render target cannot be allocated"});
        app::stepFrame(context_, 10.0f);
        std::_Exit(kReturned);
      },
      testing::ExitedWithCode(1), ": a 9 x 9 render target cannot be allocated\n$");
}

}  // namespace
