#include "tools/codegen/ShaderEmbedding.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "shaders/ShaderSources.h"
#include "tools/codegen/GeneratorIo.h"
#include "tools/codegen/GpuTables.h"

namespace shaders::embed {

namespace {

constexpr std::array<const char*, 6> kStageNames = {"vertex",   "tess-control", "tess-evaluation",
                                                    "geometry", "fragment",     "compute"};

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The words after "#pragma library", or nothing when the line is not one.
std::optional<std::vector<std::string>> libraryDirective(const std::string& line) {
  std::istringstream in(line);
  std::string hash, pragma, library;
  in >> hash;
  if (hash == "#") {
    in >> pragma;
  } else if (hash == "#pragma") {
    pragma = "pragma";
  } else {
    return std::nullopt;
  }
  if (pragma != "pragma" || !(in >> library) || library != "library") return std::nullopt;
  std::vector<std::string> names;
  std::string name;
  while (in >> name) names.push_back(name);
  return names;
}

std::string cppString(const std::string& text) {
  std::string out;
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n\"\n    \""; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Pastes library blocks into one text. Blocks name other blocks with the same
// directive; each block is pasted once per text, at the first place that names
// it, so a block can name what it needs without knowing who else does.
class BlockPaster {
 public:
  explicit BlockPaster(const LibraryBlocks& library) : library_(library) {}

  // Appends the blocks `names` (from the directive at `where`) to `out`;
  // returns the first error, or "".
  std::string paste(const std::vector<std::string>& names, const std::string& where, std::string& out) {
    if (names.empty()) return where + "#pragma library names no library block";
    for (const std::string& name : names) {
      if (std::find(open_.begin(), open_.end(), name) != open_.end()) {
        std::string cycle;
        for (auto it = std::find(open_.begin(), open_.end(), name); it != open_.end(); ++it) cycle += *it + " -> ";
        return where + "library blocks name each other in a cycle: " + cycle + name;
      }
      if (pasted_.count(name) != 0) continue;
      const auto block = library_.find(name);
      if (block == library_.end()) return where + "unknown library block '" + name + "'";
      open_.push_back(name);
      const std::vector<std::string> lines = splitLines(block->second);
      for (size_t i = 0; i < lines.size(); ++i) {
        const auto nested = libraryDirective(lines[i]);
        if (!nested) {
          out += lines[i] + '\n';
          continue;
        }
        const std::string error = paste(*nested, name + ".glsl:" + std::to_string(i + 1) + ": ", out);
        if (!error.empty()) return error;
      }
      open_.pop_back();
      pasted_.insert(name);
    }
    return "";
  }

 private:
  const LibraryBlocks& library_;
  std::vector<std::string> open_;  // blocks being pasted, outermost first
  std::set<std::string> pasted_;
};

}  // namespace

Expansion expandLibraryDirectives(const std::string& fileName, const std::string& source,
                                  const LibraryBlocks& library) {
  Expansion result;
  result.text = "#line 1 0\n";
  BlockPaster paster(library);
  const std::vector<std::string> lines = splitLines(source);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto names = libraryDirective(lines[i]);
    if (!names) {
      result.text += lines[i] + '\n';
      continue;
    }
    result.text += "#line 1 " + std::to_string(kLibrarySourceString) + "\n";
    const std::string error = paster.paste(*names, fileName + ":" + std::to_string(i + 1) + ": ", result.text);
    if (!error.empty()) return {"", error};
    result.text += "#line " + std::to_string(i + 2) + " 0\n";
  }
  return result;
}

Manifest parseManifest(const std::string& fileName, const std::string& content) {
  Manifest manifest;
  std::array<int, kStageNames.size()> nextEntry{};
  for (const codegen::TableLine& line : codegen::tableLines(content)) {
    const std::vector<std::string>& fields = line.fields;
    const std::string where = fileName + ":" + std::to_string(line.number) + ": ";
    if (fields.size() != 3) {
      manifest.error = where + "expected 'stage entry file'";
      return manifest;
    }
    size_t stage = 0;
    while (stage < kStageNames.size() && fields[0] != kStageNames[stage]) ++stage;
    if (stage == kStageNames.size()) {
      manifest.error = where + "unknown stage '" + fields[0] + "'";
      return manifest;
    }
    const std::string expected = std::to_string(nextEntry[stage]);
    if (fields[1] != expected) {
      manifest.error = where + "expected " + fields[0] + " entry " + expected + ", found '" + fields[1] + "'";
      return manifest;
    }
    manifest.entries.push_back({fields[0], nextEntry[stage]++, fields[2]});
  }
  return manifest;
}

std::string emitCpp(const std::string& nameSpace, const std::vector<NamedText>& texts,
                    const std::optional<Manifest>& manifest) {
  std::ostringstream out;
  out << "// Generated by show-embed-shaders from the GLSL texts; do not edit.\n"
      << "#include \"shaders/ShaderSources.h\"\n\n"
      << "#include <array>\n\n"
      << "namespace " << nameSpace << " {\n\nnamespace {\n\n";
  for (size_t i = 0; i < texts.size(); ++i) {
    out << "// " << texts[i].name << "\nconstexpr const char* kText" << i << " =\n    "
        << cppString(texts[i].text) << ";\n\n";
  }
  out << "constexpr std::array<::shaders::EmbeddedText, " << texts.size() << "> kTexts = {{\n";
  for (size_t i = 0; i < texts.size(); ++i) out << "    {\"" << texts[i].name << "\", kText" << i << "},\n";
  out << "}};\n\n";
  if (manifest) {
    for (const char* stage : kStageNames) {
      std::vector<const StageEntry*> entries;
      for (const StageEntry& entry : manifest->entries) {
        if (entry.stage == stage) entries.push_back(&entry);
      }
      std::string id = stage;
      for (char& c : id) {
        if (c == '-') c = '_';
      }
      out << "constexpr std::array<::shaders::StageSource, " << entries.size() << "> k_" << id << " = {{\n";
      for (const StageEntry* entry : entries) {
        std::string text = "nullptr";
        for (size_t i = 0; i < texts.size(); ++i) {
          if (texts[i].name == entry->file) text = "kText" + std::to_string(i);
        }
        out << "    {\"" << entry->file << "\", " << text << "},\n";
      }
      out << "}};\n\n";
    }
  }
  out << "}  // namespace\n\n"
      << "std::span<const ::shaders::EmbeddedText> embeddedTexts() { return kTexts; }\n";
  if (manifest) {
    out << "\n::shaders::StageSourceTables stageSourceTables() {\n"
        << "  return {k_vertex, k_tess_control, k_tess_evaluation, k_geometry, k_fragment, k_compute};\n"
        << "}\n";
  }
  out << "\n}  // namespace " << nameSpace << "\n";
  return out.str();
}

std::vector<UniformDeclaration> uniformDeclarations(const std::string& text) {
  // The name is the last word before an array size, an initialiser or the end.
  static const std::regex kDeclaration(
      R"(^\s*layout\s*\(\s*location\s*=\s*(\d+)\s*\)\s*uniform\s+([^;=\[]*\w)\s*(\[[^\]]*\])?\s*[;=])");
  static const std::regex kSampler(
      R"(^\s*layout\s*\(\s*binding\s*=\s*(\d+)\s*\)\s*uniform\s+(\w*sampler\w*)\s+(\w+)\s*[;\[])");
  std::vector<UniformDeclaration> declarations;
  const std::vector<std::string> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (std::regex_search(lines[i], match, kSampler)) {
      declarations.push_back({match[3].str(), std::stoi(match[1].str()), static_cast<int>(i + 1), true});
      continue;
    }
    if (!std::regex_search(lines[i], match, kDeclaration)) continue;
    const std::string words = match[2].str();
    const size_t nameStart = words.find_last_of(" \t") + 1;
    declarations.push_back({words.substr(nameStart), std::stoi(match[1].str()), static_cast<int>(i + 1)});
  }
  return declarations;
}

