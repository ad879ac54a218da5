/*
 * Opens one hidden show window per test process, resets the GL state each GlTest relies on around
 * every test, and reads textures and framebuffer pixels back as RGBA floats, which writePng can
 * save. TestProgramSet lays test shader texts out as records, stage tables and binding-row slices
 * for gpu::ProgramSet, and sampledUnits asks a linked program which texture units its samplers
 * read.
 */
#include "tests/support/GlTest.h"

#include <stb/stb_image_write.h>

#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gpu/ProgramTable.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace testsupport {

// The static flag makes every later call return at once, so all suites share the window the first
// call opens; it is set only once the open call has returned.
void ensureGlContext() {
  static bool opened = false;
  if (opened) return;
  platform::orExit(platform::openShowWindow(platform::WindowOptions{.hidden = true}));
  opened = true;
}

namespace {
void resetState() {
  gpu::setScreenSize({platform::kScreenWidth, platform::kScreenHeight});
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glViewport(0, 0, platform::kScreenWidth, platform::kScreenHeight);
  gl::UseProgram(0);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Drains every queued GL error so one test's errors never reach the next test's glGetError
  // checks.
  while (glGetError() != GL_NO_ERROR) {
  }
}
}  // namespace

void GlTest::SetUp() { resetState(); }

void GlTest::TearDown() { resetState(); }

std::vector<Rgba> readTexture(GLuint texture, int level, int* width, int* height) {
  GLint boundTexture = 0;
  // The current 2D binding is saved here and restored below, so reading a texture does not change
  // what the caller has bound.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  // Sized from the level's own dimensions, one four-float Rgba per texel to match what GL_RGBA
  // with GL_FLOAT writes: 8 Rgba for a 4 x 2 level.
  std::vector<Rgba> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return pixels;
}

Rgba texel(GLuint texture, int level, int x, int y) {
  int width = 0;
  const std::vector<Rgba> pixels = readTexture(texture, level, &width);
  // Reads the whole level and picks the row-major index y * width + x, e.g. (1, 2) in a 4-wide
  // level is 9; at() throws for a position past the end.
  return pixels.at(static_cast<size_t>(y * width + x));
}

Rgba readPixel(int x, int y) {
  Rgba pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, &pixel);
  return pixel;
}

void writePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
  std::vector<unsigned char> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // PNG rows go top first while the pixels go bottom first, so output row y takes source row
      // height - 1 - y, e.g. row 0 of a 4-high image takes row 3.
      const Rgba& p = pixels[static_cast<size_t>((height - 1 - y) * width + x)];
      const float channels[4] = {p.r, p.g, p.b, p.a};
      for (int c = 0; c < 4; ++c) {
        // NaN becomes 0 before clamping, and the value is rounded to the nearest byte: 0.5 gives
        // 127.5, which lround makes 128.
        const float v = std::isnan(channels[c]) ? 0.0f : std::clamp(channels[c], 0.0f, 1.0f);
        bytes[static_cast<size_t>((y * width + x) * 4 + c)] = static_cast<unsigned char>(std::lround(v * 255.0f));
      }
    }
  }
  stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4);
}

TestProgramSet::TestProgramSet(std::vector<TestProgram> programs,
                               std::vector<std::vector<gpu::UniformBinding>> bindings) {
  for (size_t p = 0; p < programs.size(); ++p) {
    const TestProgram& program = programs[p];
    // Every program has vertex and fragment stages; p appears twice because program p's vertex and
    // fragment texts are pushed below at index p.
    gpu::ProgramRecord record{gpu::kVertexBit | gpu::kFragmentBit, static_cast<uint32_t>(p), 0, 0, 0,
                              static_cast<uint32_t>(p), 0};
    if (program.geometry != nullptr) {
      record.stageMask |= gpu::kGeometryBit;
      // Geometry entries are numbered only among programs that have one: if programs 0 and 2 have
      // geometry texts they get entries 0 and 1.
      record.geometry = static_cast<uint32_t>(geometry_.size());
      geometry_.push_back({"test geometry", program.geometry});
    }
    records_.push_back(record);
    vertex_.push_back({"test vertex", program.vertex});
    fragment_.push_back({"test fragment", program.fragment});
    // Each program's binding rows are a slice of rows_ given by offset and count, and programs
    // past the end of bindings get an empty slice; with bindings {{a, b}, {}, {c}} the offsets are
    // 0, 2, 2 and the counts 2, 0, 1.
    firstRow_.push_back(static_cast<uint32_t>(rows_.size()));
    if (p < bindings.size()) rows_.insert(rows_.end(), bindings[p].begin(), bindings[p].end());
    rowCount_.push_back(static_cast<uint32_t>(rows_.size()) - firstRow_.back());
  }
}

gpu::ProgramSet TestProgramSet::programSet() const {
  return {records_, {vertex_, {}, {}, geometry_, fragment_, {}}, {rows_, firstRow_, rowCount_}};
}

const char* showText(const char* name) {
  const char* text = shaders::findText(shaders::embeddedTexts(), name);
  // A missing text records a test failure but still returns null, so the caller goes on with it.
  EXPECT_NE(text, nullptr) << name << " is not embedded";
  return text;
}

TestProgram showProgram(int index) {
  const gpu::ProgramRecord& record = gpu::showProgramTable()[static_cast<size_t>(index)];
  const shaders::StageSourceTables tables = shaders::stageSourceTables();
  TestProgram program{tables.vertex[record.vertex].text, tables.fragment[record.fragment].text};
  if ((record.stageMask & gpu::kGeometryBit) != 0) program.geometry = tables.geometry[record.geometry].text;
  return program;
}

std::vector<int> sampledUnits(GLuint program) {
  // Not among the show's entry points: only tests read uniforms back.
  static const auto getUniformiv =
      reinterpret_cast<PFNGLGETUNIFORMIVPROC>(SDL_GL_GetProcAddress("glGetUniformiv"));
  std::vector<int> units;
  GLint count = 0;
  gl::GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLint size = 0;
    GLenum type = GL_NONE;
    gl::GetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(sizeof name), nullptr, &size, &type, name);
    // The ranges take whole runs of sampler types as the GL headers number them, plus the single
    // types that lie outside those runs.
    const bool sampler = (type >= GL_SAMPLER_1D && type <= GL_SAMPLER_2D_SHADOW) ||
                         (type >= GL_SAMPLER_1D_ARRAY && type <= GL_SAMPLER_CUBE_SHADOW) ||
                         (type >= GL_INT_SAMPLER_1D && type <= GL_UNSIGNED_INT_SAMPLER_2D_ARRAY) ||
                         type == GL_SAMPLER_2D_RECT || type == GL_SAMPLER_BUFFER ||
                         type == GL_SAMPLER_2D_MULTISAMPLE || type == GL_SAMPLER_CUBE_MAP_ARRAY;
    if (!sampler) continue;
    // An array's elements each read their own unit.
    std::string element = name;
    // The name of an active array uniform ends in "[0]"; stripping it lets each element be named,
    // so "tex[0]" of size 3 gives tex[0], tex[1] and tex[2].
    if (element.size() > 3 && element.compare(element.size() - 3, 3, "[0]") == 0) element.resize(element.size() - 3);
    for (GLint k = 0; k < size; ++k) {
      const std::string which = size > 1 ? element + "[" + std::to_string(k) + "]" : std::string(name);
      GLint unit = -1;
      // A sampler's value is its unit; one never set reads GL's initial value 0.
      getUniformiv(program, gl::GetUniformLocation(program, which.c_str()), &unit);
      units.push_back(unit);
    }
  }
  return units;
}

}  // namespace testsupport
