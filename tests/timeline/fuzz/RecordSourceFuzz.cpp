// libFuzzer target for the record source compiler: any text either fails
// with a "NAME:LINE: rule" message or compiles to a record the loader accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "timeline/Record.h"
#include "timeline/RecordSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const timeline::SourceResult result = timeline::compileRecordSource(text, "f");
  if (!result.error.empty()) {
    if (result.error.rfind("f:", 0) != 0 || result.error.find("not sound") != std::string::npos) __builtin_trap();
    return 0;
  }
  if (!timeline::validateRecord(result.record.bytes, 2).empty()) __builtin_trap();
  return 0;
}
