// The ray-march programs marchBlock and marchWorld built from the show's texts and run
// through their four passes on small targets, with the passes between them
// left out: the reflection image stands in for the blurred reflections and
// the final pass applies no occlusion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShowUniforms.h"
#include "platform/GlEntryPoints.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::Rgba;

// Each pass of the chain is built at this size.
constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kMarchPrograms[] = {gpu::program::marchBlock, gpu::program::marchWorld};

// The library and its programs are built once per suite and shared across tests. Each test still
// builds its own passes and parameter store.
class MarchProgramsTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    programs_ = new gpu::ProgramLibrary(gpu::showProgramSet());
    for (int program : kMarchPrograms) {
      EXPECT_TRUE(testsupport::built(programs_->buildProgram(program)));
      // This runs after each build and before the shared images are created, for each march
      // program.
      programs_->scanActiveLocations(program);
    }
    programs_->createSharedImages();
  }
  static void TearDownTestSuite() { delete programs_; }

  // The link is checked again before every test, so that a failed build stops the test instead of
  // drawing with a broken program.
  void SetUp() override {
    GlTest::SetUp();
    for (int program : kMarchPrograms) {
      GLint linked = GL_FALSE;
      gl::GetProgramiv(programs_->programName(program), GL_LINK_STATUS, &linked);
      ASSERT_EQ(linked, GL_TRUE) << "program " << program;
    }
  }

  // Runs coarse, primary, reflection and final pass; returns the picture.
  struct Chain {
    // The inputs are wired so that primary takes all of coarse's outputs. Reflection takes
    // primary's first two outputs. Final takes every output of primary and then of reflection.
    Chain(gpu::PassContext& context, int program)
        : coarse(context, kWidth, kHeight, program, 8.0f, 1, false),
          primary(context, kWidth, kHeight, program, 1.0f, 4, false),
          reflection(context, kWidth, kHeight, program, 2.0f, 1, false),
          final(context, kWidth, kHeight, program, 1.0f, 1, false) {
      coarse.passIndex = shaders::march_pass::coarse;
      primary.passIndex = shaders::march_pass::primary;
      reflection.passIndex = shaders::march_pass::reflection;
      final.passIndex = shaders::march_pass::final;
      primary.appendOutputsOf(coarse);
      reflection.appendInput(primary.output(0));
      reflection.appendInput(primary.output(1));
      final.appendOutputsOf(primary);
      final.appendOutputsOf(reflection);
      final.setPassFlag(1.0f);
    }
    // The order matters, because each pass reads the textures written by the passes before it.
    void run() {
      coarse.execute(0.0f, 1);
      primary.execute(0.0f, 2);
      reflection.execute(0.0f, 5);
      final.execute(0.0f, 8);
    }
    gpu::ProgramPass coarse, primary, reflection, final;
  };

  // The program is unbound again so that no later draw inherits it as current.
  static void set1f(int program, GLint location, float v) {
    programs_->useProgram(program);
    gl::Uniform1f(location, v);
    gl::UseProgram(0);
  }
  static void set3f(int program, GLint location, float x, float y, float z) {
    programs_->useProgram(program);
    gl::Uniform3f(location, x, y, z);
    gl::UseProgram(0);
  }

  // The library is owned through this raw pointer and deleted in TearDownTestSuite.
  static gpu::ProgramLibrary* programs_;
  timeline::ParameterStore store_;
  // store_ is declared above context_ so that it is constructed first, since the context takes a
  // reference to it.
  gpu::PassContext context_{*programs_, store_};
};

gpu::ProgramLibrary* MarchProgramsTest::programs_ = nullptr;

TEST_F(MarchProgramsTest, BothWorldsDrawAFinitePicture) {
  for (int program : kMarchPrograms) {
    Chain chain(context_, program);
    chain.run();
    // The GL error check covers the whole chain.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "program " << program;
    int w = 0, h = 0;
    const std::vector<Rgba> picture = testsupport::readTexture(chain.final.output(0), 0, &w, &h);
    testsupport::writePng("march_" + std::to_string(program) + ".png", w, h, picture);
    // Every pixel of the final picture must be finite and non-negative in red, green and blue.
    for (const Rgba& p : picture) {
      ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b)) << "program " << program;
      ASSERT_GE(std::min({p.r, p.g, p.b}), 0.0f) << "program " << program;
    }
  }
}

}  // namespace
