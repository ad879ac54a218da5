/*
 * Gives scenes do-nothing defaults, with render passing to renderView without capture. Clip
 * settings are looked up by a linear scan, the end marker stops the process, and each factory's
 * index is its registration order.
 */
#include "timeline/Timeline.h"

#include "platform/Process.h"

namespace timeline {

int32_t Clip::setting(int32_t key) const {
  for (const SceneSetting& entry : settings) {
    if (entry.key == key) return entry.value;
  }
  // The first match wins, so a later entry with a duplicate key is never returned.
  return -1;
}

void Scene::update(float, float) {}
void Scene::render(float localTime, float showTime) { renderView(localTime, showTime, false); }
void Scene::postRender(float, float) {}
void Scene::renderView(float, float, bool) {}
void Scene::addSetting(int32_t key, int32_t value) { settings.push_back(SceneSetting{key, value}); }

void EndMarkerScene::renderView(float, float showTime, bool) {
  if (!(showTime == 0.0f)) platform::endProcess(0);
}

int registerSceneFactory(Timeline& timeline, SceneFactory factory) {
  timeline.factories.push_back(std::move(factory));
  return static_cast<int>(timeline.factories.size()) - 1;
}

}  // namespace timeline
