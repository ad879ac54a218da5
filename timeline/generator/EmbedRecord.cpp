// Build step: compiles the record source, checks its parameter layout against
// the uniform binding table and writes a C++ file that embeds the record bytes
// and the parameter names.
//
//   show-record-embed SOURCE BINDINGS OUT.cpp
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "timeline/RecordSource.h"

namespace {

bool readFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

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
  if (!readFile(argv[1], source)) {
    std::fprintf(stderr, "%s: cannot read the file\n", argv[1]);
    return 1;
  }
  if (!readFile(argv[2], bindings)) {
    std::fprintf(stderr, "%s: cannot read the file\n", argv[2]);
    return 1;
  }
  const timeline::SourceResult result = timeline::compileRecordSource(source, argv[1]);
  if (!result.error.empty()) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  const std::string fault = timeline::checkUniformBindings(result.record, bindings, argv[2]);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return 1;
  }
  const std::string text = generate(result.record, argv[1]);
  std::ofstream out(argv[3], std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "%s: cannot write the file\n", argv[3]);
    return 1;
  }
  return 0;
}
