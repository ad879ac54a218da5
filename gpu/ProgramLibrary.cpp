/*
 * Builds the show's GL programs from a table of program records and embedded stage texts. It keeps
 * per-index state in parallel vectors: GL names, active value-uniform locations, and the binding
 * rows whose location is active. Variants extend these vectors past the table's end. buildProgram
 * compiles the stages a record's mask selects, links them and deletes the stage objects.
 * scanActiveLocations must follow a successful build before hasUniform, uploadBoundUniforms or
 * boundValues see anything for that index. Values written through setUniformValues are remembered
 * and replayed into variants built later, and two shared images are made once for image units 0
 * and 1.
 */
#include "gpu/ProgramLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gpu/CostMap.h"
#include "gpu/Failures.h"
#include "platform/GlEntryPoints.h"

namespace gpu {

namespace {

// Uniforms that hold values (scalars, vectors, matrices), as opposed to the
// opaque samplers and images.
bool isValueType(GLenum type) {
  // Only these types count as values; every sampler, image or other type gives false, so
  // scanActiveLocations leaves its location out.
  switch (type) {
    case GL_FLOAT: case GL_FLOAT_VEC2: case GL_FLOAT_VEC3: case GL_FLOAT_VEC4:
    case GL_INT: case GL_INT_VEC2: case GL_INT_VEC3: case GL_INT_VEC4:
    case GL_UNSIGNED_INT: case GL_UNSIGNED_INT_VEC2: case GL_UNSIGNED_INT_VEC3: case GL_UNSIGNED_INT_VEC4:
    case GL_BOOL: case GL_BOOL_VEC2: case GL_BOOL_VEC3: case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2: case GL_FLOAT_MAT3: case GL_FLOAT_MAT4:
    case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT2x4: case GL_FLOAT_MAT3x2:
    case GL_FLOAT_MAT3x4: case GL_FLOAT_MAT4x2: case GL_FLOAT_MAT4x3:
    case GL_DOUBLE: case GL_DOUBLE_VEC2: case GL_DOUBLE_VEC3: case GL_DOUBLE_VEC4:
      return true;
    default:
      return false;
  }
}

// Ties each stage's mask bit, GL kind and message name to member pointers that pick its entry from
// a ProgramRecord and its text table from StageSourceTables, so buildProgram can walk the stages
// in one loop.
struct Stage {
  uint32_t bit;
  GLenum kind;
  const char* name;
  uint32_t ProgramRecord::*index;
  std::span<const shaders::StageSource> shaders::StageSourceTables::*sources;
};

// Kept in the stage-bit order of ProgramTable.h; buildProgram compiles and attaches stages in this
// order.
constexpr std::array<Stage, 6> kStages = {{
    {kVertexBit, GL_VERTEX_SHADER, "vertex", &ProgramRecord::vertex, &shaders::StageSourceTables::vertex},
    {kTessControlBit, GL_TESS_CONTROL_SHADER, "tessellation control", &ProgramRecord::tessControl,
     &shaders::StageSourceTables::tessControl},
    {kTessEvaluationBit, GL_TESS_EVALUATION_SHADER, "tessellation evaluation", &ProgramRecord::tessEvaluation,
     &shaders::StageSourceTables::tessEvaluation},
    {kGeometryBit, GL_GEOMETRY_SHADER, "geometry", &ProgramRecord::geometry, &shaders::StageSourceTables::geometry},
    {kFragmentBit, GL_FRAGMENT_SHADER, "fragment", &ProgramRecord::fragment, &shaders::StageSourceTables::fragment},
    {kComputeBit, GL_COMPUTE_SHADER, "compute", &ProgramRecord::compute, &shaders::StageSourceTables::compute},
}};

const char* stageName(GLenum kind) {
  for (const Stage& stage : kStages) {
    if (stage.kind == kind) return stage.name;
  }
  return "unknown";
}

// Rows whose value slots reach beyond the store are never uploaded.
bool fitsStore(const UniformBinding& row, const timeline::ParameterStore& store) {
  // A row needs its whole span of components inside the store: slot 10 with 3 components needs at
  // least 13 slots, so a store of 12 rejects it, as it rejects any negative slot.
  return row.slot >= 0 && row.slot + row.components <= store.slotCount();
}

// The info log of a shader or program, sized from its GL_INFO_LOG_LENGTH
// (which counts the terminating zero) and read through the given queries.
template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint size = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &size);
  // A zero or negative length gives an empty string without reading the log.
  if (size <= 0) return {};
  std::string log(static_cast<size_t>(size), '\0');
  GLsizei length = 0;
  getLog(object, size, &length, log.data());
  // The returned length excludes the terminating zero, so a size of 20 normally leaves 19
  // characters; the clamp keeps a bad length from growing the string or going negative.
  log.resize(static_cast<size_t>(std::clamp(length, 0, size)));
  return log;
}

}  // namespace

