/*
 * Builds cube-map reflection probes. Level 0 is a 512-pixel capture of the active scene, seen from
 * the probe's position at the probe's time. Levels 1 and up are prefiltered from it for rising
 * roughness, or refined from their own earlier contents. buildProbe runs a fixed order: clear,
 * capture, filter, capture again, filter, refine. The second capture therefore draws a world whose
 * reflections sample the first filtered probe. ProbeSet owns the probes and builds them one by
 * one.
 */
#include "scenes/ReflectionProbe.h"

#include <cmath>

#include "gpu/PassNode.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/Camera.h"
#include "timeline/Evaluation.h"

namespace scenes {

// Indexed in the order of the GL cube face enums (+X, -X, +Y, -Y, +Z, -Z); each face gives the
// camera's forward and up vectors.
const std::array<CubeFace, 6> kCubeFaces = {{
    {{1, 0, 0}, {0, -1, 0}},
    {{-1, 0, 0}, {0, -1, 0}},
    {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}},
    {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}},
}};

namespace {

constexpr int kCaptureSize = 512;
constexpr float kCaptureFieldOfView = 90.0f;

// Relies on the six face enums being consecutive in that order.
GLenum faceTarget(int face) { return static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face); }

// Specifies all six faces of a cube texture at `size`, with its sampling.
void specifyCube(GLuint texture, int size) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  // With a mipmapped minification filter, each write to a level is followed by regenerateMipmaps.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (int face = 0; face < 6; ++face) {
    // Null data allocates the storage only; the contents stay undefined until cleared or drawn.
    glTexImage2D(faceTarget(face), 0, GL_RGBA16F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

GLuint newCube(int size) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  specifyCube(texture, size);
  return texture;
}

void regenerateMipmaps(GLuint cube) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  gl::GenerateMipmap(GL_TEXTURE_CUBE_MAP);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void attachFace(GLuint framebuffer, GLuint cube, int face) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(face), cube, 0);
}

void writeSlots(timeline::ParameterStore& store, int32_t first, const std::array<float, 3>& v) {
  for (int i = 0; i < 3; ++i) store.valueAt(first + i) = v[static_cast<size_t>(i)];
}

}  // namespace

// The level over 10 is the roughness the prefilter uses. Level 1 gives 0.1, so 256; level 2 gives
// 0.2, so 128; levels 3 to 5 give 64 (0.5 is under 0.55); levels from 6 on give 32.
int probeFaceSize(int level) {
  if (level == 0) return 512;
  const float x = static_cast<float>(level) / 10.0f;
  if (x < 0.125f) return 256;
  if (x < 0.25f) return 128;
  if (x < 0.55f) return 64;
  return 32;
}

void allocateProbe(ReflectionProbe& probe) {
  // Calling it again does nothing, so captureProbe can call it on a probe that already exists.
  if (!probe.levels.empty()) return;
  probe.levels.assign(kProbeLevelCount, 0);
  probe.sizes.assign(kProbeLevelCount, 0);
  glGenTextures(kProbeLevelCount, probe.levels.data());
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  for (int i = 0; i < kProbeLevelCount; ++i) {
    probe.sizes[static_cast<size_t>(i)] = probeFaceSize(i);
    specifyCube(probe.levels[static_cast<size_t>(i)], probe.sizes[static_cast<size_t>(i)]);
  }
  gl::GenFramebuffers(1, &probe.captureFramebuffer);
  gl::GenFramebuffers(1, &probe.filterFramebuffer);
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  // Clears every level so that none is sampled before it holds defined contents and mipmaps.
  clearProbe(probe, 0);
}

void clearProbe(ReflectionProbe& probe, int first) {
  for (int level = first; level < kProbeLevelCount; ++level) {
    const GLuint cube = probe.levels[static_cast<size_t>(level)];
    // Level 0 is cleared through the capture framebuffer, the rest through the filter framebuffer.
    const GLuint framebuffer = level == 0 ? probe.captureFramebuffer : probe.filterFramebuffer;
    for (int face = 0; face < 6; ++face) {
      attachFace(framebuffer, cube, face);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
    }
    regenerateMipmaps(cube);
  }
}

