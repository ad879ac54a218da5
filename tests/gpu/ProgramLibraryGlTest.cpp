// Building programs, their active locations, bound-parameter uploads, shared
// images, and the compile and link failures as errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "gpu/CostMap.h"
#include "gpu/Failures.h"
#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "TestShaderUniforms.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::GlTest;
using testsupport::Rgba;
using testsupport::TestProgramSet;
using Programs = std::vector<testsupport::TestProgram>;
namespace bindings = testshaders::uniforms::bindings_frag;
namespace unread = testshaders::uniforms::unread_frag;
namespace values = testshaders::uniforms::values_frag;
// A location that no text of the fixtures declares.
constexpr GLint kUndeclared = 60;

// Each test pairs the show's full-screen vertex text with one of the fixture fragment texts, so
// the programs differ only in their fragment stage.
class ProgramLibraryTest : public GlTest {
 protected:
  const char* fullscreen() { return testsupport::showText("vertex/fullscreen.vert"); }
};

// Linear search of a program's active locations; an empty list gives false.
bool contains(std::span<const GLint> list, GLint location) {
  return std::find(list.begin(), list.end(), location) != list.end();
}

// Binding rows are read as location, first store slot and component count; the expected colours
// show each row's slots arriving at its location.
TEST_F(ProgramLibraryTest, BindingRowsLandAtTheirLocationsWithTheirComponentCounts) {
  // Programs 0 and 1 run the same text with their own rows; program 1's last
  // row reaches past the store and is never uploaded.
  TestProgramSet set(Programs{{fullscreen(), testshaders::text("bindings.frag")},
                      {fullscreen(), testshaders::text("bindings.frag")}},
                     {{{bindings::one, 0, 1},
                       {bindings::two, 1, 2},
                       {bindings::three, 3, 3},
                       {bindings::four, 6, 4},
                       {bindings::neverRead, 0, 1},
                       {bindings::libraryControls, 0, 4},
                       {kUndeclared, 0, 1}},
                      {{bindings::four, 10, 4}, {bindings::one, 12, 4}}});
  // Building both programs must report success and call the progress callback once per program,
  // two calls for this two-program set.
  gpu::ProgramLibrary programs(set.programSet());
  int progressFrames = 0;
  EXPECT_TRUE(testsupport::built(programs.buildAllPrograms([&] { ++progressFrames; })));
  EXPECT_EQ(progressFrames, 2);

  timeline::ParameterStore store;
  // Fourteen slots, 0 to 13, each holding slot + 1, so a value read back names its slot and a zero
  // means nothing was uploaded.
  store.addParameter(14);
  for (int slot = 0; slot < 14; ++slot) store.valueAt(slot) = static_cast<float>(slot + 1);
  // Rows are counted across the whole set: program 0 has rows 0 to 6, so program 1's second row,
  // {one, 12, 4}, is row 8, and it needs slots 12 to 15 of a 14-slot store.
  EXPECT_EQ(programs.firstBindingOutside(store), "program 1 row 8");

  gpu::PassContext context{programs, store};
  // Draws the given program into a 1 x 1 pass with three outputs and returns texel (0, 0) of each;
  // any GL error during the pass fails the test.
  const auto drawn = [&](int program) {
    gpu::ProgramPass pass(context, 1, 1, program, 1.0f, 3, false);
    pass.execute(0.0f, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "program " << program;
    std::vector<Rgba> outputs;
    for (int i = 0; i < 3; ++i) outputs.push_back(testsupport::texel(pass.output(i), 0, 0, 0));
    return outputs;
  };
  // Program 0's rows: one takes slot 0 (1), two takes slots 1 and 2 (2, 3), and four takes slots 6
  // to 9 (7 to 10).
  auto out = drawn(0);
  EXPECT_EQ(out[0].r, 1.0f) << "3 <- slot 0 x 1";
  EXPECT_EQ(out[0].g, 2.0f) << "7 <- slot 1 x 2";
  EXPECT_EQ(out[0].b, 3.0f);
  EXPECT_EQ(out[0].a, 0.0f);
  EXPECT_EQ(out[1].r, 4.0f) << "20 <- slot 3 x 3";
  EXPECT_EQ(out[1].b, 6.0f);
  EXPECT_EQ(out[1].a, 0.0f);
  EXPECT_EQ(out[2].r, 7.0f) << "40 <- slot 6 x 4";
  EXPECT_EQ(out[2].a, 10.0f);

  // Program 1 uploads four from slots 10 to 13 (11 to 14), while its out-of-range row for one is
  // skipped, so that output stays at 0.
  out = drawn(1);
  EXPECT_EQ(out[2].r, 11.0f) << "40 <- slot 10 x 4";
  EXPECT_EQ(out[2].a, 14.0f);
  EXPECT_EQ(out[0].r, 0.0f) << "the row reaching past the store wrote nothing";
}

// The GL drops uniforms that the fragment text declares but never reads, so hasUniform reports
// only locations that the linked program keeps.
TEST_F(ProgramLibraryTest, DeclaredButUnreadUniformsHaveNoActiveLocation) {
  TestProgramSet set(Programs{{fullscreen(), testshaders::text("unread.frag")},
                      {fullscreen(), testshaders::text("bindings.frag")},
                      {fullscreen(), testshaders::text("values.frag")}});
  gpu::ProgramLibrary programs(set.programSet());
  EXPECT_TRUE(testsupport::built(programs.buildAllPrograms()));

  EXPECT_TRUE(programs.hasUniform(0, unread::brightness));
  EXPECT_FALSE(programs.hasUniform(0, unread::inverseResolution));
  EXPECT_FALSE(programs.hasUniform(0, unread::passScale));
  EXPECT_FALSE(programs.hasUniform(1, bindings::libraryControls)) << "the library's reserved vec4 is never read";
  EXPECT_FALSE(programs.hasUniform(1, bindings::neverRead));
  // An index past the set's three programs gives false instead of failing.
  EXPECT_FALSE(programs.hasUniform(5, unread::brightness)) << "an index outside the set";
  for (GLint location : {bindings::one, bindings::two, bindings::three, bindings::four}) {
    EXPECT_TRUE(contains(programs.activeLocations(1), location)) << location;
  }
  for (GLint location : {values::inverseResolution, values::passFlag, values::passScale, values::nodeIndex}) {
    EXPECT_TRUE(programs.hasUniform(2, location)) << location;
  }

  // setScaleUniform skips a program without 1002 and leaves the current one.
  programs.useProgram(2);
  // Program 0 has no active 1002, so nothing is uploaded and the current program must still be
  // program 2 afterwards.
  programs.setScaleUniform(0, 4.0f);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), programs.programName(2));
  // Clears the current program so the next test starts from a known state.
  gl::UseProgram(0);
}

