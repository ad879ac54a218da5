/*
 * Decodes a binary record, either the embedded one or a given file, and prints it back as record
 * source text on standard output. Bad usage gives status 2, and a read or decode failure gives
 * status 1 with the origin named.
 */
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/EmbeddedRecord.h"
#include "timeline/RecordFormat.h"
#include "timeline/RecordSource.h"
#include "timeline/Timeline.h"
#include "tools/record/Commands.h"
#include "tools/record/Files.h"

namespace record {

int runDump(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: show-record dump [FILE]\n");
    return 2;
  }
  std::vector<std::uint8_t> fileBytes;
  std::span<const std::uint8_t> bytes = timeline::embeddedRecord();
  const char* origin = "embedded record";
  if (argc == 1) {
    if (!readBinaryFile(argv[0], fileBytes)) return 1;
    origin = argv[0];
    bytes = fileBytes;
  }
  // Names live only in the source; a file gets them when it is the embedded record.
  std::span<const std::string_view> names;
  const std::span<const std::uint8_t> embedded = timeline::embeddedRecord();
  // Only a file that is byte-for-byte equal to the embedded record gets parameter names; any other
  // record is formatted with an empty name list.
  if (std::ranges::equal(bytes, embedded)) names = timeline::embeddedParameterNames();

  timeline::RecordContent content;
  // A non-empty fault string means decoding failed, and the source text is never produced.
  const std::string fault = timeline::decodeRecord(bytes, timeline::kShowFactoryCount, content);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: %s\n", origin, fault.c_str());
    return 1;
  }
  const std::string text = timeline::formatRecordSource(content, names);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace record
