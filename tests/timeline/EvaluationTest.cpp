/*
 * Checks timeline evaluation against hand-computed values. evaluateTimeline writes the values of
 * the clips active at a time into a ParameterStore, combining each later clip with the earlier
 * result by its blend mode, and a time-remap control can move the clips after it to a new time.
 * findActiveScene picks the latest scene covering a time. runFrame evaluates the timeline and then
 * dispatches enter, update, render and postRender to the active scene. Each test builds a fresh
 * store from makeStore and a Timeline whose clips own their scenes, while RecordingScene appends
 * every call to a shared log and reads the store during update, so the log shows what evaluation
 * left there.
 */
#include "timeline/Evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace timeline {
namespace {

// Used as a time, NaN finds no active clip or scene in the tests below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Parameters: 0 the time remap control, 1 a scalar, 2 a 3-vector, 3 a scalar.
constexpr int32_t kRemap = 0;
constexpr int32_t kScalar = 1;
constexpr int32_t kVector = 2;
constexpr int32_t kOther = 3;
// Slots pack the components in parameter order: remap at 0, the scalar at 1, the vector at 2 to 4,
// so parameter 3 lands at 5.
constexpr int32_t kScalarSlot = 1;
constexpr int32_t kVectorSlot = 2;
constexpr int32_t kOtherSlot = 5;

ParameterStore makeStore() {
  ParameterStore store;
  // Remap defaults to -1, the value RemapOffKeepsShowTime reads back when no clip drives it; the
  // scalar's 10 is what any time outside its clips yields.
  const std::vector<std::vector<float>> defaults = {{-1.0f}, {10.0f}, {1.0f, 2.0f, 3.0f}, {0.0f}};
  for (std::size_t p = 0; p < defaults.size(); ++p) {
    store.addParameter(static_cast<int32_t>(defaults[p].size()));
    store.parameterInfo(static_cast<int32_t>(p)).defaults = defaults[p];
  }
  store.resetToDefaults();
  return store;
}

// A track holding one value for all time.
Track constantTrack(int32_t parameter, std::vector<float> values) {
  // A single key holds its values at every local time, as the boundary test's 5 across [2, 4)
  // shows.
  return Track{parameter, {Keyframe{0.0f, 0, std::move(values)}}};
}

// The clip lives on the heap behind a unique_ptr, so the returned reference stays valid when later
// clips grow the vector.
Clip& addClip(Timeline& timeline, float start, float end, int32_t blendMode = kBlendSet) {
  auto clip = std::make_unique<Clip>();
  clip->start = start;
  clip->end = end;
  clip->blendMode = blendMode;
  timeline.clips.push_back(std::move(clip));
  return *timeline.clips.back();
}

// Notes every dispatched call, and the scalar parameter as `update` sees it.
class RecordingScene : public Scene {
 public:
  // Keeps references to the log and the store, which must outlive the scene.
  RecordingScene(std::string name, std::vector<std::string>& log, const ParameterStore& store)
      : name_(std::move(name)), log_(log), store_(store) {}

  void enter() override { log_.push_back(name_ + " enter"); }
  void update(float local, float show) override {
    note("update", local, show);
    std::ostringstream line;
    // Reading the store here shows in the log what evaluation had written before update was
    // called.
    line << name_ << " sees " << store_.valueAt(kScalarSlot);
    log_.push_back(line.str());
  }
  void render(float local, float show) override { note("render", local, show); }
  void postRender(float local, float show) override { note("postRender", local, show); }

 private:
  void note(const char* what, float local, float show) {
    std::ostringstream line;
    line << name_ << " " << what << " " << local << " " << show;
    log_.push_back(line.str());
  }