UniformCollection collectUniforms(const ProgramTexts& program) {
  UniformCollection result;
  result.uniforms.nameSpace = program.program;
  // Where each name was first declared, for the message of a disagreement.
  std::map<std::string, std::string> firstPlace;
  for (const NamedText* text : program.texts) {
    for (const UniformDeclaration& declaration : uniformDeclarations(text->text)) {
      const std::string place = text->name + " (line " + std::to_string(declaration.line) + " of its expansion)";
      auto& names = declaration.sampler ? result.uniforms.samplers : result.uniforms.locations;
      const char* what = declaration.sampler ? "unit" : "location";
      const auto [at, added] = names.emplace(declaration.name, declaration.location);
      if (added) {
        if (!gpu::embed::isIdentifier(declaration.name)) {
          result.error = "program " + program.program + ": uniform name '" + declaration.name + "' in " + place +
                         " cannot be a C++ identifier";
          return result;
        }
        firstPlace[declaration.name] = place;
        continue;
      }
      if (at->second != declaration.location) {
        result.error = "program " + program.program + ": uniform '" + declaration.name + "' is at " + what + " " +
                       std::to_string(at->second) + " in " + firstPlace[declaration.name] + " but at " + what + " " +
                       std::to_string(declaration.location) + " in " + place;
        return result;
      }
    }
  }
  return result;
}

