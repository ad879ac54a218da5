// The timeline's objects: clips with their tracks and keys, scenes (clips that
// draw), the scene factories, and the per-frame show time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace timeline {

class ParameterStore;

struct Keyframe {
  float time = 0.0f;  // beats from the clip's start
  int32_t flags = 0;  // tangent flags of the Hermite kind, an 8-bit value
  std::vector<float> values;
};

struct Track {
  int32_t parameter = 0;
  std::vector<Keyframe> keys;  // strictly increasing times
};

struct SceneSetting {
  int32_t key = 0;
  int32_t value = 0;
};

// Blend modes and interpolation kinds of a clip.
enum BlendMode : int32_t { kBlendSet = 0, kBlendAdd = 1, kBlendMultiply = 2 };
enum Interpolation : int32_t {
  kStep = 0,
  kLinear = 1,
  kCatmullRom = 2,
  kCosine = 3,
  kHermite = 4,
};

class Clip {
 public:
  virtual ~Clip() = default;

  // The value of the first setting with this key, or -1 when there is none.
  int32_t setting(int32_t key) const;

  int32_t blendMode = kBlendSet;
  int32_t interpolation = kLinear;
  float start = 0.0f;
  float end = 1.0f;  // active while start <= time < end
  std::vector<Track> tracks;
  std::vector<SceneSetting> settings;
};

// A clip that draws. The operations keep this order in every scene class.
class Scene : public Clip {
 public:
  virtual void init() {}
  virtual void enter() {}
  virtual void reserved1() {}
  virtual void update(float localTime, float showTime);
  virtual void render(float localTime, float showTime);
  virtual void postRender(float localTime, float showTime);
  virtual void renderView(float localTime, float showTime, bool capture);
  virtual void addSetting(int32_t key, int32_t value);
  virtual void reserved2() {}
};

// Ends the show: the first time it renders at a show time other than 0 (a NaN
// counts as other) it ends the process with status 0, music still playing.
class EndMarkerScene : public Scene {
 public:
  void renderView(float localTime, float showTime, bool capture) override;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

// Factory indices the record names scenes by, and how many the show
// registers; a record naming another does not load.
inline constexpr int kEndMarkerFactory = 0;
inline constexpr int kMainSceneFactory = 1;
inline constexpr std::size_t kShowFactoryCount = 2;

struct Timeline {
  std::vector<SceneFactory> factories;  // index = registration order
  // Every clip, owned: the scenes first (clip i is scene i), then plain clips.
  std::vector<std::unique_ptr<Clip>> clips;
  std::vector<Scene*> scenes;  // in record order

  // Per-frame state. The shell sets the show time (beats of the show clock);
  // evaluation sets the timeline time, which the camera shake reads.
  float showTime = 0.0f;
  float timelineTime = 0.0f;
  Scene* activeScene = nullptr;
  uint32_t frameCounter = 0;  // frames completed

  // Runs at the end of every evaluation, after the tracks have written the
  // store; tools use it to pin parameters. Empty in the show.
  std::function<void(ParameterStore&)> afterEvaluation;
};

// Appends a factory; returns its index.
int registerSceneFactory(Timeline& timeline, SceneFactory factory);

}  // namespace timeline
