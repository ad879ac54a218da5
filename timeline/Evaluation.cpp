/*
 * Builds one frame of the show. It finds the active scene and resets the store. It blends every
 * active clip's tracks into the value slots, where slot kTimeRemapSlot can turn a fraction into
 * the time used by later clips. Then it calls the scene's enter, update, render and postRender.
 */
#include "timeline/Evaluation.h"

#include <cstddef>

#include "timeline/Interpolation.h"

namespace timeline {

namespace {

constexpr float kRemapOff = -1.0f;

// An unknown blend mode leaves the slot unchanged.
void blend(float& slot, float value, int32_t blendMode) {
  switch (blendMode) {
    case kBlendSet:
      slot = value;
      break;
    case kBlendAdd:
      slot = slot + value;
      break;
    case kBlendMultiply:
      slot = slot * value;
      break;
    default:
      break;
  }
}

}  // namespace

Scene* findActiveScene(const Timeline& timeline, float t) {
  // Walks backwards so that the later scene wins where spans overlap; any comparison with NaN is
  // false.
  for (std::size_t i = timeline.scenes.size(); i-- > 0;) {
    Scene* scene = timeline.scenes[i];
    if (scene->start <= t && t < scene->end) return scene;
  }
  return nullptr;
}

void applyTrack(const Track& track, int32_t blendMode, float localTime, int32_t interpolation,
                ParameterStore& store) {
  const ParameterInfo& info = store.parameterInfo(track.parameter);
  evaluateComponents(track, localTime, interpolation, info, [&](int32_t c, float value) {
    blend(store.valueAt(info.base + c), value, blendMode);
  });
}

void evaluateTimeline(Timeline& timeline, ParameterStore& store, float t) {
  store.resetToDefaults();
  // A store without slots has no remap control; reading slot 0 there would be
  // out of bounds.
  const bool hasRemapSlot = store.slotCount() > kTimeRemapSlot;
  auto remapControl = [&]() { return hasRemapSlot ? store.valueAt(kTimeRemapSlot) : kRemapOff; };

  bool remapDone = false;
  for (const auto& clipPointer : timeline.clips) {
    const Clip& clip = *clipPointer;
    // Read again for each clip, because an earlier clip's tracks may have written the control.
    float time = remapControl();
    if (time == kRemapOff) time = t;
    timeline.timelineTime = time;

    if (clip.start <= time && time < clip.end) {
      const float local = static_cast<float>(static_cast<double>(time) - clip.start);
      for (const Track& track : clip.tracks)
        applyTrack(track, clip.blendMode, local, clip.interpolation, store);
    }

    if (!remapDone && remapControl() != kRemapOff) {
      // The control is a position inside this clip's span, in units of the span.
      float& control = store.valueAt(kTimeRemapSlot);
      control = static_cast<float>(
          static_cast<double>(control) * (static_cast<double>(clip.end) - clip.start) + clip.start);
      remapDone = true;
      timeline.timelineTime = control;
    }
  }
  if (timeline.afterEvaluation) timeline.afterEvaluation(store);
}

bool pastEndMarker(const Timeline& timeline, float t) {
  for (const Scene* scene : timeline.scenes) {
    // Only the start is checked, so a time past the marker's end still counts.
    if (dynamic_cast<const EndMarkerScene*>(scene) != nullptr && scene->start <= t) return true;
  }
  return false;
}

Scene* prepareFrame(Timeline& timeline, ParameterStore& store) {
  const float t = timeline.showTime;
  Scene* scene = findActiveScene(timeline, t);
  // Runs before enter and update, so both see this frame's values.
  evaluateTimeline(timeline, store, t);
  if (scene != nullptr) {
    if (scene != timeline.activeScene) scene->enter();
    scene->update(sceneLocalTime(*scene, t), t);
  }
  // This is also set to nullptr during a gap, so coming back to the same scene calls enter again.
  timeline.activeScene = scene;
  return scene;
}

float sceneLocalTime(const Scene& scene, float t) {
  return static_cast<float>(static_cast<double>(t) - scene.start);
}

void runFrame(Timeline& timeline, ParameterStore& store) {
  Scene* scene = prepareFrame(timeline, store);
  if (scene == nullptr) return;
  const float t = timeline.showTime;
  const float local = sceneLocalTime(*scene, t);
  scene->render(local, t);
  scene->postRender(local, t);
}

}  // namespace timeline
