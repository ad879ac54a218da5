// The march program's light rig, placed once a frame. A fan light's centre,
// direction and weight depend on uniforms only, yet every shaded pixel used
// to compute all of them (trigonometry, rotations, noise); the program's rig
// pass now writes them into a small float image that the shading reads.
#pragma once

#include <GL/gl.h>

#include <utility>

#include "gpu/ProgramLibrary.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterStore.h"

namespace scenes {

// Value of the pass-index uniform that selects the rig pass; the march
// shading library defines it.
inline constexpr int kLightRigPass = shaders::march_pass::lightRig;
// The shading reads the rig image on this unit.
inline constexpr GLenum kLightRigUnit = GL_TEXTURE8;
// The fan's half count: the rig has 2 int(n) + 1 lights. Without a bound
// value the program keeps its default.
inline constexpr GLint kFanHalfCountLocation = shaders::uniforms::marchWorld::fanHalfCount;
inline constexpr float kDefaultFanHalfCount = 12.0f;

// Rows of the rig image: the lights' centres and directions, then the spot
// noise's lattice values in at least kSpotNoiseCells columns.
inline constexpr int kRigRows = 4;
inline constexpr int kSpotNoiseCells = 8;

class LightRigImage {
 public:
  LightRigImage() = default;
  ~LightRigImage();
  LightRigImage(const LightRigImage&) = delete;
  LightRigImage& operator=(const LightRigImage&) = delete;
  LightRigImage(LightRigImage&& other) noexcept;
  LightRigImage& operator=(LightRigImage&&) = delete;

  // Draws the march program's rig pass with its bound values from `store`,
  // one column per light and kRigRows rows, when its rig has one, and binds the
  // image on kLightRigUnit. Leaves the framebuffer and viewport as it found
  // them and the rig pass's program current.
  void update(gpu::ProgramLibrary& programs, int marchProgram, const timeline::ParameterStore& store);

  GLuint texture() const { return texture_; }
  int width() const { return width_; }

 private:
  void allocate(int width);

  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
  int width_ = 0;
  // The march program whose rig pass variant rigProgram_ is (-1: none yet).
  int rigProgramOf_ = -1;
  int rigProgram_ = -1;
  GLint largestWidth_ = 0;  // the context's largest texture, read once
};

}  // namespace scenes