  std::string name_;
  std::vector<std::string>& log_;
  const ParameterStore& store_;
};

// Scenes must be added before any plain clip: clip i is scene i.
RecordingScene& addScene(Timeline& timeline, const std::string& name, float start, float end,
                         std::vector<std::string>& log, const ParameterStore& store) {
  auto scene = std::make_unique<RecordingScene>(name, log, store);
  scene->start = start;
  scene->end = end;
  RecordingScene& result = *scene;
  // The scenes list gets a raw pointer while clips takes ownership; the pointee does not move, so
  // both refer to the same scene.
  timeline.scenes.push_back(scene.get());
  timeline.clips.push_back(std::move(scene));
  return result;
}

struct BoundaryCase {
  float t;
  float expected;
};

// Start is inclusive and end exclusive: 2.0 gets the track's 5, while 4.0 falls back to the
// default 10, as does NaN.
TEST(EvaluateTimeline, ClipIsActiveFromStartUntilBeforeEnd) {
  Timeline timeline;
  ParameterStore store = makeStore();
  addClip(timeline, 2.0f, 4.0f).tracks.push_back(constantTrack(kScalar, {5.0f}));
  const BoundaryCase cases[] = {{1.999f, 10.0f}, {2.0f, 5.0f}, {3.999f, 5.0f}, {4.0f, 10.0f}, {kNaN, 10.0f}};
  for (const BoundaryCase& c : cases) {
    // A value left by an earlier evaluation must not survive.
    store.valueAt(kScalarSlot) = -99.0f;
    evaluateTimeline(timeline, store, c.t);
    EXPECT_EQ(store.valueAt(kScalarSlot), c.expected) << "t = " << c.t;
  }
}

struct BlendCase {
  int32_t blendMode;
  float expected;
};

std::ostream& operator<<(std::ostream& out, const BlendCase& c) {
  return out << "blend mode " << c.blendMode;
}

class BlendModes : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendModes, LaterClipCombinesWithEarlierResult) {
  Timeline timeline;
  ParameterStore store = makeStore();
  addClip(timeline, 0.0f, 10.0f).tracks.push_back(constantTrack(kScalar, {3.0f}));
  addClip(timeline, 0.0f, 10.0f, GetParam().blendMode).tracks.push_back(constantTrack(kScalar, {4.0f}));
  evaluateTimeline(timeline, store, 5.0f);
  EXPECT_EQ(store.valueAt(kScalarSlot), GetParam().expected);
}

// The earlier clip leaves 3 and the later one brings 4: set gives 4, add gives 3 + 4 = 7, multiply
// gives 3 * 4 = 12, and the unknown modes 3 and -1 leave the earlier 3.
INSTANTIATE_TEST_SUITE_P(Evaluation, BlendModes,
                         testing::Values(BlendCase{kBlendSet, 4.0f}, BlendCase{kBlendAdd, 7.0f},
                                         BlendCase{kBlendMultiply, 12.0f}, BlendCase{3, 3.0f},
                                         BlendCase{-1, 3.0f}));

TEST(EvaluateTimeline, TracksOfOneClipApplyInOrderOnEveryComponent) {
  Timeline timeline;
  ParameterStore store = makeStore();
  Clip& clip = addClip(timeline, 0.0f, 10.0f, kBlendAdd);
  clip.tracks.push_back(constantTrack(kVector, {1.0f, 10.0f, 100.0f}));
  clip.tracks.push_back(constantTrack(kVector, {0.5f, 0.5f, 0.5f}));
  // A track without keys contributes its parameter's defaults.
  clip.tracks.push_back(Track{kScalar, {}});
  // Vector defaults {1, 2, 3} plus {1, 10, 100} plus 0.5 on each component give 2.5, 12.5 and
  // 103.5; the keyless scalar track adds its default 10 to the stored 10, giving 20.
  evaluateTimeline(timeline, store, 1.0f);
  EXPECT_EQ(store.valueAt(kVectorSlot), 2.5f);
  EXPECT_EQ(store.valueAt(kVectorSlot + 1), 12.5f);
  EXPECT_EQ(store.valueAt(kVectorSlot + 2), 103.5f);
  EXPECT_EQ(store.valueAt(kScalarSlot), 20.0f);
}

TEST(EvaluateTimeline, ClipsSeeTimeRelativeToTheirStart) {
  Timeline timeline;
  ParameterStore store = makeStore();
  addClip(timeline, -2.0f, 10.0f)
      .tracks.push_back(Track{kScalar, {Keyframe{0.0f, 0, {0.0f}}, Keyframe{4.0f, 0, {8.0f}}}});
  // Local time is 1 - (-2) = 3, three quarters of the way from key 0 to key 4, so 0 to 8
  // interpolates to 6.
  evaluateTimeline(timeline, store, 1.0f);
  EXPECT_EQ(store.valueAt(kScalarSlot), 6.0f);
}

TEST(EvaluateTimeline, RemapOffKeepsShowTime) {
  Timeline timeline;
  ParameterStore store = makeStore();
  addClip(timeline, 0.0f, 10.0f).tracks.push_back(constantTrack(kScalar, {5.0f}));
  addClip(timeline, 20.0f, 30.0f);
  evaluateTimeline(timeline, store, 3.5f);
  EXPECT_EQ(timeline.timelineTime, 3.5f);
  EXPECT_EQ(store.valueAt(kTimeRemapSlot), -1.0f);
}