std::vector<std::pair<std::string, int>> marchPassKinds(const LibraryBlocks& library) {
  static const std::regex kPassKind(R"(^\s*#\s*define\s+MARCH_PASS_([A-Z0-9_]+)\s+(\d+)\s*(//.*)?$)");
  std::vector<std::pair<std::string, int>> kinds;
  for (const auto& [name, block] : library) {
    for (const std::string& line : splitLines(block)) {
      std::smatch match;
      if (std::regex_match(line, match, kPassKind)) kinds.emplace_back(match[1].str(), std::stoi(match[2].str()));
    }
  }
  return kinds;
}

std::string emitUniformsHeader(const std::string& nameSpace, const std::vector<UniformLocations>& programs,
                               const std::vector<std::pair<std::string, int>>& passKinds) {
  std::ostringstream out;
  out << "// Generated by show-embed-shaders from the layout(location = N) uniform\n"
      << "// declarations of the GLSL texts; do not edit.\n"
      << "#pragma once\n\nnamespace " << nameSpace << " {\n\nnamespace uniforms {\n";
  for (const UniformLocations& program : programs) {
    out << "\nnamespace " << program.nameSpace << " {\n";
    for (const auto& [name, location] : program.locations) {
      out << "inline constexpr int " << name << " = " << location << ";\n";
    }
    out << "}  // namespace " << program.nameSpace << "\n";
  }
  out << "\n}  // namespace uniforms\n\nnamespace samplers {\n";
  for (const UniformLocations& program : programs) {
    if (program.samplers.empty()) continue;
    out << "\nnamespace " << program.nameSpace << " {\n";
    for (const auto& [name, unit] : program.samplers) out << "inline constexpr int " << name << " = " << unit << ";\n";
    out << "}  // namespace " << program.nameSpace << "\n";
  }
  out << "\n}  // namespace samplers\n";
  if (!passKinds.empty()) {
    out << "\nnamespace march_pass {\n";
    for (const auto& [kind, value] : passKinds) {
      std::string name;
      bool upper = false;
      for (char c : kind) {
        if (c == '_') {
          upper = true;
          continue;
        }
        const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : lower;
        upper = false;
      }
      out << "inline constexpr int " << name << " = " << value << ";\n";
    }
    out << "}  // namespace march_pass\n";
  }
  out << "\n}  // namespace " << nameSpace << "\n";
  return out.str();
}

}  // namespace shaders::embed
