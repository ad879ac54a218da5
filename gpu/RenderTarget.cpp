/*
 * Creates offscreen framebuffers with colour textures and binds them for drawing. Problems are
 * recorded with recordFailure instead of being thrown, and the target stays usable as far as it
 * got. beginTarget and endTarget save and restore the draw framebuffer and viewport around
 * drawing. selectTargetLevel lets a pyramid draw mip `level` while sampling only `level - 1` of
 * the same textures.
 */
#include "gpu/RenderTarget.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gpu/Failures.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"

namespace gpu {

// bound_ tracks only this handle's own bind and unbind calls, not the live GL binding.
void FramebufferHandle::bind() {
  if (bound_) return;
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  bound_ = true;
}

void FramebufferHandle::unbind() {
  if (!bound_) return;
  // Unbinding always returns to the screen's framebuffer; endTarget then rebinds whatever
  // framebuffer was saved.
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  bound_ = false;
}

namespace {

// For 255 this gives "0xff"; sixteen chars hold "0x", eight hex digits and the terminator.
std::string hex(GLenum value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

RenderTarget::RenderTarget(int width, int height, int colourCount, bool floatFormat)
    : floatFormat_(floatFormat), width_(width), height_(height), colourCount_(colourCount) {
  // With no textures or framebuffer made, the framebuffer name stays 0, so destroyTarget does
  // nothing and colourTexture returns 0.
  if (colourCount < 1 || colourCount > kMaxColours) {
    recordFailure({"a render target needs 1 to 16 colour textures, not " + std::to_string(colourCount)});
    colourCount_ = 0;
    return;
  }
  GLuint framebuffer = 0;
  gl::GenFramebuffers(1, &framebuffer);
  framebuffer_ = FramebufferHandle(framebuffer);
  glGenTextures(colourCount, textures_.data());
  for (int i = 0; i < colourCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, colourTexture(i));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
    specifyLevel0(colourTexture(i));
  }
  framebuffer_.bind();
  // Zero-filled; only the first colourCount entries are passed to DrawBuffers.
  std::array<GLenum, kMaxColours> drawBuffers{};
  for (int i = 0; i < colourCount; ++i) {
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                             colourTexture(i), 0);
    drawBuffers[static_cast<size_t>(i)] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
  }
  // Routes fragment output i to attachment i for every colour texture.
  gl::DrawBuffers(colourCount, drawBuffers.data());
  const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
  // An incomplete framebuffer is recorded, but the target is kept and construction carries on.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    recordFailure({description() + " is incomplete (format " + formatName() + ", status " + hex(status) + ")"});
  }
  framebuffer_.unbind();
}

RenderTarget::~RenderTarget() { destroyTarget(); }

std::string RenderTarget::description() const {
  return "a " + std::to_string(width_) + " x " + std::to_string(height_) + " render target with " +
         std::to_string(colourCount_) + " colour textures";
}

const char* RenderTarget::formatName() const { return floatFormat_ ? "GL_RGBA16F" : "GL_RGBA8"; }

void RenderTarget::specifyLevel0(GLuint texture) const {
  glBindTexture(GL_TEXTURE_2D, texture);
  // The error flag keeps the first error since it was last read: clear what
  // earlier calls left (a pyramid level too small to draw into) so that only
  // this allocation's own error counts.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A null data pointer allocates storage only; the texel contents are undefined until drawn.
  if (floatFormat_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width_, height_, 0, GL_RGBA, GL_FLOAT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  // Reading the error right away works because the flag was cleared just above.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    recordFailure({description() + " cannot be allocated (format " + formatName() + ", GL error " + hex(error) + ")"});
  }
}

void RenderTarget::beginTarget() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, savedViewport_.data());
  // The viewport matches the selected mip; for 1280 x 720 at level 3 it is 160 x 90.
  glViewport(0, 0, width_ >> selectedLevel_, height_ >> selectedLevel_);
  framebuffer_.bind();
}

void RenderTarget::endTarget() {
  framebuffer_.unbind();
  // Restores in reverse order: unbind first, then the saved viewport and framebuffer.
  glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
}

void RenderTarget::resizeTarget(int width, int height) {
  // Returning early on the same size keeps the texture contents and skips reallocation.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  for (int i = 0; i < colourCount_; ++i) specifyLevel0(colourTexture(i));
}

void RenderTarget::selectTargetLevel(int level) {
  for (int i = 0; i < colourCount_; ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, colourTexture(i));
    // Level 0 opens levels 0 to 8 with trilinear filtering, so the finished pyramid is sampled as
    // a whole.
    if (level == 0) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 8);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      // Clamping base and max to the level below means reads never touch the level being drawn;
      // for level 3, draws go to level 3 and samples come from level 2.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level - 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    }
    // Attaches to whatever framebuffer is bound, which is why the target must already be begun.
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                             colourTexture(i), level);
  }
  selectedLevel_ = level;
  // Mip sizes never fall below 1 texel.
  glViewport(0, 0, std::max(1, width_ >> level), std::max(1, height_ >> level));
}

void RenderTarget::bindTargetTexture(GLenum unit, int i) const {
  gl::ActiveTexture(unit);
  glBindTexture(GL_TEXTURE_2D, colourTexture(i));
}

void RenderTarget::destroyTarget() {
  // A name of 0 means the framebuffer was never made or is already deleted, so repeat calls and
  // the destructor after an explicit destroy do nothing.
  if (framebuffer_.name() == 0) return;
  glDeleteTextures(colourCount_, textures_.data());
  // After this fill, colourTexture returns 0 for every index.
  textures_.fill(0);
  // Unbinding before deletion resets this handle's bound_ flag.
  framebuffer_.unbind();
  const GLuint framebuffer = framebuffer_.name();
  gl::DeleteFramebuffers(1, &framebuffer);
  framebuffer_ = FramebufferHandle();
}

std::unique_ptr<RenderTarget> createRenderTarget(int width, int height, int colourCount, bool floatFormat) {
  return std::make_unique<RenderTarget>(width, height, colourCount, floatFormat);
}

// Binds nothing itself; it always attaches mip level 0.
void attachToCurrentFramebuffer(int i, GLuint texture) {
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, texture, 0);
}

}  // namespace gpu