ProgramSet showProgramSet() { return {showProgramTable(), shaders::stageSourceTables(), showUniformBindings()}; }

platform::Result<GLuint> compileStage(GLenum kind, const char* text, int program, const std::string& defines) {
  const GLuint shader = gl::CreateShader(kind);
  // The three strings compile as one text, with the defines placed after the version prefix and
  // before the stage text.
  const GLchar* strings[3] = {shaders::VERSION_PREFIX, defines.c_str(), text};
  gl::ShaderSource(shader, 3, strings, nullptr);
  gl::CompileShader(shader);
  GLint status = GL_FALSE;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    const std::string log = infoLog(
        shader, [](GLuint s, GLenum name, GLint* value) { gl::GetShaderiv(s, name, value); },
        [](GLuint s, GLsizei size, GLsizei* length, GLchar* out) { gl::GetShaderInfoLog(s, size, length, out); });
    // A failed stage object is deleted here; on success the caller owns the returned shader.
    gl::DeleteShader(shader);
    return platform::Error{"program " + std::to_string(program) + ": the " + stageName(kind) +
                           " stage does not compile: " + log};
  }
  return shader;
}

// Only the set's spans are copied. names_ starts at 0 for each table program, marking it unbuilt,
// and locations_ and activeRows_ start with one empty entry per table program.
ProgramLibrary::ProgramLibrary(ProgramSet set)
    : set_(set),
      tableSize_(static_cast<int>(set.programs.size())),
      names_(set.programs.size(), 0),
      locations_(set.programs.size()),
      activeRows_(set.programs.size()) {}

int ProgramLibrary::tableProgram(int index) const {
  // Indices below the table size are table programs; a larger one maps through its variant. With
  // 37 table programs, index 39 reads variants_[2] and returns that variant's program.
  return index < tableSize_ ? index : variants_[static_cast<size_t>(index - tableSize_)].program;
}

bool ProgramLibrary::fragmentTextMentions(int index, const char* token) const {
  // Only table programs are searched, so a variant index gives false.
  if (index < 0 || index >= tableSize_) return false;
  const ProgramRecord& record = set_.programs[static_cast<size_t>(index)];
  if ((record.stageMask & kFragmentBit) == 0) return false;
  const std::span<const shaders::StageSource> table = set_.sources.fragment;
  // An entry beyond the table or without text counts as no mention.
  if (record.fragment >= table.size() || table[record.fragment].text == nullptr) return false;
  return std::strstr(table[record.fragment].text, token) != nullptr;
}

void ProgramLibrary::writeSetValues(int index, const SetValues& set) const {
  // Locations without an active value uniform are skipped, including those of unbuilt or
  // out-of-range indices; otherwise the program is left current.
  if (!hasUniform(index, set.location)) return;
  useProgram(index);
  // Only 1 to 4 floats write anything.
  switch (set.values.size()) {
    case 1: gl::Uniform1fv(set.location, 1, set.values.data()); break;
    case 2: gl::Uniform2fv(set.location, 1, set.values.data()); break;
    case 3: gl::Uniform3fv(set.location, 1, set.values.data()); break;
    case 4: gl::Uniform4fv(set.location, 1, set.values.data()); break;
    default: break;
  }
}

