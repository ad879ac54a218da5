// Build-time assembly of the GLSL texts: pasting the shared library blocks
// into program texts and writing everything out as C++ data.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shaders::embed {

// Library blocks by name ("common-set" for library/common-set.glsl).
using LibraryBlocks = std::map<std::string, std::string>;

// Result of expanding one text: the text to embed, or the first error.
struct Expansion {
  std::string text;
  std::string error;
};

// Every program text starts with "#line 1 0" so that compiler messages count
// the file's own lines. A line "#pragma library a b ..." is replaced by
// "#line 1 145", the named blocks in that order, and "#line N 0" where N is the
// file line after the directive. A block may itself hold such lines: they are
// replaced in place by the blocks they name, without line markers. Each block
// is pasted at most once per text, where it is first named; later names of it
// add nothing. An unknown block name, or blocks that name each other in a
// cycle, is an error naming the file (NAME.glsl for a block) and line.
Expansion expandLibraryDirectives(const std::string& fileName, const std::string& source,
                                  const LibraryBlocks& library);

// One entry of a stage source table: the text file it names (relative to the
// shader folder).
struct StageEntry {
  std::string stage;
  int entry = 0;
  std::string file;
};

// The stage source tables, read from lines "stage entry file" ('#' starts a
// comment). Stages are vertex, tess-control, tess-evaluation, geometry,
// fragment and compute; each stage's entries must run 0, 1, 2, ... in order.
struct Manifest {
  std::vector<StageEntry> entries;
  std::string error;
};
Manifest parseManifest(const std::string& fileName, const std::string& content);

struct NamedText {
  std::string name;
  std::string text;
};

// C++ source defining, in `nameSpace`, `embeddedTexts()` over all `texts` and,
// when a manifest is given, the six stage source tables. A manifest entry whose
// file is not among the texts gets a null text (its program cannot be built
// yet).
std::string emitCpp(const std::string& nameSpace, const std::vector<NamedText>& texts,
                    const std::optional<Manifest>& manifest);

// A "layout(location = N) uniform TYPE NAME" declaration of a text, or with
// `sampler` a "layout(binding = N) uniform samplerTYPE NAME" one (N is then
// the texture unit), with the text's line number (from 1).
struct UniformDeclaration {
  std::string name;
  int location = 0;
  int line = 0;
  bool sampler = false;
};
std::vector<UniformDeclaration> uniformDeclarations(const std::string& text);

// The uniform locations and sampler units of one program (or text), by name,
// for a generated header: `nameSpace` becomes the C++ namespace that holds
// them.
struct UniformLocations {
  std::string nameSpace;
  std::map<std::string, int> locations;
  std::map<std::string, int> samplers;
};

// The locations that the named texts of one program declare. Two
// declarations of one name at different locations, in one text or across
// the program's stages, are an error naming the program, the uniform and
// both places; so is a name that cannot stand as a C++ identifier.
struct ProgramTexts {
  std::string program;
  std::vector<const NamedText*> texts;
};
struct UniformCollection {
  UniformLocations uniforms;
  std::string error;
};
UniformCollection collectUniforms(const ProgramTexts& program);

// The values a library block gives its pass kinds: "#define MARCH_PASS_KIND N"
// with N a decimal integer, as (KIND, N). The march texts branch on them and
// the scene sends them, so both sides read one definition.
std::vector<std::pair<std::string, int>> marchPassKinds(const LibraryBlocks& library);

// A C++ header with, in `nameSpace`::uniforms, a namespace per entry of
// `programs` whose constants are its uniform locations, the same in
// `nameSpace`::samplers for the texture units its samplers read, and in
// `nameSpace`::march_pass the pass kinds (lower camel case: FINAL_MASK gives
// finalMask).
std::string emitUniformsHeader(const std::string& nameSpace, const std::vector<UniformLocations>& programs,
                               const std::vector<std::pair<std::string, int>>& passKinds);

}  // namespace shaders::embed
