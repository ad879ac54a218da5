// Offscreen framebuffers with 1 to 16 colour textures of one size and format,
// no depth. Beginning a target remembers the framebuffer and viewport that
// were current and ending it restores both, so targets nest.
#pragma once

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>

namespace gpu {

// A framebuffer name and whether this handle bound it.
class FramebufferHandle {
 public:
  explicit FramebufferHandle(GLuint framebuffer = 0) : framebuffer_(framebuffer) {}
  // Binds to GL_FRAMEBUFFER unless this handle already did.
  void bind();
  // Binds the screen's framebuffer when this handle had bound its own.
  void unbind();
  GLuint name() const { return framebuffer_; }
  bool isBound() const { return bound_; }

 private:
  bool bound_ = false;
  GLuint framebuffer_ = 0;
};

class RenderTarget {
 public:
  static constexpr int kMaxColours = 16;

  // Textures of width x height, GL_RGBA16F when `floatFormat`, else GL_RGBA8,
  // linear filtering, mirrored repeat. A texture that cannot be allocated
  // (any GL error from it) or an incomplete framebuffer is a failure naming
  // the size and format, kept for gpu::takeFailure (gpu/Failures.h); a
  // colour count outside 1 to 16 is one too, and the target then has none.
  // Leaves the screen's framebuffer bound and the last colour texture bound
  // on the active unit.
  RenderTarget(int width, int height, int colourCount, bool floatFormat);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Remembers the draw framebuffer and viewport, sets the viewport of the
  // selected level and binds this framebuffer.
  void beginTarget();
  // Restores the framebuffer and viewport found by `beginTarget`.
  void endTarget();
  // Re-specifies level 0 of every texture at the new size; the same size
  // does nothing. A size that cannot be allocated is a kept failure.
  void resizeTarget(int width, int height);
  // With the target begun: draws into mip `level` while sampling of the same
  // textures sees only level - 1 (all levels with trilinear filtering for
  // level 0). Leaves texture i bound on unit i.
  void selectTargetLevel(int level);
  void bindTargetTexture(GLenum unit, int i) const;
  void bindTargetTexture() const { bindTargetTexture(GL_TEXTURE0, 0); }
  // Deletes the textures and the framebuffer; the destructor does it too.
  void destroyTarget();

  // 0 beyond the target's textures.
  GLuint colourTexture(int i) const { return i >= 0 && i < colourCount_ ? textures_[static_cast<size_t>(i)] : 0; }
  int colourCount() const { return colourCount_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int selectedLevel() const { return selectedLevel_; }
  bool floatFormat() const { return floatFormat_; }
  GLuint framebuffer() const { return framebuffer_.name(); }

 private:
  void specifyLevel0(GLuint texture) const;
  // "a W x H render target with N colour textures", for the failures.
  std::string description() const;
  const char* formatName() const;

  GLint savedFramebuffer_ = 0;
  bool floatFormat_;
  FramebufferHandle framebuffer_;
  std::array<GLuint, kMaxColours> textures_{};
  std::array<GLint, 4> savedViewport_{};
  int selectedLevel_ = 0;
  int width_;
  int height_;
  int colourCount_;
};

std::unique_ptr<RenderTarget> createRenderTarget(int width, int height, int colourCount, bool floatFormat);

// Attaches level 0 of a 2D texture as colour attachment i of whatever
// framebuffer is bound to GL_FRAMEBUFFER.
void attachToCurrentFramebuffer(int i, GLuint texture);

}  // namespace gpu
