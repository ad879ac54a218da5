/*
 * Implements the node base and the full-target program pass. A node may own a render target made
 * at its scaled size; beginNode and endNode bracket each draw into it, and endNode rebuilds the
 * mip chains. Inputs are texture names that execute places on consecutive units from 0.
 * ProgramPass::execute binds the inputs and both shared images. It then either draws its program
 * once or, when pixel classes are set, runs drawClasses, which lends the framebuffer a
 * depth-stencil texture, counts per pixel how many classifiers keep it, and draws one class
 * program per stencil value.
 */
#include "gpu/PassNode.h"

#include <GL/glu.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "gpu/QuitChecks.h"
#include "platform/GlEntryPoints.h"

namespace gpu {

int scaledSize(int full, float scale) {
  // The division is done in float: 1280 at scale 3 gives 426.67, which rounds to 427.
  return static_cast<int>(std::nearbyint(static_cast<float>(full) / scale));
}

void drawFullscreenRect() { glRecti(-3, -1, 1, 3); }

std::array<float, 16> perspectiveMatrix(double fieldOfViewDegrees, double aspect, double nearPlane,
                                        double farPlane) {
  std::array<float, 16> m{};
  glMatrixMode(GL_PROJECTION);
  // Pushing first and popping afterwards leaves the projection stack's top matrix as it was found.
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);
  glGetFloatv(GL_PROJECTION_MATRIX, m.data());
  glPopMatrix();
  return m;
}

