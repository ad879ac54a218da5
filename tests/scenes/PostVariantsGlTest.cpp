// The post nodes' variants: a value that stays the same over the show is
// built into the node's program, and a value pinned outside the timeline
// that differs from it puts the uniform back.
#include <gtest/gtest.h>

#include <memory>

#include "gpu/ProgramLibrary.h"
#include "gpu/ScreenSize.h"
#include "scenes/MainScene.h"
#include "scenes/PostVariants.h"
#include "tests/support/GlTest.h"
#include "timeline/ParameterSlots.h"

namespace {

// Slots of the show's record that the fixed values are bound to.
constexpr int32_t kDistortionStrengthSlot = timeline::slots::kDistortionStrength;
constexpr int32_t kDebugViewSlot = timeline::slots::kViewMode;
constexpr int32_t kSlotCount = 80;

class PostVariantsTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    gpu::setScreenSize({64, 36});
    for (int program : {2, 6, 8, 9, 17}) {
      EXPECT_TRUE(testsupport::built(programs_.buildProgram(program)));
      programs_.scanActiveLocations(program);
    }
    store_.addParameter(kSlotCount);
    post_ = scenes::buildPostGraph(passes_);
  }

  int nodeProgram(int node) { return post_->node(node).programIndex(); }

  gpu::ProgramLibrary programs_{gpu::showProgramSet()};
  timeline::ParameterStore store_;
  timeline::Timeline timeline_;
  gpu::PassContext passes_{programs_, store_};
  std::unique_ptr<gpu::RenderGraph> post_;
};

TEST_F(PostVariantsTest, FixedValuesBuildVariantsUntilAPinnedValueDiffers) {
  scenes::PostVariants variants;
  store_.valueAt(kDistortionStrengthSlot) = 0.0f;
  store_.valueAt(kDebugViewSlot) = 0.0f;
  variants.apply(*post_, programs_, timeline_, store_);
  EXPECT_EQ(variants.values()[0].kind, scenes::SeenValue::Kind::Value);
  EXPECT_EQ(variants.values()[0].value, 0.0f);
  const struct {
    int node;
    int program;
  } nodes[] = {{5, 2}, {6, 6}, {7, 8}, {8, 9}, {15, 17}};
  for (const auto& n : nodes) {
    EXPECT_NE(nodeProgram(n.node), n.program) << "node " << n.node << " runs a variant";
    EXPECT_EQ(programs_.tableProgram(nodeProgram(n.node)), n.program) << "node " << n.node;
  }
  const int composite = nodeProgram(15);

  // A pinned strength varies from now on: both passes that read it run their
  // program with the uniform again, the others keep their variants.
  store_.valueAt(kDistortionStrengthSlot) = 1.0f;
  variants.apply(*post_, programs_, timeline_, store_);
  EXPECT_EQ(variants.values()[0].kind, scenes::SeenValue::Kind::Varies);
  EXPECT_EQ(nodeProgram(5), 2);
  EXPECT_EQ(nodeProgram(6), 6);
  EXPECT_EQ(nodeProgram(15), composite);
  store_.valueAt(kDistortionStrengthSlot) = 0.0f;
  variants.apply(*post_, programs_, timeline_, store_);
  EXPECT_EQ(nodeProgram(5), 2) << "a value that varied once stays a uniform";
}

}  // namespace
