/*
 * Zeroes the cost-map image by uploading a static zero-filled integer buffer, created once, after
 * a barrier that lets earlier shader image accesses finish first.
 */
#include "gpu/CostMap.h"

#include <vector>

#include "platform/GlEntryPoints.h"

namespace gpu {

void clearCostMap(const ProgramLibrary& programs) {
  static const std::vector<GLint> zeros(static_cast<size_t>(kCostMapWidth) * kCostMapHeight, 0);
  gl::MemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
  glBindTexture(GL_TEXTURE_2D, programs.sharedImage(1));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kCostMapWidth, kCostMapHeight, GL_RED_INTEGER, GL_INT, zeros.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace gpu
