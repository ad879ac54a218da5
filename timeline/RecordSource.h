// The readable source of a timeline record (syntax in tools/record/README.md):
// its compiler to the binary record, the check of a source's parameter layout
// against the uniform binding table, and the listing of a record as source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/RecordFormat.h"
#include "timeline/RecordShape.h"

namespace timeline {

struct CompiledRecord {
  RecordContent content;
  std::vector<std::string> parameterNames;
  std::vector<int> parameterLines;  // source line of each parameter
  std::vector<int> clipLines;       // of each scene and clip statement
  std::vector<int> trackLines;      // of each track, clips in order
  std::vector<int> keyLines;        // of each key, tracks in order
  std::vector<std::uint8_t> bytes;
};

struct SourceResult {
  std::string error;  // "file:line: rule broken", empty on success
  CompiledRecord record;
};

// Compiles a record source; `fileName` only prefixes error messages.
SourceResult compileRecordSource(std::string_view text, std::string_view fileName);

// Checks the rows of a uniform binding table ("program location slot
// components" per line, '#' comments) against a compiled parameter layout:
// every row's slot must be the base of a parameter with at least the row's
// component count. Returns "file:line: rule broken" for the first bad row.
std::string checkUniformBindings(const CompiledRecord& record, std::string_view bindingsText,
                                 std::string_view bindingsFile);

// Holds a compiled record to `expected`. A clip, track or key that breaks a
// rule of the shape (a blend mode or interpolation kind it does not list,
// Hermite flags outside its range, a track driving parameter 0 where it has
// none) is reported at its own line; counts and stream ends that differ are
// reported together at the first plain clip. Returns "file:line: rule broken"
// or an empty string.
std::string checkRecordShape(const CompiledRecord& record, const RecordShape& expected,
                             std::string_view fileName);

// Writes a decoded record as source text that compiles back to the same
// record, headed by a summary of its shape and of how it differs from the
// show's (kShowRecordShape). Parameters take their names from `names` when it holds one per
// parameter, else p<index>.
std::string formatRecordSource(const RecordContent& content, std::span<const std::string_view> names);

}  // namespace timeline
