// The coarse cone march's saving: the mean relative iteration count of the
// primary pass of marchWorld, with the coarse start (96 cone iterations) and
// without it (0), over three camera placements, through the main scene's
// march graph at 320 x 180. The program text is the show's, except that its
// cost map is addressed per pixel instead of per 4 x 8 tile, so that the map
// holds each pixel's int(x N) and its mean is the mean count.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gpu/CostMap.h"
#include "gpu/ProgramTable.h"
#include "gpu/ShowPrograms.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "scenes/MainScene.h"
#include "tests/support/GlTest.h"
#include "tests/support/MainSceneRig.h"

namespace {

constexpr int kMarch = gpu::program::marchWorld;
namespace march = shaders::uniforms::marchWorld;
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr float kIterations = 80.0f;  // location 10's default, N

struct Placement {
  const char* name;
  std::array<float, 3> position, forward;
};

// The alcove of the show: walls at |x| 5 to 9 and behind z -1 to -5, the
// bucket (the shade) at (2.4, 0, 2), an arrow left of it.
const Placement kPlacements[] = {
    {"alcove", {0.0f, 3.5f, 26.0f}, {-0.02f, -0.08f, -1.0f}},
    {"bucket", {3.5f, 1.9f, 8.3f}, {-0.17f, -0.2f, -0.97f}},
    {"ground", {-1.5f, 0.7f, 4.2f}, {0.6f, 0.04f, -0.74f}},
};

class MarchBench {
 public:
  MarchBench() {
    testsupport::ensureGlContext();
    gpu::setScreenSize({kWidth, kHeight});
    std::string text = testsupport::showProgram(kMarch).fragment;
    const std::string tile = "ivec2(gl_FragCoord.xy) / ivec2(4, 8)";
    const size_t at = text.find(tile);
    if (at == std::string::npos) {
      std::fprintf(stderr, "MarchIterations: marchWorld no longer writes its cost map per tile\n");
      std::exit(1);
    }
    march_ = text.replace(at, tile.size(), "ivec2(gl_FragCoord.xy)");
    const char* vertex = testsupport::showText("vertex/fullscreen.vert");
    std::vector<testsupport::TestProgram> all(gpu::kProgramCount, {vertex, vertex});
    all[kMarch] = {vertex, march_.c_str()};
    // The show's programs of the march graph's other nodes, as the graph lists them.
    std::vector<int> built = {kMarch};
    {
      gpu::ProgramLibrary unbuilt(gpu::showProgramSet());
      timeline::ParameterStore none;
      gpu::PassContext listing{unbuilt, none};
      for (int program : scenes::buildMarchGraph(listing)->programs()) {
        all[static_cast<size_t>(program)] = testsupport::showProgram(program);
        built.push_back(program);
      }
    }
    set_ = std::make_unique<testsupport::TestProgramSet>(all);
    library_ = std::make_unique<gpu::ProgramLibrary>(set_->programSet());
    for (int program : built) {
      platform::orExit(library_->buildProgram(program));
      library_->scanActiveLocations(program);
    }
    library_->createSharedImages();
    rig_ = std::make_unique<testsupport::MainSceneRig>(*library_);
    scene_ = rig_->makeScene(kMarch);
    target_ = gpu::createRenderTarget(kWidth, kHeight, 1, true);

    // The show's alcove; no lettering (no caption layers here).
    set(march::wallOffset, {7.0f, 0.0f, 0.0f});
    set(march::wallHalfSize, {2.0f, 4.5f, 1000.0f});
    set(march::shadePosition, {1.8f, 1.0f, 1.4f});
    set(march::shadeHeight, {1.2f});
    set(march::shadeBaseRadius, {1.0f});
    set(march::shadeConeHeight, {5.0f});
    set(march::shadeThickness, {0.04f});
    set(march::letteringHalfSize, {0.0f, 0.0f, 0.0f});
    set(march::arrowPosition, {0.4f, 1.6f, 2.0f});
  }

  void set(GLint location, std::vector<float> v) {
    library_->setUniformValues(kMarch, location, v);
    gl::UseProgram(0);
  }

  // Mean of x over the pixels of one frame.
  double meanIterations(const Placement& placement, float coarseIterations) {
    set(march::cameraPosition, {placement.position[0], placement.position[1], placement.position[2]});
    set(march::cameraForward, {placement.forward[0], placement.forward[1], placement.forward[2]});
    set(march::coarseIterations, {coarseIterations});
    gpu::clearCostMap(*library_);
    target_->beginTarget();
    scene_->renderView(0.0f, 0.0f, false);
    target_->endTarget();
    while (glGetError() != GL_NO_ERROR) {
    }
    const std::vector<int32_t> cells = testsupport::readCostMap(*library_);
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) sum += cells[static_cast<size_t>(y * gpu::kCostMapWidth + x)];
    }
    return sum / (kWidth * kHeight) / kIterations;
  }

 private:
  std::string march_;
  std::unique_ptr<testsupport::TestProgramSet> set_;
  std::unique_ptr<gpu::ProgramLibrary> library_;
  std::unique_ptr<testsupport::MainSceneRig> rig_;
  std::unique_ptr<scenes::MainScene> scene_;
  std::unique_ptr<gpu::RenderTarget> target_;
};

MarchBench& bench() {
  static MarchBench instance;
  return instance;
}

// Counters: mean relative iteration count with and without the coarse start
// over the three placements, and their ratio (goal: at most 0.6).
void BM_CoarseStartIterationRatio(benchmark::State& state) {
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    with = without = 0.0;
    for (const Placement& placement : kPlacements) {
      const double w = bench().meanIterations(placement, 96.0f);
      const double wo = bench().meanIterations(placement, 0.0f);
      state.counters[std::string(placement.name) + "_with"] = w;
      state.counters[std::string(placement.name) + "_without"] = wo;
      with += w;
      without += wo;
    }
  }
  state.counters["with"] = with / 3.0;
  state.counters["without"] = without / 3.0;
  state.counters["ratio"] = with / without;
}
BENCHMARK(BM_CoarseStartIterationRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