void ProgramLibrary::setUniformValues(int index, GLint location, std::span<const float> values) {
  // Variant indices are rejected here; values go to a table program and are then passed on to its
  // variants.
  if (index < 0 || index >= tableSize_ || values.empty() || values.size() > 4) return;
  SetValues set{index, location, std::vector<float>(values.begin(), values.end())};
  writeSetValues(index, set);
  // Variants already built get the same values now; later ones get them in variant().
  for (const Variant& known : variants_) {
    if (known.program == index) writeSetValues(known.index, set);
  }
  // One kept entry per program and location: a second call replaces the values instead of adding a
  // duplicate.
  for (SetValues& kept : setValues_) {
    if (kept.program == index && kept.location == location) {
      kept.values = set.values;
      return;
    }
  }
  setValues_.push_back(std::move(set));
}

bool ProgramLibrary::hasSetValues(int index, GLint location) const {
  for (const SetValues& kept : setValues_) {
    if (kept.program == index && kept.location == location) return true;
  }
  return false;
}

int ProgramLibrary::variant(int index, const std::string& defines) {
  // Empty defines, an index outside the table or an unbuilt program return the index unchanged, so
  // the result is always a usable index.
  if (defines.empty() || index < 0 || index >= tableSize_ || names_[static_cast<size_t>(index)] == 0) return index;
  // Reuse needs the same program and an identical defines string; defines that differ only in
  // spacing build another variant.
  for (const Variant& known : variants_) {
    if (known.program == index && known.defines == defines) return known.index;
  }
  // Variant indices follow the table in creation order, which is the mapping tableProgram relies
  // on.
  const int variantIndex = tableSize_ + static_cast<int>(variants_.size());
  // The parallel vectors grow before the build because buildProgram reads this variant's defines
  // and writes names_ at variantIndex.
  variants_.push_back({index, defines, variantIndex});
  names_.push_back(0);
  locations_.emplace_back();
  activeRows_.emplace_back();
  if (platform::Result<GLuint> built = buildProgram(variantIndex); !built) {
    // The program itself serves until the caller's program ends on the failure.
    variants_.pop_back();
    names_.pop_back();
    locations_.pop_back();
    activeRows_.pop_back();
    recordFailure(built.error());
    return index;
  }
  scanActiveLocations(variantIndex);
  // Kept values are replayed; writeSetValues makes the variant current, which is why program 0 is
  // made current afterwards.
  for (const SetValues& kept : setValues_) {
    if (kept.program == index) writeSetValues(variantIndex, kept);
  }
  gl::UseProgram(0);
  return variantIndex;
}

platform::Result<void> ProgramLibrary::buildAllPrograms(const std::function<void()>& progress) {
  // Only table indices are built here; variants are built on demand by variant().
  for (int index = 0; index < programCount(); ++index) {
    // Programs before the failing one stay built.
    if (platform::Result<GLuint> built = buildProgram(index); !built) return built.error();
    if (progress) progress();
    scanActiveLocations(index);
  }
  return {};
}

