// The ray-marched world: the scene that draws the show.
#pragma once

#include <cstdint>

#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace scenes {

// Setting keys a main scene reads.
inline constexpr int32_t kProbeIndexSetting = 1;
inline constexpr int32_t kMarchProgramSetting = 3;
inline constexpr int32_t kParticleProgramSetting = 4;

class MainScene : public timeline::Scene {
 public:
  // The scene reads and rewrites the camera slots of `parameters` and reads the
  // timeline time of `show` (the camera shake follows it).
  MainScene(timeline::ParameterStore& parameters, const timeline::Timeline& show)
      : parameters_(parameters), show_(show) {}

  void init() override;
  void render(float localTime, float showTime) override;

  // Program index of the ray-march program; -1 until `init` reads it.
  int32_t marchProgram = -1;

 private:
  timeline::ParameterStore& parameters_;
  const timeline::Timeline& show_;
};

}  // namespace scenes