TEST(EvaluateTimeline, RemapMovesLaterClipsIntoTheRemappingClipsSpan) {
  Timeline timeline;
  ParameterStore store = makeStore();
  // Before the remapping clip: evaluated at the show time, 22.
  addClip(timeline, 21.0f, 23.0f).tracks.push_back(constantTrack(kVector, {7.0f, 8.0f, 9.0f}));
  // Sets the control to the middle of its span [20, 30), that is 25.
  addClip(timeline, 20.0f, 30.0f).tracks.push_back(constantTrack(kRemap, {0.5f}));
  // After it: evaluated at 25, so the first is inactive and the second
  // interpolates at local time 1.
  addClip(timeline, 21.0f, 23.0f).tracks.push_back(constantTrack(kVector, {0.0f, 0.0f, 0.0f}));
  addClip(timeline, 24.0f, 26.0f)
      .tracks.push_back(Track{kScalar, {Keyframe{0.0f, 0, {0.0f}}, Keyframe{2.0f, 0, {2.0f}}}});

  evaluateTimeline(timeline, store, 22.0f);
  // A control of 0.5 over the span [20, 30) gives 20 + 0.5 * 10 = 25; the vector keeps the first
  // clip's 7, 8, 9 because the zeroing clip at [21, 23) is inactive at 25, and the last clip at
  // local time 1 interpolates 0 to 2 into 1.
  EXPECT_EQ(store.valueAt(kTimeRemapSlot), 25.0f);
  EXPECT_EQ(timeline.timelineTime, 25.0f);
  EXPECT_EQ(store.valueAt(kVectorSlot), 7.0f);
  EXPECT_EQ(store.valueAt(kScalarSlot), 1.0f);

  // A later clip that drives the control again sets the time of the clips
  // after it directly: no second remap.
  addClip(timeline, 0.0f, 100.0f).tracks.push_back(constantTrack(kRemap, {27.0f}));
  addClip(timeline, 26.5f, 28.0f).tracks.push_back(constantTrack(kOther, {1.0f}));
  evaluateTimeline(timeline, store, 22.0f);
  // The control is stored as 27 itself, not scaled by the 0 to 100 span; the clip at [26.5, 28) is
  // then active at local time 0.5.
  EXPECT_EQ(store.valueAt(kTimeRemapSlot), 27.0f);
  EXPECT_EQ(timeline.timelineTime, 27.0f);
  EXPECT_EQ(store.valueAt(kOtherSlot), 1.0f);
}

TEST(FindActiveScene, LaterSceneWinsAndNaNSelectsNothing) {
  Timeline timeline;
  const ParameterStore store = makeStore();
  std::vector<std::string> log;
  RecordingScene& a = addScene(timeline, "A", -1.0f, 100.0f, log, store);
  RecordingScene& b = addScene(timeline, "B", 100.0f, 108.0f, log, store);
  addScene(timeline, "C", 50.0f, 60.0f, log, store);
  EXPECT_EQ(findActiveScene(timeline, 0.0f), &a);
  // At 55 both A and C cover the time, and C, added later, wins; at 60 C has ended, so A is back.
  EXPECT_EQ(findActiveScene(timeline, 55.0f), timeline.scenes[2]);
  EXPECT_EQ(findActiveScene(timeline, 60.0f), &a);
  EXPECT_EQ(findActiveScene(timeline, 100.0f), &b);
  EXPECT_EQ(findActiveScene(timeline, 108.0f), nullptr);
  EXPECT_EQ(findActiveScene(timeline, kNaN), nullptr);
  // Finding a scene calls none of its methods.
  EXPECT_TRUE(log.empty());
}

