// Blurs a reflection buffer by surface roughness: a nine-level pyramid of
// colour and normal-with-weight, each level filtered from the one below with
// microfacet weights (pyramidLevel), then a per-pixel resolve that gathers
// thirteen taps at the level the roughness asks for (pyramidResolve).
//
// Inputs by unit: 0 colour to blur, 1 normal, 2 distance in alpha,
// 3 roughness in alpha.
#pragma once

#include <memory>

#include "gpu/PassNode.h"
#include "gpu/ShowPrograms.h"

namespace gpu {

inline constexpr int kPyramidLevelProgram = program::pyramidLevel;
inline constexpr int kPyramidResolveProgram = program::pyramidResolve;
inline constexpr int kPyramidTopLevel = 8;

class ReflectionPyramidPass : public PassNode {
 public:
  // One output at the screen size / scale; the pyramid has that size too.
  ReflectionPyramidPass(PassContext& context, float scale);

  void execute(float time, int nodeIndex) override;
  // Resizes the output and the pyramid alike, and gives the pyramid the
  // levels of its new size.
  void resize(int width, int height) override;
  std::vector<int> programsDrawn() const override { return {kPyramidLevelProgram, kPyramidResolveProgram}; }

  RenderTarget& pyramid() { return *pyramid_; }
  const RenderTarget& pyramid() const { return *pyramid_; }

 private:
  // Level 0 to the top level, at the sizes level 0 has now.
  void makePyramidLevels();

  PassContext& context_;
  std::unique_ptr<RenderTarget> pyramid_;
};

}  // namespace gpu
