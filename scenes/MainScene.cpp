#include "scenes/MainScene.h"

#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/Camera.h"

namespace scenes {

void MainScene::init() {
  const int32_t program = setting(kMarchProgramSetting);
  if (program != -1) marchProgram = program;
}

void MainScene::render(float localTime, float showTime) {
  updateCamera(parameters_, show_.timelineTime);
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  renderView(localTime, showTime, false);
}

}  // namespace scenes