// Each show vertex text runs with a gradient fragment that writes its texture coordinate, over a
// 64 x 32 pass.
TEST_F(ProgramLibraryTest, ShowVertexTextsCoverTheViewportWithTheirTextureCoordinates) {
  for (const char* name : {"vertex/fullscreen.vert", "vertex/fullscreen_plain.vert", "vertex/unit_square.vert",
                           "vertex/snapped.vert"}) {
    TestProgramSet set(Programs{{testsupport::showText(name), testshaders::text("gradient.frag")}});
    gpu::ProgramLibrary programs(set.programSet());
    EXPECT_TRUE(testsupport::built(programs.buildAllPrograms()));
    timeline::ParameterStore store;
    gpu::PassContext context{programs, store};
    gpu::ProgramPass pass(context, 64, 32, 0, 1.0f, 1, false);
    pass.execute(0.0f, 1);
    int width = 0;
    // readTexture reports the row width, which is used to index the returned rows.
    const auto pixels = testsupport::readTexture(pass.output(0), 0, &width);
    // Texture coordinate (x + 0.5) / 64, (y + 0.5) / 32 at pixel centres
    // away from the white ring.
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{40, 20}, std::pair{32, 16}}) {
      const Rgba p = pixels[static_cast<size_t>(y * width + x)];
      EXPECT_NEAR(p.r, (static_cast<float>(x) + 0.5f) / 64.0f, 1e-3f) << name << " at " << x << ", " << y;
      EXPECT_NEAR(p.g, (static_cast<float>(y) + 0.5f) / 32.0f, 1e-3f) << name << " at " << x << ", " << y;
    }
  }
}