void captureProbe(ReflectionProbe& probe, ProbeContext& context) {
  timeline::Scene* scene = timeline::findActiveScene(context.timeline, probe.time);
  allocateProbe(probe);
  // The probe is allocated and left as it is when no scene is active at its time.
  if (scene == nullptr) return;
  // Drawn into a fresh texture, so the scene still samples the old level 0.
  const GLuint previous = probe.levels[0];
  const GLuint fresh = newCube(kCaptureSize);

  const gpu::ScreenSize saved = gpu::screenSize();
  // The scene draws at the capture size; the saved size is put back after all six faces.
  gpu::setScreenSize({kCaptureSize, kCaptureSize});
  // Sets every parameter to its value at the probe's time; each face then overwrites the camera
  // slots.
  timeline::evaluateTimeline(context.timeline, context.parameters, probe.time);
  for (int face = 0; face < 6; ++face) {
    attachFace(probe.captureFramebuffer, fresh, face);
    glDisable(GL_DEPTH_TEST);
    const CubeFace& camera = kCubeFaces[static_cast<size_t>(face)];
    writeSlots(context.parameters, timeline::slots::kCameraForward, camera.forward);
    writeSlots(context.parameters, timeline::slots::kCameraUp, camera.up);
    writeSlots(context.parameters, timeline::slots::kCameraPosition, probe.position);
    // A 90-degree view on a square face makes the six faces cover every direction.
    context.parameters.valueAt(timeline::slots::kFieldOfView) = kCaptureFieldOfView;
    glViewport(0, 0, kCaptureSize, kCaptureSize);
    scene->renderView(probe.time - scene->start, probe.time, true);
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  gpu::setScreenSize(saved);
  // Puts the camera slots back to the timeline's values at the probe's time, replacing the last
  // face's camera.
  timeline::evaluateTimeline(context.timeline, context.parameters, probe.time);
  glDeleteTextures(1, &previous);
  probe.levels[0] = fresh;
  regenerateMipmaps(fresh);
}

// Without `refine`, every level filters level 0. With it, each level gets a fresh texture and
// filters its own previous contents, which are deleted at the end.
void prefilterProbe(ReflectionProbe& probe, gpu::ProgramLibrary& programs, float strength, bool refine) {
  std::array<GLuint, kProbeLevelCount> sources{};
  for (int i = 1; i < kProbeLevelCount; ++i) {
    GLuint& level = probe.levels[static_cast<size_t>(i)];
    if (refine) {
      sources[static_cast<size_t>(i)] = level;
      level = newCube(probe.sizes[static_cast<size_t>(i)]);
    } else {
      sources[static_cast<size_t>(i)] = probe.levels[0];
    }
  }
  if (refine) clearProbe(probe, 1);

  // Each uniform is written only where the prefilter program has it.
  const auto has = [&](GLint location) { return programs.hasUniform(kPrefilterProgram, location); };
  for (int i = 1; i < kProbeLevelCount; ++i) {
    // For example, level 3 filters at roughness 0.3.
    const float roughness = static_cast<float>(i) / 10.0f;
    const int size = probe.sizes[static_cast<size_t>(i)];
    const float texel = 1.0f / static_cast<float>(size);
    // Scales the sample weight by the square of the size ratio: a 32-pixel level has ratio 8, so a
    // strength of 0.2 gives 0.2 × 8 × 8 = 12.8.
    const float ratio = 256.0f / static_cast<float>(size);
    for (int face = 0; face < 6; ++face) {
      glFlush();
      attachFace(probe.filterFramebuffer, probe.levels[static_cast<size_t>(i)], face);
      glViewport(0, 0, size, size);
      glDisable(GL_DEPTH_TEST);
      programs.useProgram(kPrefilterProgram);
      gl::ActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_CUBE_MAP, sources[static_cast<size_t>(i)]);
      const CubeFace& camera = kCubeFaces[static_cast<size_t>(face)];
      if (has(gpu::kInverseResolutionLocation)) gl::Uniform2f(gpu::kInverseResolutionLocation, texel, texel);
      namespace prefilter = shaders::uniforms::cubePrefilter;
      if (has(prefilter::roughness)) gl::Uniform1f(prefilter::roughness, roughness);
      if (has(prefilter::forward)) gl::Uniform3fv(prefilter::forward, 1, camera.forward.data());
      if (has(prefilter::faceUp)) gl::Uniform3fv(prefilter::faceUp, 1, camera.up.data());
      if (has(prefilter::sampleScale)) gl::Uniform1f(prefilter::sampleScale, strength * ratio * ratio);
      if (has(prefilter::refine)) gl::Uniform1f(prefilter::refine, refine ? 1.0f : 0.0f);
      // Covers the whole face viewport with one quad.
      glRecti(-1, -1, 1, 1);
      glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
      gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
      gl::UseProgram(0);
    }
    regenerateMipmaps(probe.levels[static_cast<size_t>(i)]);
    gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  }
  // Only refine made new textures, so only then are the old levels 1 and up freed; level 0 stays.
  if (refine) glDeleteTextures(kProbeLevelCount - 1, sources.data() + 1);
}

