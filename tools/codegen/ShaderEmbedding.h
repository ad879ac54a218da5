// Build-time assembly of the GLSL texts: pasting the shared library blocks
// into program texts and writing everything out as C++ data.
#pragma once

#include <map>
#include <optional>
#include <string>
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

}  // namespace shaders::embed