TEST_F(ProgramLibraryTest, SharedImagesAreMadeOnceAndBoundForPasses) {
  TestProgramSet set(Programs{{fullscreen(), testshaders::text("image_write.frag")}});
  gpu::ProgramLibrary programs(set.programSet());
  EXPECT_TRUE(testsupport::built(programs.buildAllPrograms()));
  // A second call must keep the existing image, so image 0's name is unchanged.
  programs.createSharedImages();
  const GLuint first = programs.sharedImage(0);
  programs.createSharedImages();
  EXPECT_EQ(programs.sharedImage(0), first);

  const struct {
    int image;
    GLint format, width, height;
  } expected[] = {{0, GL_RGBA16F, 128, 128}, {1, GL_R32I, gpu::kCostMapWidth, gpu::kCostMapHeight}};
  for (const auto& e : expected) {
    glBindTexture(GL_TEXTURE_2D, programs.sharedImage(e.image));
    GLint format = 0, width = 0, height = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(format, e.format);
    EXPECT_EQ(width, e.width);
    EXPECT_EQ(height, e.height);
    // Both images use mirrored repeat along T.
    EXPECT_EQ(wrap, GL_MIRRORED_REPEAT);
  }

  // A pass binds image 1: the shader keeps the largest column per 4 x 8 tile.
  constexpr int kRow = gpu::kCostMapWidth;
  // Zeroing the cost map first means that any non-zero value afterwards was written by the pass.
  std::vector<GLint> zeros(static_cast<size_t>(gpu::kCostMapWidth) * gpu::kCostMapHeight, 0);
  glBindTexture(GL_TEXTURE_2D, programs.sharedImage(1));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gpu::kCostMapWidth, gpu::kCostMapHeight, GL_RED_INTEGER, GL_INT,
                  zeros.data());
  timeline::ParameterStore store;
  gpu::PassContext context{programs, store};
  gpu::ProgramPass pass(context, 16, 16, 0, 1.0f, 1, false);
  pass.execute(0.0f, 1);
  std::vector<GLint> costs(zeros.size());
  glBindTexture(GL_TEXTURE_2D, programs.sharedImage(1));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED_INTEGER, GL_INT, costs.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // A 16 x 16 pass covers 4 tiles across and 2 down: tile 0 spans columns 0 to 3 (largest 3), tile
  // 3 spans 12 to 15 (largest 15), and tile 2 of the second row spans 8 to 11 (largest 11).
  EXPECT_EQ(costs[0], 3);
  EXPECT_EQ(costs[3], 15);
  EXPECT_EQ(costs[kRow + 2], 11) << "second tile row";
  // Tile column 4 and tile row 2 lie outside the pass and keep their zeros.
  EXPECT_EQ(costs[4], 0) << "beyond the 16 x 16 pass";
  EXPECT_EQ(costs[2 * kRow], 0);
}

// A program that does not build is an error naming the program and what
// failed, with the GL's log; the library does not end the process.
TEST_F(ProgramLibraryTest, AProgramThatDoesNotBuildIsAnErrorNamingItAndItsLog) {
  // A one-program set built by hand, whose fragment stage names a path but has no text, for the
  // missing-text case.
  const gpu::ProgramRecord records[] = {{gpu::kVertexBit | gpu::kFragmentBit, 0, 0, 0, 0, 0, 0}};
  const shaders::StageSource vertex[] = {{"vertex/fullscreen.vert", fullscreen()}};
  const shaders::StageSource missing[] = {{"fragment/09.frag", nullptr}};
  TestProgramSet broken(Programs{{fullscreen(), testshaders::text("values.frag")},
                                 {fullscreen(), testshaders::text("broken.frag")}});
  // Both stages compile; the fragment stage calls a function no stage defines.
  TestProgramSet unlinked(Programs{{fullscreen(), testshaders::text("values.frag")},
                                   {fullscreen(), testshaders::text("unlinked.frag")}});
  const struct {
    const char* name;
    gpu::ProgramSet set;
    const char* error;  // a regular expression for the whole message
  } cases[] = {
      // The error is on line 6 of broken.frag, after the pasted library block:
      // the log counts the file's own lines in source string 0.
      {"compile", broken.programSet(),
       "program 1: the fragment stage does not compile: 0:6\\([0-9]+\\): error: [\\s\\S]*syntax error[\\s\\S]*"},
      {"link", unlinked.programSet(), "program 1 does not link: [\\s\\S]*glow[\\s\\S]*"},
      {"missing text", {records, {vertex, {}, {}, {}, missing, {}}, {}},
       "program 0: the fragment text fragment/09.frag is not in the build"},
  };
  // Each case uses a fresh library; the build must fail and regex_match must cover the whole
  // message.
  for (const auto& c : cases) {
    gpu::ProgramLibrary programs(c.set);
    const platform::Result<void> built = programs.buildAllPrograms();
    ASSERT_FALSE(built) << c.name;
    EXPECT_TRUE(std::regex_match(built.error().what, std::regex(c.error))) << c.name << ": " << built.error().what;
  }
}

