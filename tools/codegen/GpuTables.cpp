#include "tools/codegen/GpuTables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>
#include <sstream>

#include "tools/codegen/GeneratorIo.h"

namespace gpu::embed {

namespace {

using codegen::TableLine;
using codegen::tableLines;

bool parseInt(const std::string& text, long long& value, int base = 10) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (base == 16) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    begin += 2;
  }
  const auto result = std::from_chars(begin, end, value, base);
  return result.ec == std::errc() && result.ptr == end;
}

std::string at(const std::string& fileName, int line) { return fileName + ":" + std::to_string(line) + ": "; }

}  // namespace

bool isIdentifier(const std::string& name) {
  // The keywords a short lowerCamel name could be; the names become C++
  // identifiers in generated headers.
  static const std::set<std::string> kKeywords = {
      "alignas",  "alignof",   "and",      "asm",      "auto",     "bool",     "break",    "case",
      "catch",    "char",      "class",    "const",    "continue", "default",  "delete",   "do",
      "double",   "else",      "enum",     "explicit", "export",   "extern",   "false",    "float",
      "for",      "friend",    "goto",     "if",       "inline",   "int",      "long",     "mutable",
      "namespace", "new",      "not",      "operator", "or",       "private",  "protected", "public",
      "register", "return",    "short",    "signed",   "sizeof",   "static",   "struct",   "switch",
      "template", "this",      "throw",    "true",     "try",      "typedef",  "typeid",   "typename",
      "union",    "unsigned",  "using",    "virtual",  "void",     "volatile", "while",    "xor"};
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return kKeywords.count(name) == 0;
}

ProgramTableText parseProgramTable(const std::string& fileName, const std::string& content,
                                   const StageTableSizes& sizes) {
  static constexpr std::array<const char*, 6> kStages = {"vertex",   "tess-control", "tess-evaluation",
                                                         "geometry", "fragment",     "compute"};
  const std::array<uint32_t, 6> tableSizes = {sizes.vertex,   sizes.tessControl, sizes.tessEvaluation,
                                              sizes.geometry, sizes.fragment,    sizes.compute};
  ProgramTableText table;
  for (const TableLine& line : tableLines(content)) {
    const std::string where = at(fileName, line.number);
    if (line.fields.size() != 9) {
      table.error = where + "expected program, name, mask and six source indices";
      return table;
    }
    long long program = 0;
    if (!parseInt(line.fields[0], program) || program != static_cast<long long>(table.records.size())) {
      table.error = where + "expected program " + std::to_string(table.records.size()) + ", found '" +
                    line.fields[0] + "'";
      return table;
    }
    const std::string& name = line.fields[1];
    if (!isIdentifier(name)) {
      table.error = where + "program name '" + name + "' is not an identifier";
      return table;
    }
    if (std::find(table.names.begin(), table.names.end(), name) != table.names.end()) {
      table.error = where + "program name '" + name + "' is already taken";
      return table;
    }
    long long mask = 0;
    if (!parseInt(line.fields[2], mask, 16) || mask <= 0 || mask > 0x3f) {
      table.error = where + "stage mask '" + line.fields[2] + "' is not a hexadecimal mask of bits 0x01 to 0x20";
      return table;
    }
    std::array<uint32_t, 6> indices{};
    for (size_t stage = 0; stage < kStages.size(); ++stage) {
      const std::string& field = line.fields[3 + stage];
      const bool present = (mask >> stage) & 1;
      if (!present) {
        if (field != "-") {
          table.error = where + std::string(kStages[stage]) + " index given for a stage outside the mask";
          return table;
        }
        continue;
      }
      long long index = 0;
      if (!parseInt(field, index) || index < 0) {
        table.error = where + "the mask has the " + kStages[stage] + " stage but its index is '" + field + "'";
        return table;
      }
      if (index >= tableSizes[stage]) {
        table.error = where + std::string(kStages[stage]) + " index " + field + " is beyond the " +
                      std::to_string(tableSizes[stage]) + " entries of its stage source table";
        return table;
      }
      indices[stage] = static_cast<uint32_t>(index);
    }
    table.records.push_back({static_cast<uint32_t>(mask), indices[0], indices[1], indices[2], indices[3],
                             indices[4], indices[5]});
    table.names.push_back(name);
  }
  return table;
}

std::string checkShowProgramTable(const std::vector<ProgramRecord>& records) {
  if (records.size() != kProgramCount) {
    return "the table has " + std::to_string(records.size()) + " programs, the show has " +
           std::to_string(kProgramCount);
  }
  for (uint32_t p = 0; p < records.size(); ++p) {
    const ProgramRecord& r = records[p];
    const std::string which = "program " + std::to_string(p) + ": ";
    const bool withGeometry = p == 0 || p == 30;
    const uint32_t mask = withGeometry ? 0x19u : 0x11u;
    if (r.stageMask != mask) return which + "stage mask must be " + (withGeometry ? "0x19" : "0x11");
    if (r.vertex != p || r.fragment != p) return which + "vertex and fragment indices must equal the program";
    if (withGeometry && r.geometry != (p == 0 ? 0u : 1u)) {
      return which + "geometry index must be " + (p == 0 ? "0" : "1");
    }
  }
  return {};
}

