/*
 * Simulates particles by alternating between two state targets of three textures each, then draws
 * one point per state texel into the node's own target. Each execute first runs update, which
 * swaps read_ and write_ and draws the update program over write_ with read_'s textures on units 0
 * to 2. The draw program then reads write_ on units 0 to 2, the node's first input on unit 3 and
 * read_'s position on unit 4. The first execute after construction or markUninitialised runs one
 * resetting update before the normal one. Nothing runs while active() is false.
 */
#include "gpu/ParticlePass.h"

#include <utility>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterSlots.h"

namespace gpu {

namespace {
// The update program is the scene's choice; the pass writes it the places
// the show's own update program has, which the draw program shares.
namespace draw = shaders::uniforms::particleDraw;
namespace update = shaders::uniforms::particleUpdate;
// The same location numbers are written whichever of the two programs is current, so each constant
// below serves both only while these locations agree.
static_assert(update::time == draw::time && update::stateSize == draw::stateSize &&
              update::elapsed == draw::elapsed);
constexpr GLint kTimeLocation = draw::time;
constexpr GLint kProjectionLocation = draw::projection;
constexpr GLint kPreviousCameraLocations[3] = {draw::previousEye, draw::previousDirection, draw::previousUp};
constexpr GLint kStateSizeLocation = draw::stateSize;
constexpr GLint kResetLocation = update::resetFlag;
constexpr GLint kElapsedLocation = draw::elapsed;
constexpr int kPreviousCameraSlots[3] = {timeline::slots::kCameraPosition, timeline::slots::kCameraForward,
                                         timeline::slots::kCameraUp};
// Each state target has three textures, and the update and draw loops bind them on units 0 to 2.
constexpr int kStateTextures = 3;
constexpr GLenum kCaptionUnit = GL_TEXTURE7;
constexpr double kNearPlane = static_cast<double>(0.1f);
constexpr double kFarPlane = 10000.0;
}  // namespace

ParticlePass::ParticlePass(PassContext& context)
    : PassNode(screenSize().width, screenSize().height, 1.0f, 2, true), context_(context) {
  for (auto& state : states_) {
    // Each target is kParticleStateSize squared texels, so 256 x 256 gives one texel for each of
    // the 65,536 particles.
    state = createRenderTarget(kParticleStateSize, kParticleStateSize, kStateTextures, true);
  }
  // read_ and write_ only point into states_; update swaps these pointers and never moves the
  // targets.
  read_ = states_[0].get();
  write_ = states_[1].get();
}

void ParticlePass::update(float time, bool reset) {
  if (!active()) return;
  ProgramLibrary& programs = context_.programs;
  // After the swap, read_ holds what the last update wrote, and write_ gets overwritten.
  std::swap(read_, write_);
  write_->beginTarget();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (int i = 0; i < kStateTextures; ++i) read_->bindTargetTexture(static_cast<GLenum>(GL_TEXTURE0 + i), i);
  programs.bindSharedImage0();
  programs.useProgram(updateProgram_);
  programs.uploadBoundUniforms(updateProgram_, context_.parameters);
  const auto set1f = [&](GLint location, float value) {
    if (programs.hasUniform(updateProgram_, location)) gl::Uniform1f(location, value);
  };
  set1f(kTimeLocation, time);
  set1f(kStateSizeLocation, static_cast<float>(kParticleStateSize));
  // On a reset, the elapsed value written after this draw comes out 0.
  if (reset) lastUpdateTime_ = time;
  set1f(kResetLocation, reset ? 1.0f : 0.0f);
  gl::ActiveTexture(kCaptionUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, context_.captions());
  gl::ActiveTexture(GL_TEXTURE0);
  // Covers the clip square from corner to corner, so the update program runs over the whole state
  // target.
  glRecti(-1, -1, 1, 1);
  // Written after the draw: the next update sees the time since this one's
  // predecessor.
  set1f(kElapsedLocation, time - lastUpdateTime_);
  // Unbinding leaves none of read_'s textures bound when the next update renders into that same
  // target.
  for (int i = 0; i < kStateTextures; ++i) {
    gl::ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl::ActiveTexture(GL_TEXTURE0);
  write_->endTarget();
  // Uniform values stay with their program, so with updates at 1.0, 1.5 and 2.0, the 0.5 written
  // after the second draw is what the third draw reads.
  lastUpdateTime_ = time;
}

void ParticlePass::execute(float time, int /*nodeIndex*/) {
  if (!active()) return;
  if (!initialised_) {
    update(time, true);
    initialised_ = true;
  }
  // This is read before update moves lastUpdateTime_ on. On the first run it is 0, because the
  // resetting update has just set lastUpdateTime_ to this time.
  const float elapsed = time - lastUpdateTime_;
  update(time, false);

  ProgramLibrary& programs = context_.programs;
  const timeline::ParameterStore& store = context_.parameters;
  beginNode();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // After update, write_ holds the newest state.
  for (int i = 0; i < kStateTextures; ++i) write_->bindTargetTexture(static_cast<GLenum>(GL_TEXTURE0 + i), i);
  gl::ActiveTexture(GL_TEXTURE3);
  // With no inputs, unit 3 gets texture 0.
  glBindTexture(GL_TEXTURE_2D, inputs_.empty() ? 0 : inputs_[0]);
  // Texture 0 of read_, the position before the latest update.
  read_->bindTargetTexture(GL_TEXTURE4, 0);
  gl::ActiveTexture(GL_TEXTURE0);

  programs.useProgram(kParticleDrawProgram);
  const auto has = [&](GLint location) { return programs.hasUniform(kParticleDrawProgram, location); };
  const ScreenSize screen = screenSize();
  if (has(kTimeLocation)) gl::Uniform1f(kTimeLocation, time);
  if (has(kInverseResolutionLocation)) {
    gl::Uniform2f(kInverseResolutionLocation, 1.0f / static_cast<float>(screen.width),
                  1.0f / static_cast<float>(screen.height));
  }
  if (has(kStateSizeLocation)) gl::Uniform1f(kStateSizeLocation, static_cast<float>(kParticleStateSize));
  programs.uploadBoundUniforms(kParticleDrawProgram, store);
  for (int i = 0; i < 3; ++i) {
    if (has(kPreviousCameraLocations[i])) {
      gl::Uniform3fv(kPreviousCameraLocations[i], 1, store.previousValues() + kPreviousCameraSlots[i]);
    }
  }
  if (has(kElapsedLocation)) gl::Uniform1f(kElapsedLocation, elapsed);
  // The field of view itself reaches location 10 through the binding table.
  const float fieldOfView = store.valueAt(timeline::slots::kFieldOfView);
  // The screen's own aspect ratio, as the world's camera has it (1280 / 720 in
  // single precision is 16 / 9 in single precision).
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
  const std::array<float, 16> projection = perspectiveMatrix(fieldOfView, aspect, kNearPlane, kFarPlane);
  if (has(kProjectionLocation)) gl::UniformMatrix4fv(kProjectionLocation, 1, GLboolean{GL_FALSE}, projection.data());

  // Additive blending adds each sprite's colour scaled by its alpha, so overlapping sprites
  // brighten and the draw order does not change the result.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glDrawArrays(GL_POINTS, 0, kParticleCount);
  // Blending is switched off again so that later nodes draw unblended.
  glDisable(GL_BLEND);
  endNode();
}

}  // namespace gpu
