// A main scene over a program library the caller built, set up as the show
// sets one up: its own store and timeline, the pass context, the shared
// resources with the default probe allocated. For the scene tests and the
// ray-march benchmark, which each bring their own programs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "scenes/MainScene.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace testsupport {

class MainSceneRig {
 public:
  // Needs a current GL context (the default probe's textures).
  explicit MainSceneRig(gpu::ProgramLibrary& programs);
  MainSceneRig(const MainSceneRig&) = delete;
  MainSceneRig& operator=(const MainSceneRig&) = delete;

  // A main scene whose ray-march program setting is `marchProgram`, after its
  // init (which builds the shared graphs at the current screen size).
  std::unique_ptr<scenes::MainScene> makeScene(int marchProgram);

  timeline::ParameterStore store;
  timeline::Timeline timeline;
  gpu::PassContext passes;
  scenes::SceneResources resources;
};

// The cost map's cells, kCostMapWidth to a row, after the shader writes
// issued before the call.
std::vector<int32_t> readCostMap(const gpu::ProgramLibrary& programs);

}  // namespace testsupport
