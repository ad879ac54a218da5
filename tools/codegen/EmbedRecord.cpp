// Build step: compiles the record source, checks its parameter layout against
// the uniform binding table and its shape against the show's, and writes a C++ file that embeds the record bytes
// and the parameter names.
//
//   show-record-embed SOURCE BINDINGS OUT.cpp
#include <cstdio>
#include <sstream>
#include <string>

#include "timeline/RecordSource.h"
#include "tools/codegen/GeneratorIo.h"

namespace {

int fail(const std::string& message) { return codegen::fail("show-record-embed", message); }

std::string generate(const timeline::CompiledRecord& record, const char* sourcePath) {
  std::ostringstream out;
  out << "// Generated from " << sourcePath << " by show-record-embed; do not edit.\n"
      << "#include \"timeline/EmbeddedRecord.h\"\n\n"
      << "namespace timeline {\n\nnamespace {\n\n"
      << "alignas(4) constexpr std::uint8_t kRecord[" << record.bytes.size() << "] = {";
  for (std::size_t i = 0; i < record.bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(record.bytes[i]) << ",";
  }
  out << "\n};\n\n";
  if (!record.parameterNames.empty()) {
    out << "constexpr std::string_view kNames[" << record.parameterNames.size() << "] = {\n";
    for (const std::string& name : record.parameterNames) out << "    \"" << name << "\",\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
      << "std::span<const std::uint8_t> embeddedRecord() { return kRecord; }\n\n"
      << "std::span<const std::string_view> embeddedParameterNames() { return "
      << (record.parameterNames.empty() ? "{}" : "kNames") << "; }\n\n"
      << "}  // namespace timeline\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: show-record-embed SOURCE BINDINGS OUT.cpp\n");
    return 2;
  }
  std::string source, bindings;
  if (!codegen::readFile(argv[1], source)) return fail(std::string("cannot read ") + argv[1]);
  if (!codegen::readFile(argv[2], bindings)) return fail(std::string("cannot read ") + argv[2]);
  const timeline::SourceResult result = timeline::compileRecordSource(source, argv[1]);
  if (!result.error.empty()) return fail(result.error);
  std::string fault = timeline::checkUniformBindings(result.record, bindings, argv[2]);
  if (!fault.empty()) return fail(fault);
  fault = timeline::checkRecordShape(result.record, timeline::kShowRecordShape, argv[1]);
  if (!fault.empty()) return fail(fault);
  if (!codegen::writeFile(argv[3], generate(result.record, argv[1]))) {
    return fail(std::string("cannot write ") + argv[3]);
  }
  return 0;
}