platform::Result<GLuint> ProgramLibrary::buildProgram(int index) {
  // A variant compiles its table program's record with its own defines; a table program compiles
  // with none.
  const int base = tableProgram(index);
  const ProgramRecord& record = set_.programs[static_cast<size_t>(base)];
  const std::string defines = index == base ? std::string() : variants_[static_cast<size_t>(index - tableSize_)].defines;
  const GLuint program = gl::CreateProgram();
  // The program keeps what it linked. A compiled stage object holds the
  // compiler's whole intermediate form of its text (megabytes for the march
  // texts) for as long as it exists, so none outlives the build.
  std::vector<GLuint> shaders;
  const auto releaseStages = [&] {
    for (GLuint shader : shaders) {
      gl::DetachShader(program, shader);
      gl::DeleteShader(shader);
    }
    shaders.clear();
  };
  const auto fail = [&](std::string what) {
    releaseStages();
    gl::DeleteProgram(program);
    // A failed build leaves the index unbuilt (name 0), which is what variant() checks.
    names_[static_cast<size_t>(index)] = 0;
    return platform::Error{std::move(what)};
  };
  // Stored before the stages compile so that fail() can clear it; a successful build keeps it.
  names_[static_cast<size_t>(index)] = program;
  for (const Stage& stage : kStages) {
    if ((record.stageMask & stage.bit) == 0) continue;
    const std::span<const shaders::StageSource> table = set_.sources.*stage.sources;
    const uint32_t entry = record.*stage.index;
    const std::string which = "program " + std::to_string(base) + ": ";
    if (entry >= table.size()) {
      return fail(which + "the " + stage.name + " stage names entry " + std::to_string(entry) +
                  " beyond its source table");
    }
    if (table[entry].text == nullptr) {
      return fail(which + "the " + stage.name + " text " + table[entry].file + " is not in the build");
    }
    const platform::Result<GLuint> shader = compileStage(stage.kind, table[entry].text, base, defines);
    // compileStage's message already names the program and stage, so it is passed on unchanged.
    if (!shader) return fail(shader.error().what);
    gl::AttachShader(program, *shader);
    shaders.push_back(*shader);
  }
  gl::LinkProgram(program);
  // Stages are detached and deleted after the link, whether or not it succeeded; a failed link
  // then also deletes the program through fail().
  releaseStages();
  GLint linked = GL_FALSE;
  gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    return fail(
        "program " + std::to_string(base) + " does not link: " +
        infoLog(
            program, [](GLuint p, GLenum name, GLint* value) { gl::GetProgramiv(p, name, value); },
            [](GLuint p, GLsizei size, GLsizei* length, GLchar* out) { gl::GetProgramInfoLog(p, size, length, out); }));
  }
  return program;
}

void ProgramLibrary::useProgram(int index) const { gl::UseProgram(programName(index)); }

void ProgramLibrary::scanActiveLocations(int index) {
  // The list is rebuilt from scratch on each call, so a rescan drops locations left from an
  // earlier build.
  std::vector<GLint>& list = locations_[static_cast<size_t>(index)];
  list.clear();
  const GLuint program = programName(index);
  GLint count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint k = 0; k < count; ++k) {
    // The buffer holds 255 characters plus the terminator; GL truncates longer names.
    GLchar name[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl::GetActiveUniform(program, static_cast<GLuint>(k), static_cast<GLsizei>(sizeof name), &length, &size, &type,
                         name);
    // Samplers and images take implicit locations unless a text gives them
    // one; they are set by their bindings, and a value written to such a
    // location would re-point the sampler instead.
    if (!isValueType(type)) continue;
    const GLint location = gl::GetUniformLocation(program, name);
    // Uniforms without a location, such as uniform-block members, report -1 and are left out.
    if (location != -1) list.push_back(location);
  }
  std::vector<UniformBinding>& rows = activeRows_[static_cast<size_t>(index)];
  rows.clear();
  const UniformBindingTable& table = set_.bindings;
  // Binding rows belong to the table program, so a variant checks its program's rows against its
  // own active locations.
  const size_t base = static_cast<size_t>(tableProgram(index));
  if (base >= table.firstRow.size()) return;
  const uint32_t first = table.firstRow[base];
  for (uint32_t r = first; r < first + table.rowCount[base]; ++r) {
    // Only rows with an active location are kept, so uploads never write to a location the link
    // removed.
    if (hasUniform(index, table.rows[r].location)) rows.push_back(table.rows[r]);
  }
}