// A log longer than any fixed buffer would hold comes back whole.
TEST_F(ProgramLibraryTest, AStageThatDoesNotCompileGivesTheProgramTheStageAndTheWholeLog) {
  // Three hundred undeclared names give one error each, making the log run past 8192 bytes.
  std::string text = "out vec4 colour;\nvoid main() {\n  float sum = 0.0;\n";
  for (int i = 0; i < 300; ++i) text += "  sum += undeclared" + std::to_string(i) + ";\n";
  text += "  colour = vec4(sum);\n}\n";
  // The index 7 appears only in the message; no program with that index exists.
  const platform::Result<GLuint> shader = gpu::compileStage(GL_FRAGMENT_SHADER, text.c_str(), 7);
  ASSERT_FALSE(shader);
  const std::string& what = shader.error().what;
  // rfind with position 0 checks that the message starts with the program and stage.
  EXPECT_EQ(what.rfind("program 7: the fragment stage does not compile: ", 0), 0u) << what.substr(0, 200);
  EXPECT_GT(what.size(), 8192u);
  EXPECT_NE(what.find("undeclared0"), std::string::npos);
  // Finding the last undeclared name shows the log was not cut short.
  EXPECT_NE(what.find("undeclared299"), std::string::npos) << "the log's end: " << what.substr(what.size() - 200);
}

// A variant is built while a frame draws: one that fails gives its program's
// own index, its failure kept for the running program to end on.
TEST_F(ProgramLibraryTest, AVariantThatDoesNotBuildFallsBackAndIsKept) {
  TestProgramSet set(Programs{{fullscreen(), testshaders::text("values.frag")}});
  gpu::ProgramLibrary programs(set.programSet());
  ASSERT_TRUE(testsupport::built(programs.buildAllPrograms()));
  // No failure may be pending before the variant is built, so the one taken below comes from it.
  ASSERT_FALSE(gpu::takeFailure());
  // The defines reach every stage; the vertex stage is compiled first.
  EXPECT_EQ(programs.variant(0, "#error this variant does not build\n"), 0);
  // The failure can be taken only once; it stays stored until taken.
  const std::optional<platform::Error> failure = gpu::takeFailure();
  ASSERT_TRUE(failure);
  EXPECT_TRUE(std::regex_match(failure->what, std::regex("program 0: the vertex stage does not compile: "
                                                         "[\\s\\S]*this variant does not build[\\s\\S]*")))
      << failure->what;
  const int good = programs.variant(0, "#define UNUSED 1\n");
  // The next good variant is appended at programCount, which shows the failed one took no slot.
  EXPECT_EQ(good, programs.programCount()) << "the failed variant took no index";
  EXPECT_NE(programs.programName(good), 0u);
}

// A compiled stage object keeps the compiler's intermediate form of its text
// for as long as it exists: tens of megabytes over the show's programs.
TEST_F(ProgramLibraryTest, BuiltProgramsAndVariantsKeepNoStageObjects) {
  // A base program and one of its variants are both checked for attached stage objects after
  // building.
  TestProgramSet set(Programs{{fullscreen(), testshaders::text("values.frag")}});
  gpu::ProgramLibrary programs(set.programSet());
  ASSERT_TRUE(testsupport::built(programs.buildAllPrograms()));
  const int variant = programs.variant(0, "#define UNUSED 1\n");
  ASSERT_NE(variant, 0);
  for (int index : {0, variant}) {
    GLint attached = -1;
    // Zero attached stages means each stage was detached once the program linked.
    gl::GetProgramiv(programs.programName(index), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0) << "program " << index;
  }
}

}  // namespace