PassNode::PassNode(int width, int height, float scale, int outputCount, bool mipmaps)
    : width_(width), height_(height), mipmaps_(mipmaps), scale_(scale) {
  // With no outputs, there is no target, so beginNode and endNode leave the framebuffer binding
  // alone.
  if (outputCount > 0) {
    target_ = createRenderTarget(scaledSize(width, scale), scaledSize(height, scale), outputCount, true);
    if (mipmaps) {
      for (int i = 0; i < outputCount; ++i) {
        glBindTexture(GL_TEXTURE_2D, target_->colourTexture(i));
        // This allocates the mip levels; without them, the LINEAR_MIPMAP_LINEAR filter below would
        // make the texture incomplete for sampling.
        gl::GenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      }
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void PassNode::resize(int width, int height) {
  // The full size is kept, and the scale is applied only to the target.
  width_ = width;
  height_ = height;
  if (target_) target_->resizeTarget(scaledSize(width, scale_), scaledSize(height, scale_));
}

void PassNode::beginNode() {
  if (target_) target_->beginTarget();
}

void PassNode::endNode() {
  if (target_) {
    target_->endTarget();
    // Drawing changed level 0 only, so the smaller levels are rebuilt from it.
    if (mipmaps_) {
      for (int i = 0; i < target_->colourCount(); ++i) {
        glBindTexture(GL_TEXTURE_2D, target_->colourTexture(i));
        gl::GenerateMipmap(GL_TEXTURE_2D);
      }
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void PassNode::appendOutputsOf(const PassNode& node) {
  // Outputs are appended in order: a node with one input that takes a node with two outputs gets
  // them on units 1 and 2.
  for (int i = 0; i < node.outputCount(); ++i) inputs_.push_back(node.output(i));
}

void PassNode::setInput(int unit, GLuint texture) {
  // With two inputs, unit 2 appends and unit 3 throws.
  if (unit < 0 || static_cast<size_t>(unit) > inputs_.size()) {
    throw std::out_of_range("input unit " + std::to_string(unit) + " leaves a unit without a texture (the node has " +
                            std::to_string(inputs_.size()) + " inputs)");
  }
  if (static_cast<size_t>(unit) == inputs_.size()) {
    inputs_.push_back(texture);
  } else {
    inputs_[static_cast<size_t>(unit)] = texture;
  }
}

ProgramPass::ProgramPass(PassContext& context, int width, int height, int program, float scale, int outputCount,
                         bool mipmaps)
    : PassNode(width, height, scale, outputCount, mipmaps), context_(context), program_(program) {}

ProgramPass::~ProgramPass() {
  // Only drawClasses creates this texture.
  if (stencil_ != 0) glDeleteTextures(1, &stencil_);
}

std::vector<int> ProgramPass::programsDrawn() const {
  // A programless pass reports no program of its own.
  if (programless) return {};
  return {context_.programs.tableProgram(program_)};
}

void ProgramPass::draw(int program) {
  ProgramLibrary& programs = context_.programs;
  programs.useProgram(program);
  programs.uploadBoundUniforms(program, context_.parameters);
  if (programs.hasUniform(program, kInverseResolutionLocation)) {
    // From the unrounded size: 1280 x 720 at scale 32 gives (1/40, 1/22.5).
    const float width = static_cast<float>(width_) / scale_;
    const float height = static_cast<float>(height_) / scale_;
    gl::Uniform2f(kInverseResolutionLocation, 1.0f / width, 1.0f / height);
  }
  programs.setScaleUniform(program, scale_);
  // This is uploaded only after the owner has set passIndex.
  if (passIndex && programs.hasUniform(program, kNodeIndexLocation)) {
    gl::Uniform1f(kNodeIndexLocation, static_cast<float>(*passIndex));
  }
  if (passFlag_ && programs.hasUniform(program, kPassFlagLocation)) gl::Uniform1f(kPassFlagLocation, *passFlag_);
  drawFullscreenRect();
}

bool ProgramPass::drawClasses() {
  // The stencil counts up to 255 classifiers.
  if (classes_->programs.size() != classes_->classifiers.size() + 1 || classes_->classifiers.size() > 255) {
    return false;
  }
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // Binding 0 is the window's framebuffer, which cannot take a texture attachment.
  if (framebuffer == 0) return false;
  for (GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
    GLint type = GL_NONE;
    gl::GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                            &type);
    // A depth or stencil attachment the framebuffer already has would be replaced by the lent one,
    // so the pass draws without classes instead.
    if (type != GL_NONE) return false;
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The size is offset plus extent, so the stencil reaches the viewport's far edge: a viewport of
  // (0, 0, 640, 360) gives 640 x 360.
  const int width = viewport[0] + viewport[2];
  const int height = viewport[1] + viewport[3];
  if (width <= 0 || height <= 0) return false;
  // The texture is reallocated only when the size differs from last time, and is otherwise reused
  // from run to run.
  if (stencil_ == 0 || width != stencilWidth_ || height != stencilHeight_) {
    if (stencil_ == 0) glGenTextures(1, &stencil_);
    glBindTexture(GL_TEXTURE_2D, stencil_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    stencilWidth_ = width;
    stencilHeight_ = height;
  }
  gl::FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, stencil_, 0);
  if (gl::CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // The attachment is removed again, so the framebuffer is left as found and the caller falls
    // back to the single program.
    gl::FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    return false;
  }
  glClearStencil(0);
  // The full mask lets the clear reset all eight stencil bits.
  glStencilMask(0xff);
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xff);
  // Every fragment a classifier does not discard raises its pixel's stencil value by one; GL_INCR
  // stops at 255.
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  // Colour writes are masked, so classifiers only count and draw nothing visible.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  for (int classifier : classes_->classifiers) draw(classifier);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  for (size_t pixelClass = 0; pixelClass < classes_->programs.size(); ++pixelClass) {
    // Class k draws only where exactly k classifiers kept the pixel; with two classifiers and
    // three programs, a pixel kept by both gets programs[2].
    glStencilFunc(GL_EQUAL, static_cast<GLint>(pixelClass), 0xff);
    draw(classes_->programs[pixelClass]);
  }
  glDisable(GL_STENCIL_TEST);
  // The texture is detached but kept in stencil_ for the next run.
  gl::FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  return true;
}

void ProgramPass::execute(float /*time*/, int /*nodeIndex*/) {
  ProgramLibrary& programs = context_.programs;
  beginNode();
  for (size_t i = 0; i < inputs_.size(); ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, inputs_[i]);
  }
  programs.bindSharedImage0();
  programs.bindSharedImage1();
  // This falls back to the pass's own program when no classes are set or drawClasses could not
  // lend its stencil.
  if (!classes_ || !drawClasses()) draw(program_);
  // Unbinding the inputs makes a software renderer finish the draw first.
  drawsQueued();
  for (size_t i = 0; i < inputs_.size(); ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The program is released before endNode, so no program is left current.
  gl::UseProgram(0);
  endNode();
}

}  // namespace gpu
