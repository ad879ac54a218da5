/*
 * Builds the rig's members in declaration order, so store and timeline exist before passes and
 * resources take them, then allocates the default probe; makeScene sets the march program before
 * init builds the graphs, and readCostMap reads shared image 1 back as one int per cell.
 */
#include "tests/support/MainSceneRig.h"

#include "gpu/CostMap.h"
#include "platform/GlEntryPoints.h"

namespace testsupport {

MainSceneRig::MainSceneRig(gpu::ProgramLibrary& programs)
    : passes{programs, store}, resources{passes, timeline, store, {}, nullptr, nullptr} {
  scenes::allocateProbe(resources.probes.defaultProbe);
}

std::unique_ptr<scenes::MainScene> MainSceneRig::makeScene(int marchProgram) {
  auto scene = std::make_unique<scenes::MainScene>(resources);
  scene->addSetting(scenes::kMarchProgramSetting, marchProgram);
  scene->init();
  return scene;
}

std::vector<int32_t> readCostMap(const gpu::ProgramLibrary& programs) {
  // The barrier makes image writes by earlier draws visible to the readback below.
  gl::MemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  std::vector<int32_t> cells(static_cast<size_t>(gpu::kCostMapWidth) * gpu::kCostMapHeight);
  glBindTexture(GL_TEXTURE_2D, programs.sharedImage(1));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED_INTEGER, GL_INT, cells.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return cells;
}

}  // namespace testsupport
