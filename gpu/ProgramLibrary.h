// The shader programs of the show: building them from the embedded texts,
// their active uniform locations, the bound-parameter uploads and the two
// shared images. Passes name programs by index and never by GL name.
#pragma once

#include <GL/gl.h>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gpu/ProgramTable.h"
#include "platform/Result.h"
#include "shaders/ShaderSources.h"
#include "timeline/ParameterStore.h"

namespace gpu {

// Uniform locations with one meaning in every program that declares them.
inline constexpr GLint kInverseResolutionLocation = 1000;
inline constexpr GLint kPassFlagLocation = 1001;
inline constexpr GLint kPassScaleLocation = 1002;
inline constexpr GLint kFrameCounterLocation = 1013;
inline constexpr GLint kNodeIndexLocation = 1023;

// What a library builds: program records, the texts they index and the
// binding rows. The show uses `showProgramSet()`; tests make small ones.
struct ProgramSet {
  std::span<const ProgramRecord> programs;
  shaders::StageSourceTables sources;
  UniformBindingTable bindings;
};

ProgramSet showProgramSet();

// Compiles one stage from VERSION_PREFIX, `defines` and `text`. A stage that
// does not compile is an error naming the program, the stage and the log.
platform::Result<GLuint> compileStage(GLenum kind, const char* text, int program, const std::string& defines = {});

class ProgramLibrary {
 public:
  // The set's tables are not copied and must outlive the library.
  explicit ProgramLibrary(ProgramSet set);

  ProgramLibrary(const ProgramLibrary&) = delete;
  ProgramLibrary& operator=(const ProgramLibrary&) = delete;

  // Builds every program in index order; after each one, `progress` (one
  // loading-screen frame), then the scan of its active locations. Stops at
  // the first program that fails to build, with its error.
  platform::Result<void> buildAllPrograms(const std::function<void()>& progress = {});

  // Compiles and attaches the stages of the record at `index`, links, and
  // stores the program name. Returns the name, or an error naming the program
  // and what failed: a stage without text, a stage that does not compile (with
  // its log), a program that does not link (with the link log).
  platform::Result<GLuint> buildProgram(int index);

  // The programs of the table; pass variants have indices from here on.
  int programCount() const { return tableSize_; }
  GLuint programName(int index) const { return names_[static_cast<size_t>(index)]; }
  void useProgram(int index) const;

  // The library index of a variant: the program built again with `defines`
  // ("#define NAME VALUE" lines) after the version line, so that a text can
  // leave out code that a caller knows it will not run. A software renderer
  // runs every branch of a shader, taken or not, so such code costs time
  // even where a uniform turns it off. Built on first use; the program's own
  // index for empty defines or a program that is not built. A variant takes
  // its program's binding rows, and every per-index call accepts it. A
  // variant that fails to build gives the program's own index, its error
  // kept for gpu::takeFailure (gpu/Failures.h).
  int variant(int index, const std::string& defines);
  // Writes 1 to 4 floats to a uniform of a table program outside its binding
  // rows (a test's or a tool's setting) and keeps them: its variants get them
  // too, also those built later. Locations the program lacks are skipped.
  void setUniformValues(int index, GLint location, std::span<const float> values);
  // Whether setUniformValues has written that location of that program.
  bool hasSetValues(int index, GLint location) const;
  // Whether the program's fragment text contains `token` anywhere.
  bool fragmentTextMentions(int index, const char* token) const;

  // Records the location of every active uniform of the program (for an
  // array, of its first element) and which of its binding rows address one.
  void scanActiveLocations(int index);
  std::span<const GLint> activeLocations(int index) const { return locations_[static_cast<size_t>(index)]; }
  // False for locations the program lacks and for indices outside the set.
  bool hasUniform(int index, GLint location) const;

  // Writes the program's binding rows from the store into the current
  // program (callers make it current first). Rows whose location is not
  // active, and rows reaching beyond the store, change nothing.
  void uploadBoundUniforms(int index, const timeline::ParameterStore& store) const;
  // The store's values that the program's active binding row for `location`
  // uploads, or null when no such row fits the store.
  const float* boundValues(int index, GLint location, const timeline::ParameterStore& store) const;
  // Location 1002 receives `scale` when the program has it.
  void setScaleUniform(int index, float scale) const;

  // Image unit 0: 128 x 128 GL_RGBA16F; image unit 1: 512 x 256 GL_R32I (the
  // ray-march cost map). Made once; later calls do nothing.
  void createSharedImages();
  void bindSharedImage0() const;
  void bindSharedImage1() const;
  GLuint sharedImage(int i) const { return sharedImages_[static_cast<size_t>(i)]; }

  // The first binding row of any program whose value slots reach beyond the
  // store, as "program p row r", or empty when every row fits. Rows that do
  // not fit are never uploaded.
  std::string firstBindingOutside(const timeline::ParameterStore& store) const;

  // The table program a library index (a program or a variant) builds.
  int tableProgram(int index) const;

 private:
  struct Variant {
    int program;
    std::string defines;
    int index;
  };
  struct SetValues {
    int program;
    GLint location;
    std::vector<float> values;
  };
  void writeSetValues(int index, const SetValues& set) const;

  ProgramSet set_;
  int tableSize_;
  std::vector<SetValues> setValues_;
  std::vector<Variant> variants_;
  std::vector<GLuint> names_;
  std::vector<std::vector<GLint>> locations_;
  std::vector<std::vector<UniformBinding>> activeRows_;
  std::array<GLuint, 2> sharedImages_{};
};

}  // namespace gpu
