/*
 * Runs the feedback program into a screen-sized target while cycling two history textures of its
 * own. Each run swaps them, attaches the one to be written as the target's second colour
 * attachment, and binds the older one on unit 1 to read. The constructor and resize both go
 * through clearHistories, which allocates both histories as RGBA16F and clears them to zero
 * through a temporary target. The previous camera comes from the parameter store's previous
 * values, and the projection is rebuilt every run from the field of view and the screen's aspect
 * ratio.
 */
#include "gpu/FeedbackPass.h"

#include <utility>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterSlots.h"

namespace gpu {

namespace {
// Offsets into previousValues(), each the start of three floats that Uniform3fv reads; the order
// must match kPreviousCameraLocations.
constexpr int kPreviousCameraSlots[3] = {timeline::slots::kCameraPosition, timeline::slots::kCameraForward,
                                         timeline::slots::kCameraUp};
namespace feedback = shaders::uniforms::feedbackCopy;
constexpr GLint kProjectionLocation = feedback::projection;
constexpr GLint kPreviousCameraLocations[3] = {feedback::previousEye, feedback::previousDirection,
                                               feedback::previousUp};
constexpr GLint kFrameLocation = feedback::frame;
// The float nearest 0.1, as the projection is given it.
constexpr double kNearPlane = static_cast<double>(0.1f);
constexpr double kFarPlane = 10000.0;
}  // namespace

FeedbackPass::FeedbackPass(PassContext& context)
    : PassNode(screenSize().width, screenSize().height, 1.0f, 2, false), context_(context) {
  // These are names only; clearHistories gives them storage, so it has to run before the first
  // execute.
  glGenTextures(2, history_);
  clearHistories(width_, height_, true);
}

void FeedbackPass::clearHistories(int width, int height, bool firstTime) {
  // The temporary target only lends a bound framebuffer; each history is attached to it in turn,
  // cleared, and left behind when the temporary goes.
  RenderTarget temporary(width, height, 1, true);
  temporary.beginTarget();
  for (GLuint texture : history_) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sampling state belongs to the texture, so it is set once; a resize only reallocates storage.
    // Mirrored repeat folds lookups that fall outside the screen back inside it.
    if (firstTime) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    }
    // Null data allocates storage with undefined contents, which is why every history is cleared
    // next.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    attachToCurrentFramebuffer(0, texture);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  temporary.endTarget();
  glBindTexture(GL_TEXTURE_2D, 0);
}

void FeedbackPass::resize(int width, int height) {
  // The passes after it sample its outputs over the whole screen; a target
  // left at the old size would hand them a picture of that size.
  PassNode::resize(width, height);
  // The old histories are discarded, so the first run after a resize reads a black history.
  clearHistories(width, height, false);
}

void FeedbackPass::execute(float /*time*/, int /*nodeIndex*/) {
  ProgramLibrary& programs = context_.programs;
  const timeline::ParameterStore& store = context_.parameters;
  beginNode();
  // Swapping first makes the texture written last run history_[1], which this run reads, and lets
  // the older one be overwritten.
  std::swap(history_[0], history_[1]);
  attachToCurrentFramebuffer(1, history_[0]);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  programs.useProgram(kFeedbackProgram);
  for (size_t i = 0; i < inputs_.size(); ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, inputs_[i]);
  }
  // This is bound after the inputs, so unit 1 holds the read history even when the node has a
  // second input.
  gl::ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, history_[1]);
  gl::ActiveTexture(GL_TEXTURE0);

  const ScreenSize screen = screenSize();
  const auto hasUniform = [&](GLint location) { return programs.hasUniform(kFeedbackProgram, location); };
  if (hasUniform(kInverseResolutionLocation)) {
    gl::Uniform2f(kInverseResolutionLocation, 1.0f / static_cast<float>(screen.width),
                  1.0f / static_cast<float>(screen.height));
  }
  programs.uploadBoundUniforms(kFeedbackProgram, store);
  // This is 0 when the context has no frame counter.
  if (hasUniform(kFrameLocation)) gl::Uniform1i(kFrameLocation, static_cast<GLint>(context_.frames()));
  for (int i = 0; i < 3; ++i) {
    if (hasUniform(kPreviousCameraLocations[i])) {
      gl::Uniform3fv(kPreviousCameraLocations[i], 1, store.previousValues() + kPreviousCameraSlots[i]);
    }
  }
  // The field of view itself reaches location 10 through the binding table.
  const float fieldOfView = store.valueAt(timeline::slots::kFieldOfView);
  // For 1280 x 720 this gives 1.7777778.
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
  const std::array<float, 16> projection = perspectiveMatrix(fieldOfView, aspect, kNearPlane, kFarPlane);
  if (hasUniform(kProjectionLocation)) {
    gl::UniformMatrix4fv(kProjectionLocation, 1, GLboolean{GL_FALSE}, projection.data());
  }
  drawFullscreenRect();
  endNode();
  // No program is left current after the node.
  gl::UseProgram(0);
}

}  // namespace gpu
