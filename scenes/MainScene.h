// The ray-marched world: the scene that draws the show.
#pragma once

#include <cstdint>

#include "timeline/Timeline.h"

namespace scenes {

// Setting keys a main scene reads.
inline constexpr int32_t kProbeIndexSetting = 1;
inline constexpr int32_t kMarchProgramSetting = 3;
inline constexpr int32_t kParticleProgramSetting = 4;

class MainScene : public timeline::Scene {
 public:
  void init() override;

  // Program index of the ray-march program; -1 until `init` reads it.
  int32_t marchProgram = -1;
};

}  // namespace scenes
