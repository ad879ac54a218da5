// libFuzzer target for the binary timeline record: the check must either
// reject a record or let the loader build it without reading out of bounds,
// and the encoder must write back exactly the streams the decoder read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "timeline/Record.h"
#include "timeline/RecordFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> record(data, size);
  timeline::RecordContent content;
  if (!timeline::decodeRecord(record, 2, content).empty()) return 0;

  const std::vector<std::uint8_t> again = timeline::encodeRecord(content);
  if (again.size() != content.floatStreamEnd) __builtin_trap();
  for (std::size_t i = 0; i < content.wordStreamEnd; ++i) {
    if (again[i] != data[i]) __builtin_trap();
  }
  for (std::size_t i = timeline::kFloatStreamOffset; i < content.floatStreamEnd; ++i) {
    if (again[i] != data[i]) __builtin_trap();
  }

  timeline::Timeline timeline;
  for (int f = 0; f < 2; ++f) {
    timeline::registerSceneFactory(timeline, [] { return std::make_unique<timeline::Scene>(); });
  }
  timeline::ParameterStore store;
  timeline::loadTimeline(record, timeline, store);
  for (const auto& clip : timeline.clips) {
    for (const timeline::Track& track : clip->tracks) {
      const auto& info = store.parameterInfo(track.parameter);
      for (const timeline::Keyframe& key : track.keys) {
        if (key.values.size() != static_cast<std::size_t>(info.componentCount)) __builtin_trap();
        if (key.flags < 0 || key.flags > 0xff) __builtin_trap();
      }
    }
  }
  return 0;
}
