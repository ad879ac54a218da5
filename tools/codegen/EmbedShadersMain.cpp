// show-embed-shaders: turns the GLSL texts into C++ data at build time.
#include <cctype>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/codegen/GeneratorIo.h"
#include "tools/codegen/GpuTables.h"
#include "tools/codegen/ShaderEmbedding.h"

namespace {

namespace fs = std::filesystem;
using codegen::readFile;
using namespace shaders::embed;

constexpr const char* kUsage =
    "usage: show-embed-shaders --root DIR --library-dir DIR --namespace NAME --output FILE.cpp\n"
    "                          [--manifest FILE [--programs FILE]] [--uniforms-header FILE.h] TEXT...\n"
    "\n"
    "Pastes the library blocks named by '#pragma library' lines into each TEXT and\n"
    "writes the texts as C++ data. TEXT names are taken relative to --root. With\n"
    "--manifest, also writes the stage source tables it lists. With\n"
    "--uniforms-header, writes the uniform locations that the texts declare as\n"
    "C++ constants: per program of the --programs table, else per text.\n"
    "\n"
    "  --root DIR          folder the text names are relative to\n"
    "  --library-dir DIR   folder of library blocks (NAME.glsl)\n"
    "  --namespace NAME    C++ namespace of the generated definitions\n"
    "  --output FILE       the C++ file to write\n"
    "  --manifest FILE     stage source tables: lines 'stage entry file'\n"
    "  --programs FILE     the shader program table (data/shader_programs.txt)\n"
    "  --uniforms-header FILE  the C++ header of uniform locations to write\n"
    "  --help              this text\n";

int fail(const std::string& message) { return codegen::fail("show-embed-shaders", message); }

}  // namespace

