/*
 * Owns the float image that a march program's rig pass fills once a frame, and the framebuffer
 * that renders into it. `update` picks and caches the rig-pass variant of the current march
 * program, sizes the image to one column per fan light, reallocating only when the width changes,
 * draws the pass and binds the result for the shading to read. The GL names are created on the
 * first allocation and freed by the destructor; a moved-from object holds zero names and frees
 * nothing.
 */
#include "scenes/LightRig.h"

#include <algorithm>
#include <cmath>

#include "gpu/PassNode.h"
#include "platform/GlEntryPoints.h"
#include "scenes/MarchVariants.h"

namespace scenes {

LightRigImage::LightRigImage(LightRigImage&& other) noexcept
    : texture_(std::exchange(other.texture_, 0)),
      framebuffer_(std::exchange(other.framebuffer_, 0)),
      width_(std::exchange(other.width_, 0)),
      rigProgramOf_(std::exchange(other.rigProgramOf_, -1)),
      rigProgram_(other.rigProgram_),
      largestWidth_(other.largestWidth_) {}

LightRigImage::~LightRigImage() {
  if (framebuffer_ != 0) gl::DeleteFramebuffers(1, &framebuffer_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void LightRigImage::allocate(int width) {
  if (texture_ == 0) {
    glGenTextures(1, &texture_);
    gl::GenFramebuffers(1, &framebuffer_);
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Centres lie a hundred units out: half floats would move them visibly.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, kRigRows, 0, GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Attaching the texture needs the framebuffer bound; the draw framebuffer bound before is put
  // back, so an allocation in the middle of a frame leaves the caller's target in place.
  GLint saved = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
  width_ = width;
}

void LightRigImage::update(gpu::ProgramLibrary& programs, int marchProgram, const timeline::ParameterStore& store) {
  if (rigProgramOf_ != marchProgram) {
    rigProgram_ = marchVariant(programs, marchProgram, kLightRigPass, MarchFrameNeeds{});
    rigProgramOf_ = marchProgram;
  }
  const int program = rigProgram_;
  // A variant without the half-count or the pass-index uniform has no rig to draw, so the image
  // and its binding stay as they were.
  if (!programs.hasUniform(program, kFanHalfCountLocation) || !programs.hasUniform(program, gpu::kNodeIndexLocation)) {
    return;
  }
  const float* bound = programs.boundValues(program, kFanHalfCountLocation, store);
  const float halfCount = bound != nullptr ? *bound : kDefaultFanHalfCount;
  if (largestWidth_ == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestWidth_);
  // Example: a half count of 12 gives 25 lights and 25 columns; 2.0 gives 5, widened to
  // kSpotNoiseCells (8) so the noise row fits; a non-finite value counts as one light, also
  // widened to 8. The context's largest texture caps the width.
  const float lights = std::isfinite(halfCount) ? 2.0f * std::trunc(halfCount) + 1.0f : 1.0f;
  const int width =
      static_cast<int>(std::clamp(lights, static_cast<float>(kSpotNoiseCells), static_cast<float>(largestWidth_)));
  if (width != width_) allocate(width);

  GLint savedFramebuffer = 0;
  GLint savedViewport[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, kRigRows);
  programs.useProgram(program);
  programs.uploadBoundUniforms(program, store);
  gl::Uniform1f(gpu::kNodeIndexLocation, static_cast<float>(kLightRigPass));
  gpu::drawFullscreenRect();
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  // The image stays bound on the rig unit for the shading passes, and unit 0 is made active again
  // afterwards.
  gl::ActiveTexture(kLightRigUnit);
  glBindTexture(GL_TEXTURE_2D, texture_);
  gl::ActiveTexture(GL_TEXTURE0);
}

}  // namespace scenes
