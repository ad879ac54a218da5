// The embedded GLSL texts and the per-stage source tables that the shader
// program table indexes. Texts are stored with the shared library blocks
// already pasted in and without a version line.
#pragma once

#include <span>
#include <string_view>

namespace shaders {

// Prepended to every text at compile time, as its own source string.
inline constexpr const char* VERSION_PREFIX = "#version 430\n";

// Source string number that compiler messages give for library text.
inline constexpr int kLibrarySourceString = 145;

struct EmbeddedText {
  const char* name;  // file name relative to the shader folder
  const char* text;
};

// One entry of a stage source table. `text` is null while the file that the
// entry names is not in the tree yet; building a program that needs it fails.
struct StageSource {
  const char* file;
  const char* text;
};

// The six stage source tables, in stage order: vertex, tessellation control,
// tessellation evaluation, geometry, fragment, compute.
struct StageSourceTables {
  std::span<const StageSource> vertex;
  std::span<const StageSource> tessControl;
  std::span<const StageSource> tessEvaluation;
  std::span<const StageSource> geometry;
  std::span<const StageSource> fragment;
  std::span<const StageSource> compute;
};

// Every text of the shader folder, by file name.
std::span<const EmbeddedText> embeddedTexts();

// The show's stage source tables (37 vertex, 2 geometry and 37 fragment
// entries; the other stages have none).
StageSourceTables stageSourceTables();

// The text of the named file, or null.
const char* findText(std::span<const EmbeddedText> texts, std::string_view name);

}  // namespace shaders