int main(int argc, char** argv) {
  std::string root, libraryDir, nameSpace, output, manifestFile, programsFile, uniformsHeader;
  std::vector<std::string> textFiles;
  // Options take the following argument as their value; any argument not starting with "--" is a
  // text file, and text files keep their command-line order.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument as the option's value, returning false when the option is the
    // last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--root") {
      ok = value(root);
    } else if (arg == "--library-dir") {
      ok = value(libraryDir);
    } else if (arg == "--namespace") {
      ok = value(nameSpace);
    } else if (arg == "--output") {
      ok = value(output);
    } else if (arg == "--manifest") {
      ok = value(manifestFile);
    } else if (arg == "--programs") {
      ok = value(programsFile);
    } else if (arg == "--uniforms-header") {
      ok = value(uniformsHeader);
    } else if (arg.rfind("--", 0) == 0) {
      return fail("unknown option " + arg + "\n" + kUsage);
    } else {
      textFiles.push_back(arg);
    }
    // Checked once after the chain, so every value-taking option reports a missing value the same
    // way.
    if (!ok) return fail(arg + " needs a value");
  }
  // Only these four are required; the manifest, programs table and uniforms header are optional.
  if (root.empty() || libraryDir.empty() || nameSpace.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }

  LibraryBlocks library;
  std::error_code error;
  // The listing is not recursive and keeps only ".glsl" files, each keyed by its stem, so
  // "noise.glsl" becomes block "noise"; a later file with the same stem overwrites the earlier
  // one.
  for (const auto& entry : fs::directory_iterator(libraryDir, error)) {
    if (entry.path().extension() != ".glsl") continue;
    std::string content;
    if (!readFile(entry.path(), content)) return fail("cannot read " + entry.path().string());
    library[entry.path().stem().string()] = content;
  }
  // The error_code overload does not throw, so a folder that cannot be listed shows up only here,
  // after the loop has seen no entries.
  if (error) return fail("cannot list " + libraryDir + ": " + error.message());

  std::vector<NamedText> texts;
  for (const std::string& file : textFiles) {
    const fs::path path(file);
    std::string content;
    if (!readFile(path, content)) return fail("cannot read " + file);
    // Names are relative to --root with '/' separators, e.g. root "shaders" and file
    // "shaders/pass/a.frag" give "pass/a.frag"; manifest entries are matched against these names.
    const std::string name = fs::relative(path, root).generic_string();
    Expansion expansion = expandLibraryDirectives(name, content, library);
    if (!expansion.error.empty()) return fail(expansion.error);
    // The texts vector is complete before any pointers into it are taken below, so those pointers
    // stay valid.
    texts.push_back({name, expansion.text});
  }

  std::optional<Manifest> manifest;
  if (!manifestFile.empty()) {
    std::string content;
    if (!readFile(manifestFile, content)) return fail("cannot read " + manifestFile);
    manifest = parseManifest(manifestFile, content);
    if (!manifest->error.empty()) return fail(manifest->error);
  }

  // Grouping texts by program needs the manifest to map each stage index to a file, so --programs
  // alone is refused.
  if (!programsFile.empty() && !manifest) return fail("--programs needs --manifest");

  if (!uniformsHeader.empty()) {
    std::vector<ProgramTexts> programs;
    if (!programsFile.empty()) {
      std::string content;
      if (!readFile(programsFile, content)) return fail("cannot read " + programsFile);
      // Only parsed here, with default stage table sizes; the show's own program check is not
      // applied in this tool.
      const gpu::embed::ProgramTableText table = gpu::embed::parseProgramTable(programsFile, content);
      if (!table.error.empty()) return fail(table.error);
      for (size_t p = 0; p < table.records.size(); ++p) {
        const gpu::ProgramRecord& record = table.records[p];
        ProgramTexts program{table.names[p], {}};
        // Listed in stage-mask bit order, bit 0 vertex to bit 5 compute, so mask 0x19 (bits 0, 3,
        // 4) selects vertex, geometry and fragment.
        const std::pair<const char*, uint32_t> stages[] = {{"vertex", record.vertex},
                                                           {"tess-control", record.tessControl},
                                                           {"tess-evaluation", record.tessEvaluation},
                                                           {"geometry", record.geometry},
                                                           {"fragment", record.fragment},
                                                           {"compute", record.compute}};
        for (size_t stage = 0; stage < std::size(stages); ++stage) {
          if (((record.stageMask >> stage) & 1) == 0) continue;
          // Every manifest entry with this stage and index adds each text whose name equals its
          // file; a program whose entries match no text collects none.
          for (const StageEntry& entry : manifest->entries) {
            if (entry.stage != stages[stage].first || entry.entry != static_cast<int>(stages[stage].second)) continue;
            for (const NamedText& text : texts) {
              if (text.name == entry.file) program.texts.push_back(&text);
            }
          }
        }
        programs.push_back(program);
      }
    } else {
      // Without a program table each text is its own program, named by replacing every
      // non-alphanumeric character with '_', e.g. "pass/a.frag" gives "pass_a_frag".
      for (const NamedText& text : texts) {
        std::string id = text.name;
        for (char& c : id) {
          if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        programs.push_back({id, {&text}});
      }
    }
    std::vector<UniformLocations> locations;
    for (const ProgramTexts& program : programs) {
      // The first collection error ends the run; otherwise locations keep the order of programs.
      UniformCollection collected = collectUniforms(program);
      if (!collected.error.empty()) return fail(collected.error);
      locations.push_back(std::move(collected.uniforms));
    }
    // The uniforms header is written before the main output and only when it was asked for.
    if (!codegen::writeFile(uniformsHeader, emitUniformsHeader(nameSpace, locations, marchPassKinds(library)))) {
      return fail("cannot write " + uniformsHeader);
    }
  }

  // The manifest is passed on whether or not it was given, so the stage source tables are emitted
  // only with --manifest.
  if (!codegen::writeFile(output, emitCpp(nameSpace, texts, manifest))) return fail("cannot write " + output);
  return 0;
}