TEST(RunFrame, EntersOnEveryChangeAndDispatchesLocalAndShowTime) {
  Timeline timeline;
  ParameterStore store = makeStore();
  std::vector<std::string> log;
  addScene(timeline, "A", 0.0f, 10.0f, log, store).tracks.push_back(constantTrack(kScalar, {5.0f}));
  addScene(timeline, "B", 5.0f, 8.0f, log, store);

  std::vector<std::string> expected;
  const auto frame = [&](float t) {
    timeline.showTime = t;
    runFrame(timeline, store);
  };
  frame(1.0f);
  frame(2.5f);
  // Each entry gives local then show time; A starts at 0, so they match, and A enters only on the
  // first frame.
  expected = {"A enter",      "A update 1 1",     "A sees 5",
              "A render 1 1", "A postRender 1 1", "A update 2.5 2.5",
              "A sees 5",     "A render 2.5 2.5", "A postRender 2.5 2.5"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(timeline.activeScene, timeline.scenes[0]);

  log.clear();
  frame(6.0f);   // B overrides A
  frame(12.0f);  // none
  frame(3.0f);   // A again after a gap
  frame(9.0f);   // A stays
  // B starts at 5, so at 6 it sees local time 1; it still sees 5 because A's clip, covering 6, is
  // evaluated though B is the active scene. The frame at 12 logs nothing, and A enters again at 3
  // because the active scene changed from none.
  expected = {"B enter",      "B update 1 6", "B sees 5",     "B render 1 6",    "B postRender 1 6",
              "A enter",      "A update 3 3", "A sees 5",     "A render 3 3",    "A postRender 3 3",
              "A update 9 9", "A sees 5",     "A render 9 9", "A postRender 9 9"};
  EXPECT_EQ(log, expected);
}

TEST(RunFrame, TimeRemapChangesNeitherSceneNorLocalTime) {
  Timeline timeline;
  ParameterStore store = makeStore();
  std::vector<std::string> log;
  addScene(timeline, "A", 0.0f, 10.0f, log, store).tracks.push_back(constantTrack(kRemap, {0.2f}));
  addScene(timeline, "B", 100.0f, 110.0f, log, store);
  addClip(timeline, 0.0f, 200.0f).tracks.push_back(constantTrack(kScalar, {4.0f}));
  timeline.showTime = 4.0f;
  runFrame(timeline, store);
  // 0.2 of A's span [0, 10) is 2, yet A stays active with local and show time 4, and the clip on
  // [0, 200) still applies.
  EXPECT_EQ(timeline.timelineTime, 2.0f);
  const std::vector<std::string> expected = {"A enter", "A update 4 4", "A sees 4", "A render 4 4",
                                             "A postRender 4 4"};
  EXPECT_EQ(log, expected);
}

TEST(RunFrame, PastTheLastSceneDrawsNothingButEvaluates) {
  Timeline timeline;
  ParameterStore store = makeStore();
  std::vector<std::string> log;
  addScene(timeline, "A", -1.0f, 100.0f, log, store);
  addClip(timeline, 0.0f, 200.0f).tracks.push_back(constantTrack(kScalar, {4.0f}));
  timeline.showTime = 50.0f;
  // This first frame makes A active, so the loop checks that leaving it clears activeScene.
  runFrame(timeline, store);
  log.clear();

  for (float t : {100.0f, 150.0f, kNaN}) {
    timeline.showTime = t;
    runFrame(timeline, store);
    EXPECT_EQ(timeline.activeScene, nullptr) << t;
    // The clip on [0, 200) still sets 4 after the last scene ends, while NaN finds no clip and
    // leaves the default 10.
    EXPECT_EQ(store.valueAt(kScalarSlot), std::isnan(t) ? 10.0f : 4.0f) << t;
  }
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace timeline

namespace timeline {
namespace {

// A slow frame can step over the end marker's whole span; the show has ended
// all the same once its start is reached.
TEST(PastEndMarker, HoldsFromTheMarkersStartOn) {
  Timeline show;
  auto main = std::make_unique<Scene>();
  main->start = -1.0f;
  main->end = 100.0f;
  auto marker = std::make_unique<EndMarkerScene>();
  marker->start = 100.0f;
  marker->end = 108.0f;
  // Raw pointers are taken before ownership moves into clips; moving the unique_ptr leaves the
  // scenes where they are.
  show.scenes = {main.get(), marker.get()};
  show.clips.push_back(std::move(main));
  show.clips.push_back(std::move(marker));
  const struct {
    float t;
    bool ended;
  } cases[] = {{0.0f, false},   {99.99f, false}, {100.0f, true},
               {107.0f, true},  {110.0f, true},  {std::numeric_limits<float>::quiet_NaN(), false}};
  // 110 lies beyond the marker's end yet still counts as ended; NaN does not.
  for (const auto& c : cases) EXPECT_EQ(pastEndMarker(show, c.t), c.ended) << c.t;

  Timeline withoutMarker;
  // A timeline with no marker never counts as ended.
  EXPECT_FALSE(pastEndMarker(withoutMarker, 1000.0f));
}

}  // namespace
}  // namespace timeline
