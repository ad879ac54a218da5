// A hidden OpenGL context for GPU tests, opened once per test process, and
// small helpers to build test programs and read back what was drawn.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "platform/Result.h"

namespace testsupport {

// Opens the hidden 1280 x 720 window with the show's context on first use.
void ensureGlContext();

// Fixture for tests that draw: every test starts with the screen size at
// 1280 x 720, the screen's framebuffer bound with its full viewport, no
// program current and texture unit 0 active.
class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureGlContext(); }
  void SetUp() override;
  void TearDown() override;
};

struct Rgba {
  float r, g, b, a;
};

// Level `level` of a 2D texture as RGBA floats, rows bottom to top.
std::vector<Rgba> readTexture(GLuint texture, int level, int* width = nullptr, int* height = nullptr);
// The pixel at (x, y) of a texture level.
Rgba texel(GLuint texture, int level, int x, int y);
// A pixel of the framebuffer bound for reading.
Rgba readPixel(int x, int y);

// Writes RGBA floats (rows bottom to top, clamped to [0, 1]) as a PNG, top
// row first.
void writePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);

// A program made of given texts (already expanded, as the embedding tool
// writes them); a null geometry text means no geometry stage.
struct TestProgram {
  const char* vertex;
  const char* fragment;
  const char* geometry = nullptr;
};

// Owns the records, stage tables and binding rows of a small program set.
class TestProgramSet {
 public:
  explicit TestProgramSet(std::vector<TestProgram> programs,
                          std::vector<std::vector<gpu::UniformBinding>> bindings = {});
  gpu::ProgramSet programSet() const;

 private:
  std::vector<gpu::ProgramRecord> records_;
  std::vector<shaders::StageSource> vertex_;
  std::vector<shaders::StageSource> geometry_;
  std::vector<shaders::StageSource> fragment_;
  std::vector<gpu::UniformBinding> rows_;
  std::vector<uint32_t> firstRow_;
  std::vector<uint32_t> rowCount_;
};

// Success where a build succeeded, else a failure saying what went wrong:
// EXPECT_TRUE(built(programs.buildAllPrograms())).
template <typename T>
::testing::AssertionResult built(const platform::Result<T>& result) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.error().what;
}

// The text of an embedded show shader ("vertex/fullscreen.vert"); fails the
// test when it is missing.
const char* showText(const char* name);

// The show's own texts of program `index` (a gpu::program name), as its
// record in the show's program table names them.
TestProgram showProgram(int index);

// The texture units that the samplers active in a linked program read.
std::vector<int> sampledUnits(GLuint program);

}  // namespace testsupport
