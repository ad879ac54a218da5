// Build step: compiles the record source, checks its parameter layout against
// the uniform binding table and its shape against the show's, and writes a C++ file that embeds the record bytes
// and the parameter names, and a header that names each parameter's first value slot, so that code reading
// the store follows the source when parameters move.
//
//   show-record-embed SOURCE BINDINGS OUT.cpp SLOTS.h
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

// "cameraPosition" -> "kCameraPosition".
std::string constantName(const std::string& parameter) {
  std::string name = "k" + parameter;
  if (name.size() > 1 && name[1] >= 'a' && name[1] <= 'z') name[1] = static_cast<char>(name[1] - 'a' + 'A');
  return name;
}

std::string generateSlots(const timeline::CompiledRecord& record, const char* sourcePath) {
  std::ostringstream out;
  out << "// Generated from " << sourcePath << " by show-record-embed; do not edit.\n"
      << "// The first value slot of each parameter of the show's record, named after the\n"
      << "// parameter; a parameter of n components fills n slots from there.\n"
      << "#pragma once\n\n"
      << "#include <cstdint>\n\n"
      << "namespace timeline::slots {\n\n";
  std::int32_t base = 0;
  for (std::size_t p = 0; p < record.parameterNames.size(); ++p) {
    const unsigned components = record.content.componentCounts[p];
    out << "inline constexpr std::int32_t " << constantName(record.parameterNames[p]) << " = " << base << ";";
    if (components > 1) out << "  // " << components << " components";
    out << "\n";
    base += static_cast<std::int32_t>(components);
  }
  out << "\n}  // namespace timeline::slots\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: show-record-embed SOURCE BINDINGS OUT.cpp SLOTS.h\n");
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
  if (!codegen::writeFile(argv[4], generateSlots(result.record, argv[1]))) {
    return fail(std::string("cannot write ") + argv[4]);
  }
  return 0;
}
