/*
 * Compiles a record source text into a binary record file; a source error is printed as the
 * compiler gives it and yields status 1.
 */
#include <cstdio>
#include <string>

#include "timeline/RecordSource.h"
#include "tools/record/Commands.h"
#include "tools/record/Files.h"

namespace record {

int runCompile(int argc, char** argv) {
  // Exactly SOURCE and OUT are required; any other count is a usage error with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: show-record compile SOURCE OUT\n");
    return 2;
  }
  std::string text;
  if (!readTextFile(argv[0], text)) return 1;
  const timeline::SourceResult result = timeline::compileRecordSource(text, argv[0]);
  if (!result.error.empty()) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  return writeBinaryFile(argv[1], result.record.bytes) ? 0 : 1;
}

}  // namespace record
