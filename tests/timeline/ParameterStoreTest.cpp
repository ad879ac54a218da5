/*
 * Checks the parameter store's slot layout and its two value lists on a store filled by loading a
 * built record. The fixture declares parameters of 1, 16, 3, 13 and 2 components and builds the
 * flat list of every default it expects. The tests then check that bases are running sums, that
 * loading leaves both lists at the defaults, and that storePrevious and resetToDefaults each
 * change only their own list.
 */
#include "timeline/ParameterStore.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/timeline/RecordTestSupport.h"
#include "timeline/Record.h"

namespace timeline {
namespace {

// Loaded from a record so that the bases come from the loader's order of
// addParameter calls, as in the show.
class LoadedStore : public testing::Test {
 protected:
  void SetUp() override {
    test::RecordBuilder record;
    // One scene and one clip spanning 0 to 1 are enough for the loader to accept the record; only
    // the parameters matter here.
    record.scenes = {{1, {}}};
    record.clips = {test::clip(0.0f, 1.0f)};
    std::vector<float> matrix(16);
    // The entries 0.5, 1.5, ..., 15.5 all differ, so a shifted or reordered copy of the 16 slots
    // would not compare equal.
    for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(i) + 0.5f;
    record.parameters = {{-1.0f}, matrix, {7.0f, 8.0f, 9.0f}, std::vector<float>(13, 2.0f), {3.0f, 4.0f}};
    timeline_ = test::timelineWithShowFactories();
    loadTimeline(record.bytes(), timeline_, store_);
    // The expected list joins every parameter's defaults in declaration order: 1 + 16 + 3 + 13 + 2
    // = 35 floats, one per slot.
    defaults_ = {-1.0f};
    defaults_.insert(defaults_.end(), matrix.begin(), matrix.end());
    defaults_.insert(defaults_.end(), {7.0f, 8.0f, 9.0f});
    defaults_.insert(defaults_.end(), 13, 2.0f);
    defaults_.insert(defaults_.end(), {3.0f, 4.0f});
  }

  // Copies slotCount floats from the raw pointer so that whole lists can be compared with
  // EXPECT_EQ.
  std::vector<float> values() const { return {store_.values(), store_.values() + store_.slotCount()}; }
  std::vector<float> previousValues() const {
    return {store_.previousValues(), store_.previousValues() + store_.slotCount()};
  }

  Timeline timeline_;
  ParameterStore store_;
  std::vector<float> defaults_;  // every slot's default, in slot order
};

TEST_F(LoadedStore, BasesAreRunningSumsOfComponentCounts) {
  ASSERT_EQ(store_.parameterCount(), 5);
  const std::vector<int32_t> counts = {1, 16, 3, 13, 2};
  // The expected bases run 0, 1, 17, 20, 33, ending at 35 slots.
  int32_t base = 0;
  for (int32_t p = 0; p < store_.parameterCount(); ++p) {
    EXPECT_EQ(store_.parameterInfo(p).componentCount, counts[p]) << p;
    EXPECT_EQ(store_.parameterInfo(p).base, base) << p;
    EXPECT_EQ(store_.parameterInfo(p).defaults.size(), static_cast<std::size_t>(counts[p])) << p;
    base += counts[p];
  }
  EXPECT_EQ(store_.slotCount(), base);
  // The parameter after the 16-component one starts 16 slots later.
  EXPECT_EQ(store_.parameterInfo(2).base - store_.parameterInfo(1).base, 16);
}

TEST_F(LoadedStore, ValuesAndPreviousValuesHoldTheDefaultsAfterLoading) {
  EXPECT_EQ(values(), defaults_);
  EXPECT_EQ(previousValues(), defaults_);
}

TEST_F(LoadedStore, ResetAndStorePreviousKeepTheirOwnList) {
  // Each slot gets its own value, 100 + slot, so a write that landed in the wrong slot or list
  // would show.
  for (int32_t slot = 0; slot < store_.slotCount(); ++slot) store_.valueAt(slot) = 100.0f + static_cast<float>(slot);
  const std::vector<float> written = values();
  EXPECT_EQ(previousValues(), defaults_);  // writes reach only the values

  // storePrevious copies the current values into the previous list.
  store_.storePrevious();
  EXPECT_EQ(previousValues(), written);

  store_.resetToDefaults();
  EXPECT_EQ(values(), defaults_);
  EXPECT_EQ(previousValues(), written);  // reset leaves the previous frame alone
}

}  // namespace
}  // namespace timeline
