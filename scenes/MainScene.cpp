#include "scenes/MainScene.h"

namespace scenes {

void MainScene::init() {
  const int32_t program = setting(kMarchProgramSetting);
  if (program != -1) marchProgram = program;
}

}  // namespace scenes