bool ProgramLibrary::hasUniform(int index, GLint location) const {
  // The bound is names_.size(), which counts variants, so variant indices pass.
  if (index < 0 || index >= static_cast<int>(names_.size())) return false;
  for (GLint active : locations_[static_cast<size_t>(index)]) {
    if (active == location) return true;
  }
  return false;
}

void ProgramLibrary::uploadBoundUniforms(int index, const timeline::ParameterStore& store) const {
  if (index < 0 || index >= static_cast<int>(names_.size())) return;
  const float* values = store.values();
  for (const UniformBinding& row : activeRows_[static_cast<size_t>(index)]) {
    if (!fitsStore(row, store)) continue;
    const float* value = values + row.slot;
    // Component counts outside 1 to 4 write nothing.
    switch (row.components) {
      case 1: gl::Uniform1fv(row.location, 1, value); break;
      case 2: gl::Uniform2fv(row.location, 1, value); break;
      case 3: gl::Uniform3fv(row.location, 1, value); break;
      case 4: gl::Uniform4fv(row.location, 1, value); break;
      default: break;
    }
  }
}

const float* ProgramLibrary::boundValues(int index, GLint location, const timeline::ParameterStore& store) const {
  if (index < 0 || index >= static_cast<int>(names_.size())) return nullptr;
  for (const UniformBinding& row : activeRows_[static_cast<size_t>(index)]) {
    // The first fitting row for the location wins; the pointer addresses the store's own values.
    if (row.location == location && fitsStore(row, store)) return store.values() + row.slot;
  }
  return nullptr;
}

void ProgramLibrary::setScaleUniform(int index, float scale) const {
  // Leaves the program current when it has the location.
  if (!hasUniform(index, kPassScaleLocation)) return;
  useProgram(index);
  gl::Uniform1f(kPassScaleLocation, scale);
}

void ProgramLibrary::createSharedImages() {
  // A nonzero first name marks the images as already made.
  if (sharedImages_[0] != 0) return;
  glGenTextures(2, sharedImages_.data());
  struct Image {
    GLsizei width, height;
    GLint internalFormat;
    GLenum format, type;
  };
  // The formats here must match those that bindSharedImage0 and bindSharedImage1 declare: RGBA16F
  // for unit 0 and R32I for unit 1.
  const std::array<Image, 2> images = {{{128, 128, GL_RGBA16F, GL_RGBA, GL_FLOAT},
                                        {kCostMapWidth, kCostMapHeight, GL_R32I, GL_RED_INTEGER, GL_INT}}};
  for (size_t i = 0; i < images.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, sharedImages_[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
    // Only level 0 is allocated, with no initial data.
    glTexImage2D(GL_TEXTURE_2D, 0, images[i].internalFormat, images[i].width, images[i].height, 0, images[i].format,
                 images[i].type, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void ProgramLibrary::bindSharedImage0() const {
  // Level 0, unlayered, read and write; unit 1 below binds the integer image the same way.
  gl::BindImageTexture(0, sharedImages_[0], 0, GLboolean{GL_FALSE}, 0, GL_READ_WRITE, GL_RGBA16F);
}

void ProgramLibrary::bindSharedImage1() const {
  gl::BindImageTexture(1, sharedImages_[1], 0, GLboolean{GL_FALSE}, 0, GL_READ_WRITE, GL_R32I);
}

std::string ProgramLibrary::firstBindingOutside(const timeline::ParameterStore& store) const {
  const UniformBindingTable& table = set_.bindings;
  // Checks every row of every table program, active or not, so a row is reported even when linking
  // removed its location.
  for (size_t p = 0; p < table.firstRow.size(); ++p) {
    for (uint32_t r = table.firstRow[p]; r < table.firstRow[p] + table.rowCount[p]; ++r) {
      if (!fitsStore(table.rows[r], store)) {
        return "program " + std::to_string(p) + " row " + std::to_string(r);
      }
    }
  }
  return {};
}

}  // namespace gpu
