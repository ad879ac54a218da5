// 65,536 particles simulated in float textures (one texel each, ping-pong
// between two state targets) and drawn as motion-stretched sprites over a
// black layer, hidden where the scene surface is nearer. The update program
// is chosen by the scene; 0 or less, or kNoProgram, switches the pass off.
#pragma once

#include <memory>

#include "gpu/PassNode.h"
#include "gpu/ProgramTable.h"
#include "gpu/ShowPrograms.h"

namespace gpu {

inline constexpr int kParticleStateSize = 256;
inline constexpr int kParticleCount = kParticleStateSize * kParticleStateSize;
inline constexpr int kParticleDrawProgram = program::particleDraw;

class ParticlePass : public PassNode {
 public:
  // Two outputs at the screen size, with mipmaps; update program particleUpdate.
  explicit ParticlePass(PassContext& context);

  void execute(float time, int nodeIndex) override;
  std::vector<int> programsDrawn() const override {
    if (!active()) return {kParticleDrawProgram};
    return {updateProgram_, kParticleDrawProgram};
  }

  void setUpdateProgram(int program) { updateProgram_ = program; }
  void markUninitialised() { initialised_ = false; }

  // An index past the program table counts as no program too, instead of
  // reading outside it.
  bool active() const {
    return updateProgram_ > 0 && updateProgram_ != kNoProgram &&
           updateProgram_ < context_.programs.programCount();
  }
  int updateProgram() const { return updateProgram_; }
  bool initialised() const { return initialised_; }
  float lastUpdateTime() const { return lastUpdateTime_; }
  // The state written by the last update (textures 0 position, 1 velocity,
  // 2 colour) and the one before it.
  RenderTarget& newestState() { return *write_; }
  RenderTarget& previousState() { return *read_; }

 private:
  void update(float time, bool reset);

  PassContext& context_;
  std::unique_ptr<RenderTarget> states_[2];
  RenderTarget* read_;
  RenderTarget* write_;
  float lastUpdateTime_ = 0.0f;
  bool initialised_ = false;
  int updateProgram_ = program::particleUpdate;
};

}  // namespace gpu
