// Per-frame evaluation of the timeline into the parameter store, and the
// dispatch of the active scene.
#pragma once

#include <cstdint>

#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace timeline {

// The value slot that remaps the time of later clips (see evaluateTimeline):
// the first slot of the first parameter of every record.
inline constexpr int32_t kTimeRemapSlot = 0;

// The last scene in the list whose span holds `t`, or nullptr (also for NaN).
Scene* findActiveScene(const Timeline& timeline, float t);

// Resets every value slot to its default, then applies the tracks of every
// clip active at `t` in clip order. Value slot kTimeRemapSlot, when not -1,
// remaps the time of the clips after the first clip that leaves it set.
// Stores the time used for the last clip in `timeline.timelineTime`.
void evaluateTimeline(Timeline& timeline, ParameterStore& store, float t);

// Evaluates one track and writes its components into its parameter's slots:
// blend mode 0 sets, 1 adds, 2 multiplies, anything else writes nothing.
void applyTrack(const Track& track, int32_t blendMode, float localTime, int32_t interpolation,
                ParameterStore& store);

// True once `t` has reached the start of an end-marker scene. A frame that
// takes long enough can step over the marker's whole span (8 beats are under
// 3 s of music); the show has ended all the same. False for NaN.
bool pastEndMarker(const Timeline& timeline, float t);

// The part of a frame before drawing: picks the scene active at
// `timeline.showTime`, evaluates the timeline, calls `enter` when the scene
// changed and `update`. Returns the scene, or nullptr when none is active.
Scene* prepareFrame(Timeline& timeline, ParameterStore& store);

// Time since the scene's start, in beats.
float sceneLocalTime(const Scene& scene, float t);

// One frame at `timeline.showTime`: picks the scene, evaluates the timeline,
// calls `enter` when the scene changed, then `update`, `render` and
// `postRender` with (time since the scene's start, show time).
void runFrame(Timeline& timeline, ParameterStore& store);

}  // namespace timeline
