/*
 * Checks the record compiled into the program against facts written here as plain numbers:
 * parameter layout, scenes, measured shape and parameter names. It also checks the uniform binding
 * table read from SHOW_UNIFORM_BINDINGS_PATH. Before each fixture test, the embedded record is
 * loaded through the show's scene factories into a fresh Timeline and ParameterStore.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/timeline/RecordTestSupport.h"
#include "timeline/EmbeddedRecord.h"
#include "timeline/Record.h"
#include "timeline/RecordShape.h"

namespace timeline {
namespace {

struct BindingRow {
  int line;
  int program, location, slot, components;
};

// Text after '#' is dropped, and any line that does not yield four integers is skipped, so blank
// and comment-only lines give no row. Lines count from 1 for the trace message. If the file cannot
// be opened, the list is empty and the row-count assertion fails.
std::vector<BindingRow> readBindingTable() {
  std::ifstream in(SHOW_UNIFORM_BINDINGS_PATH);
  std::vector<BindingRow> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    text = text.substr(0, text.find('#'));
    std::istringstream fields(text);
    BindingRow row{line, 0, 0, 0, 0};
    if (fields >> row.program >> row.location >> row.slot >> row.components) rows.push_back(row);
  }
  return rows;
}

class EmbeddedRecord : public testing::Test {
 protected:
  void SetUp() override {
    timeline_ = test::timelineWithShowFactories();
    loadTimeline(embeddedRecord(), timeline_, store_);
  }

  Timeline timeline_;
  ParameterStore store_;
};

TEST_F(EmbeddedRecord, EveryBindingRowStartsAParameterWideEnough) {
  std::map<int32_t, int32_t> parameterAtBase;
  // Maps each parameter's first slot to its index, so a row's slot can be looked up as the start
  // of a parameter.
  for (int32_t p = 0; p < store_.parameterCount(); ++p) parameterAtBase[store_.parameterInfo(p).base] = p;

  const std::vector<BindingRow> rows = readBindingTable();
  ASSERT_EQ(rows.size(), 332u);
  for (const BindingRow& row : rows) {
    SCOPED_TRACE("uniform_bindings.txt line " + std::to_string(row.line));
    const auto found = parameterAtBase.find(row.slot);
    ASSERT_NE(found, parameterAtBase.end()) << "slot " << row.slot << " starts no parameter";
    // A row may read fewer components than its parameter holds but never more, and it must end
    // inside the slot range.
    EXPECT_GE(store_.parameterInfo(found->second).componentCount, row.components);
    EXPECT_LE(row.slot + row.components, store_.slotCount());
  }
}

TEST_F(EmbeddedRecord, HasTheShowsParameterLayout) {
  EXPECT_EQ(store_.parameterCount(), 201);
  EXPECT_EQ(store_.slotCount(), 391);
  std::map<int32_t, int> histogram;
  // The histogram sums to 201 parameters and to 131 + 10 + 165 + 24 + 13 + 48 = 391 slots,
  // agreeing with the two counts above.
  for (int32_t p = 0; p < store_.parameterCount(); ++p) ++histogram[store_.parameterInfo(p).componentCount];
  EXPECT_EQ(histogram, (std::map<int32_t, int>{{1, 131}, {2, 5}, {3, 55}, {4, 6}, {13, 1}, {16, 3}}));

  // Parameters read by fixed slot outside the shaders.
  struct Fixed {
    int32_t parameter, base;
    std::vector<float> defaults;
  };
  // Parameter 4's base 10 is 1 + 3 + 3 + 3, the widths of parameters 0 to 3.
  const Fixed fixed[] = {
      {0, 0, {-1.0f}},           {1, 1, {1.0f, 1.0f, 1.0f}}, {2, 4, {0.0f, 0.0f, -1.0f}},
      {3, 7, {0.0f, 1.0f, 0.0f}}, {4, 10, {60.0f}},           {159, 275, {0.0f}},
      {160, 276, {0.0f}},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE("parameter " + std::to_string(f.parameter));
    EXPECT_EQ(store_.parameterInfo(f.parameter).base, f.base);
    EXPECT_EQ(store_.parameterInfo(f.parameter).defaults, f.defaults);
  }

  // The time remap stays off: no track drives parameter 0.
  for (const auto& clip : timeline_.clips) {
    for (const Track& track : clip->tracks) EXPECT_NE(track.parameter, 0);
  }
}

TEST_F(EmbeddedRecord, HasTheMainSceneThenTheEndMarker) {
  ASSERT_EQ(timeline_.scenes.size(), 2u);
  ASSERT_GE(timeline_.clips.size(), 2u);
  // dynamic_cast gives null unless scene 0 was built as the tagged main scene.
  const auto* main = dynamic_cast<const test::TaggedScene*>(timeline_.scenes[0]);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->start, -1.0f);
  EXPECT_EQ(main->end, 100.0f);
  ASSERT_EQ(main->settings.size(), 3u);
  // Settings keep their record order as key and value pairs.
  const std::pair<int32_t, int32_t> settings[] = {{4, 0}, {1, 0}, {3, 32}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(main->settings[i].key, settings[i].first);
    EXPECT_EQ(main->settings[i].value, settings[i].second);
  }

  const auto* end = dynamic_cast<const EndMarkerScene*>(timeline_.scenes[1]);
  ASSERT_NE(end, nullptr);
  // The end marker starts at 100, where the main scene ends.
  EXPECT_EQ(end->start, 100.0f);
  EXPECT_EQ(end->end, 108.0f);
  EXPECT_TRUE(end->settings.empty());
}

// The shape is stated here in plain numbers, apart from kShowRecordShape, so
// that a change of the record and of the build's expectation together still
// shows up.
TEST(EmbeddedRecordShape, HoldsTheShowsCountsAndKinds) {
  RecordContent content;
  // decodeRecord returns an empty string on success and a description of the fault otherwise.
  ASSERT_EQ(decodeRecord(embeddedRecord(), kShowFactoryCount, content), "");
  const RecordShape shape = measureShape(content);
  EXPECT_EQ(shape.plainClips, 27u);
  EXPECT_EQ(shape.tracks, 249u);
  EXPECT_EQ(shape.keys, 630u);
  EXPECT_EQ(shape.keyValues, 1085u);
  EXPECT_EQ(shape.blendModes, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(shape.interpolations, (std::vector<std::uint16_t>{1, 4}));
  EXPECT_EQ(shape.hermiteClips, 7u);
  EXPECT_EQ(shape.hermiteKeys, 165u);
  EXPECT_EQ(shape.lowestFlags, 0);
  EXPECT_EQ(shape.highestFlags, 3);
  EXPECT_EQ(shape.remapTracks, 0u);
  EXPECT_EQ(shape.wordStreamEnd, 1928u);
  // The float stream ends at 12752, the size of the whole record, so no bytes follow it.
  EXPECT_EQ(shape.floatStreamEnd, 12752u);
  EXPECT_EQ(shape, kShowRecordShape);
  EXPECT_EQ(embeddedRecord().size(), 12752u);
}

TEST_F(EmbeddedRecord, NamesEveryParameterOnce) {
  const auto names = embeddedParameterNames();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(store_.parameterCount()));
  // The set has as many entries as the list only if no name repeats.
  const std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
}

}  // namespace
}  // namespace timeline