BindingTableText parseBindingTable(const std::string& fileName, const std::string& content, int programCount) {
  BindingTableText table;
  table.firstRow.assign(static_cast<size_t>(programCount), 0);
  table.rowCount.assign(static_cast<size_t>(programCount), 0);
  long long lastProgram = 0;
  for (const TableLine& line : tableLines(content)) {
    const std::string where = at(fileName, line.number);
    std::array<long long, 4> v{};
    bool ok = line.fields.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = parseInt(line.fields[i], v[i]);
    if (!ok) {
      table.error = where + "expected four integers: program, location, slot, components";
      return table;
    }
    const auto [program, location, slot, components] = v;
    if (program < 0 || program >= programCount) {
      table.error = where + "program " + std::to_string(program) + " is not a program index";
      return table;
    }
    if (program < lastProgram) {
      table.error = where + "rows of program " + std::to_string(program) + " follow rows of program " +
                    std::to_string(lastProgram) + "; rows must be grouped in program order";
      return table;
    }
    if (location < 0 || location > INT32_MAX || slot < 0 || slot > INT32_MAX) {
      table.error = where + "location and slot must be non-negative 32-bit values";
      return table;
    }
    if (components < 1 || components > 4) {
      table.error = where + "component count " + std::to_string(components) + " is not 1 to 4";
      return table;
    }
    lastProgram = program;
    table.rows.push_back(
        {static_cast<int32_t>(location), static_cast<int32_t>(slot), static_cast<int32_t>(components)});
    ++table.rowCount[static_cast<size_t>(program)];
  }
  uint32_t first = 0;
  for (size_t p = 0; p < table.firstRow.size(); ++p) {
    table.firstRow[p] = first;
    first += table.rowCount[p];
  }
  return table;
}

std::string checkShowBindingTable(const BindingTableText& table) {
  constexpr size_t kRows = 332;
  if (table.rows.size() != kRows) {
    return "the binding table has " + std::to_string(table.rows.size()) + " rows, the show has " +
           std::to_string(kRows);
  }
  return {};
}

std::string emitCpp(const std::vector<ProgramRecord>& records, const BindingTableText& bindings) {
  std::ostringstream out;
  out << "// Generated by show-embed-gpu-tables from data/shader_programs.txt and\n"
      << "// data/uniform_bindings.txt; do not edit.\n"
      << "#include <array>\n\n#include \"gpu/ProgramTable.h\"\n\nnamespace gpu {\n\nnamespace {\n\n"
      << "constexpr std::array<ProgramRecord, " << records.size() << "> kPrograms = {{\n";
  for (const ProgramRecord& r : records) {
    out << "    {0x" << std::hex << r.stageMask << std::dec << ", " << r.vertex << ", " << r.tessControl << ", "
        << r.tessEvaluation << ", " << r.geometry << ", " << r.fragment << ", " << r.compute << "},\n";
  }
  out << "}};\n\nconstexpr std::array<UniformBinding, " << bindings.rows.size() << "> kRows = {{\n";
  for (const UniformBinding& b : bindings.rows) {
    out << "    {" << b.location << ", " << b.slot << ", " << b.components << "},\n";
  }
  auto list = [&](const char* name, const std::vector<uint32_t>& values) {
    out << "}};\n\nconstexpr std::array<uint32_t, " << values.size() << "> " << name << " = {{";
    for (size_t i = 0; i < values.size(); ++i) out << (i % 12 == 0 ? "\n    " : " ") << values[i] << ",";
    out << "\n";
  };
  list("kFirstRow", bindings.firstRow);
  list("kRowCount", bindings.rowCount);
  out << "}};\n\n}  // namespace\n\n"
      << "std::span<const ProgramRecord> showProgramTable() { return kPrograms; }\n\n"
      << "UniformBindingTable showUniformBindings() { return {kRows, kFirstRow, kRowCount}; }\n\n"
      << "}  // namespace gpu\n";
  return out.str();
}

std::string emitProgramNamesHeader(const std::vector<std::string>& names) {
  std::ostringstream out;
  out << "// Generated by show-embed-gpu-tables from data/shader_programs.txt; do not edit.\n"
      << "// The show's programs by name: each name's value is the program's index in\n"
      << "// the table, which the binding table and the record use.\n"
      << "#pragma once\n\n#include <array>\n\nnamespace gpu {\n\nnamespace program {\n";
  for (size_t i = 0; i < names.size(); ++i) out << "inline constexpr int " << names[i] << " = " << i << ";\n";
  out << "}  // namespace program\n\ninline constexpr std::array<const char*, " << names.size()
      << "> kProgramNames = {\n";
  for (const std::string& name : names) out << "    \"" << name << "\",\n";
  out << "};\n\n}  // namespace gpu\n";
  return out.str();
}

}  // namespace gpu::embed