void buildProbe(ReflectionProbe& probe, ProbeContext& context) {
  // Captures and filters set the viewport to their faces; the frames after
  // them draw to the screen with the viewport they had before.
  GLint viewport[4] = {};
  // The viewport is saved before the captures and filters change it.
  glGetIntegerv(GL_VIEWPORT, viewport);
  allocateProbe(probe);
  clearProbe(probe, 0);
  captureProbe(probe, context);
  // The first filter uses a light strength of 0.02; after the second capture the levels are
  // filtered at 0.2, then refined from themselves.
  prefilterProbe(probe, context.programs, 0.02f, false);
  captureProbe(probe, context);
  prefilterProbe(probe, context.programs, 0.2f, false);
  prefilterProbe(probe, context.programs, 0.2f, true);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void bindProbe(const ReflectionProbe& probe) {
  for (int i = 0; i < kProbeLevelCount; ++i) {
    // Level i goes to unit kFirstProbeUnit + i; levels not yet allocated bind 0.
    gl::ActiveTexture(static_cast<GLenum>(kFirstProbeUnit + i));
    const size_t level = static_cast<size_t>(i);
    glBindTexture(GL_TEXTURE_CUBE_MAP, level < probe.levels.size() ? probe.levels[level] : 0);
  }
  // Leaves unit 0 active for the code that follows.
  gl::ActiveTexture(GL_TEXTURE0);
}

void ProbeSet::place(std::span<const ProbePlacement> placements) {
  for (const ProbePlacement& placement : placements) {
    auto probe = std::make_unique<ReflectionProbe>();
    probe->time = placement.time;
    probe->position = placement.position;
    append(std::move(probe));
  }
}

int ProbeSet::append(std::unique_ptr<ReflectionProbe> probe) {
  probes_.push_back(std::move(probe));
  // The new probe's index.
  return count() - 1;
}

ReflectionProbe* ProbeSet::probeAt(int index) const {
  // Out-of-range indices give null.
  if (index < 0 || index >= count()) return nullptr;
  return probes_[static_cast<size_t>(index)].get();
}

void ProbeSet::allocateAll() {
  for (auto& probe : probes_) allocateProbe(*probe);
}

void ProbeSet::buildAllProbes(ProbeContext& context, const std::function<void()>& progress) {
  for (auto& probe : probes_) {
    buildProbe(*probe, context);
    // Reports progress after each probe when a callback is set.
    if (progress) progress();
  }
}

}  // namespace scenes
