/*
 * Draws a two-texture mip pyramid and then resolves it into the node's own target. Each pyramid
 * level is drawn with one level program, whose resolution and flag uniforms change from level to
 * level. The levels are allocated up front by generating mipmaps, so each one can be selected as a
 * render target. The resolve program then draws between the node's beginNode and endNode.
 */
#include "gpu/ReflectionPyramidPass.h"

#include <algorithm>
#include <cmath>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"

namespace gpu {

ReflectionPyramidPass::ReflectionPyramidPass(PassContext& context, float scale)
    : PassNode(screenSize().width, screenSize().height, scale, 1, false), context_(context) {
  // Two colour textures at the scaled size, sampled from levels 0 to kPyramidTopLevel with linear
  // filtering.
  pyramid_ = createRenderTarget(scaledSize(width_, scale), scaledSize(height_, scale), 2, true);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, pyramid_->colourTexture(i));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kPyramidTopLevel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  // Generating mipmaps here allocates each level's storage, so selectTargetLevel has a level to
  // draw into.
  makePyramidLevels();
}

void ReflectionPyramidPass::makePyramidLevels() {
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, pyramid_->colourTexture(i));
    gl::GenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void ReflectionPyramidPass::resize(int width, int height) {
  PassNode::resize(width, height);
  // The levels are drawn at the pyramid's own size while the level program
  // steps by the node's size, so the pyramid keeps the output's size.
  if (pyramid_->width() == target_->width() && pyramid_->height() == target_->height()) return;
  // The resized storage needs its levels allocated again.
  pyramid_->resizeTarget(target_->width(), target_->height());
  makePyramidLevels();
}

void ReflectionPyramidPass::execute(float /*time*/, int /*nodeIndex*/) {
  ProgramLibrary& programs = context_.programs;
  const timeline::ParameterStore& store = context_.parameters;
  // The level sizes follow the node's full size, not the rounded texture size.
  const float width = static_cast<float>(width_) / scale_;
  const float height = static_cast<float>(height_) / scale_;

  pyramid_->beginTarget();
  for (size_t i = 0; i < inputs_.size(); ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, inputs_[i]);
  }
  gl::ActiveTexture(GL_TEXTURE0);
  programs.bindSharedImage0();
  programs.bindSharedImage1();

  programs.useProgram(kPyramidLevelProgram);
  programs.uploadBoundUniforms(kPyramidLevelProgram, store);
  const bool levelHasResolution = programs.hasUniform(kPyramidLevelProgram, kInverseResolutionLocation);
  const bool levelHasFlag = programs.hasUniform(kPyramidLevelProgram, kPassFlagLocation);
  if (levelHasResolution) gl::Uniform2f(kInverseResolutionLocation, 1.0f / width, 1.0f / height);
  // Level 0 draws with flag 0 at the unstepped resolution.
  if (levelHasFlag) gl::Uniform1f(kPassFlagLocation, 0.0f);
  drawFullscreenRect();

  // From here the level program samples both pyramid textures on units 0 and 1 while drawing into
  // one of their levels.
  pyramid_->bindTargetTexture(GL_TEXTURE0, 0);
  pyramid_->bindTargetTexture(GL_TEXTURE1, 1);
  // Small pyramids (tests, tiny targets) end before level 8; drawing into a
  // level that does not exist would only raise a framebuffer error.
  const int largest = std::max(pyramid_->width(), pyramid_->height());
  // A 100 x 60 pyramid gives floor(log2 100) = 6, so levels 1 to 6 are drawn unless
  // kPyramidTopLevel is lower.
  const int topLevel = std::min(kPyramidTopLevel, static_cast<int>(std::floor(std::log2(largest))));
  for (int level = 1; level <= topLevel; ++level) {
    pyramid_->selectTargetLevel(level);
    // Level n steps by 2^n: level 3 gets 8 / width, 8 / height and flag 2.
    const float step = std::ldexp(1.0f, level);
    if (levelHasResolution) gl::Uniform2f(kInverseResolutionLocation, step / width, step / height);
    if (levelHasFlag) gl::Uniform1f(kPassFlagLocation, static_cast<float>(level - 1));
    drawFullscreenRect();
  }
  gl::UseProgram(0);
  // Level 0 is selected again before the target ends, so its next use starts at full size.
  pyramid_->selectTargetLevel(0);
  gl::ActiveTexture(GL_TEXTURE0);
  pyramid_->endTarget();

  beginNode();
  programs.useProgram(kPyramidResolveProgram);
  programs.uploadBoundUniforms(kPyramidResolveProgram, store);
  if (programs.hasUniform(kPyramidResolveProgram, kInverseResolutionLocation)) {
    gl::Uniform2f(kInverseResolutionLocation, 1.0f / width, 1.0f / height);
  }
  drawFullscreenRect();
  endNode();
}

}  // namespace gpu
