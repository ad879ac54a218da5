// Blurs a reflection buffer by surface roughness: a nine-level pyramid of
// colour and normal-with-weight, each level filtered from the one below with
// microfacet weights (program 14), then a per-pixel resolve that gathers
// thirteen taps at the level the roughness asks for (program 15).
//
// Inputs by unit: 0 colour to blur, 1 normal, 2 distance in alpha,
// 3 roughness in alpha.
#pragma once

#include <memory>

#include "gpu/PassNode.h"

namespace gpu {

inline constexpr int kPyramidLevelProgram = 14;
inline constexpr int kPyramidResolveProgram = 15;
inline constexpr int kPyramidTopLevel = 8;

class ReflectionPyramidPass : public PassNode {
 public:
  // One output at the screen size / scale; the pyramid has that size too and
  // keeps it.
  ReflectionPyramidPass(PassContext& context, float scale);

  void execute(float time, int nodeIndex) override;

  RenderTarget& pyramid() { return *pyramid_; }

 private:
  PassContext& context_;
  std::unique_ptr<RenderTarget> pyramid_;
};

}  // namespace gpu
