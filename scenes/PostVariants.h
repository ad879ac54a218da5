// The variants of the post graph's programs that its nodes run. As with the
// march program, a software renderer runs every branch of a text for every
// pixel, so a pass whose switch stays off for the whole show still pays for
// what the switch turns on; its node runs the program built with the value
// as a constant instead. The full-size Gaussians, whose image has their own
// size, run their program built to read each tap directly.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>

#include "gpu/ProgramLibrary.h"
#include "gpu/RenderGraph.h"
#include "gpu/ShowPrograms.h"
#include "scenes/MarchVariants.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace scenes {

// A value a post program's text can read as a constant (FIXED_<name>).
struct PostFixableValue {
  int program;
  GLint location;
  const char* name;
};
inline constexpr PostFixableValue kPostFixableValues[] = {
    {gpu::program::spectralDisplacement, shaders::uniforms::spectralDisplacement::strength, "STRENGTH"},
    {gpu::program::radialBlur, shaders::uniforms::radialBlur::strength, "STRENGTH"},
    {gpu::program::composite, shaders::uniforms::composite::debugView, "DEBUG_VIEW"},  // the cost map
    {gpu::program::composite, shaders::uniforms::composite::debugRectStrength, "DEBUG_RECT_STRENGTH"},
};
inline constexpr size_t kPostFixableCount = sizeof kPostFixableValues / sizeof kPostFixableValues[0];

// A post program and the defines of the variant that the nodes running it
// run instead, besides fixed values.
struct PostNodeVariant {
  int program;
  const char* defines;
};
inline constexpr PostNodeVariant kPostNodeVariants[] = {
    {gpu::program::spectralDisplacement, ""},
    {gpu::program::radialBlur, ""},
    {gpu::program::bloomFullX, "#define ALIGNED_TAPS 1\n"},
    {gpu::program::bloomFullY, "#define ALIGNED_TAPS 1\n"},
    {gpu::program::composite, ""},
};

class PostVariants {
 public:
  // Sets each node that still runs a listed program (or the variant given
  // earlier) to the program's variant. The values are sampled over the whole
  // show at the first call; a value pinned outside the timeline that differs
  // from the constant makes that value vary from then on.
  void apply(gpu::RenderGraph& post, gpu::ProgramLibrary& programs, timeline::Timeline& timeline,
             const timeline::ParameterStore& store);

  const std::array<SeenValue, kPostFixableCount>& values() const { return values_; }

 private:
  bool sampled_ = false;
  std::array<SeenValue, kPostFixableCount> values_{};
  std::array<int, std::size(kPostNodeVariants)> chosen_{};
};

}  // namespace scenes
