// The node kinds with the show's own programs: what their texts must give
// the passes (a copying feedback, the pyramid's empty levels and its level
// choice, particles too dim to draw).
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gpu/FeedbackPass.h"
#include "gpu/ParticlePass.h"
#include "gpu/ReflectionPyramidPass.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "shaders/ShowUniforms.h"
#include "tests/gpu/ShaderLibraryReference.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "timeline/ParameterSlots.h"

namespace {

using testsupport::Rgba;

constexpr int kWidth = 32;
constexpr int kHeight = 18;

// A half-float texture of kWidth x kHeight whose every mip level is filled
// by `fill(level)`, sampled trilinearly.
GLuint mippedTexture(const std::function<Rgba(int level)>& fill) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int level = 0; (kWidth >> level) > 0 || (kHeight >> level) > 0; ++level) {
    const int w = std::max(1, kWidth >> level);
    const int h = std::max(1, kHeight >> level);
    std::vector<Rgba> pixels(static_cast<size_t>(w * h), fill(level));
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, pixels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

GLuint flatTexture(Rgba value) {
  return mippedTexture([value](int) { return value; });
}

class ShowProgramNodeTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    gpu::setScreenSize({kWidth, kHeight});
    store_.addParameter(timeline::slots::kFieldOfView + 1);
    store_.valueAt(timeline::slots::kFieldOfView) = 60.0f;
  }

  // One of the show's programs by its texts.
  static testsupport::TestProgram show(int program) { return testsupport::showProgram(program); }

  // Runs `program` as a pass of kWidth x kHeight over `inputs`.
  std::vector<Rgba> runPass(scenetest::StandInPrograms& programs, int program, std::vector<GLuint> inputs,
                            int outputs, std::optional<float> passFlag = std::nullopt, int output = 0) {
    gpu::PassContext context{programs.library(), store_};
    gpu::ProgramPass pass(context, kWidth, kHeight, program, 1.0f, outputs, false);
    for (GLuint input : inputs) pass.appendInput(input);
    if (passFlag) pass.setPassFlag(*passFlag);
    pass.execute(0.0f, 1);
    return testsupport::readTexture(pass.output(output), 0);
  }

  timeline::ParameterStore store_;
};

TEST_F(ShowProgramNodeTest, FeedbackCopiesItsFirstInput) {
  scenetest::StandInPrograms programs({{gpu::kFeedbackProgram, show(gpu::kFeedbackProgram)}});
  // A frame counter other than 0: the pass writes it to location 0, which
  // must not reach the program's sampler.
  uint32_t frames = 7;
  gpu::PassContext context{programs.library(), store_, &frames};
  gpu::FeedbackPass feedback(context);
  auto source = gpu::createRenderTarget(kWidth, kHeight, 1, true);
  source->beginTarget();
  glClearColor(0.25f, 0.5f, 0.75f, 3.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, 5, 7);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(2.0f, 0.0f, 1.0f, 40.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  source->endTarget();
  feedback.appendInput(source->colourTexture(0));
  const std::vector<Rgba> in = testsupport::readTexture(source->colourTexture(0), 0);
  for (int run = 0; run < 3; ++run) {
    feedback.execute(0.0f, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "run " << run;
    const std::vector<Rgba> out = testsupport::readTexture(feedback.output(0), 0);
    ASSERT_EQ(in.size(), out.size());
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_TRUE(in[i].r == out[i].r && in[i].g == out[i].g && in[i].b == out[i].b && in[i].a == out[i].a)
          << "run " << run << " texel " << i << ": " << in[i].r << "," << in[i].a << " vs " << out[i].r << ","
          << out[i].a;
    }
  }
}

TEST_F(ShowProgramNodeTest, PyramidLevelWithoutWeightStoresZero) {
  scenetest::StandInPrograms programs({{gpu::kPyramidLevelProgram, show(gpu::kPyramidLevelProgram)}});
  // Source level 1 whose stored weights are all 0: the centre and every
  // neighbour weigh nothing.
  const std::vector<GLuint> inputs = {flatTexture({1, 0.5f, 0.25f, 1}), flatTexture({0, 0, 1, 0}),
                                      flatTexture({0, 0, 0, 5}), flatTexture({0, 0, 0, 0.3f})};
  for (int output : {0, 1}) {
    for (const Rgba& p : runPass(programs, gpu::kPyramidLevelProgram, inputs, 2, 1.0f, output)) {
      ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0) << "output " << output;
    }
  }
}

TEST_F(ShowProgramNodeTest, PyramidResolveReadsLevelZeroForAMirrorAndHigherLevelsForRoughSurfaces) {
  scenetest::StandInPrograms programs({{gpu::kPyramidResolveProgram, show(gpu::kPyramidResolveProgram)}});
  // Level k of the colour pyramid holds k in red; reflections travelled 1.
  const GLuint colours = mippedTexture([](int level) { return Rgba{static_cast<float>(level), 0, 0, 1}; });
  const GLuint normals = flatTexture({0, 0, 1, 1});
  const GLuint distances = flatTexture({0, 0, 0, 1});
  const struct {
    float roughness;
    bool levelZero;
  } cases[] = {{0.0f, true}, {0.6f, false}};
  for (const auto& c : cases) {
    const std::vector<Rgba> out =
        runPass(programs, gpu::kPyramidResolveProgram, {colours, normals, distances, flatTexture({0, 0, 0, c.roughness})}, 1);
    const Rgba centre = out[static_cast<size_t>((kHeight / 2) * kWidth + kWidth / 2)];
    if (c.levelZero) {
      EXPECT_EQ(centre.r, 0.0f) << "roughness 0 resolves at level 0";
      EXPECT_GT(centre.a, 0.0f);
    } else {
      EXPECT_GT(centre.r, 0.5f) << "roughness " << c.roughness;
    }
  }
}

// The pass leaves the field of view to the draw program's
// binding row: the row's upload must reach the program with the store's
// value when the sprites are drawn.
TEST_F(ShowProgramNodeTest, ParticlesDrawWithTheFieldOfViewOfTheirBindingRow) {
  constexpr int kUpdate = gpu::program::particleUpdate;
  constexpr GLint kFieldOfViewLocation = shaders::uniforms::particleDraw::fieldOfView;
  gpu::ProgramLibrary programs(gpu::showProgramSet());
  for (int program : {gpu::kParticleDrawProgram, kUpdate}) {
    ASSERT_TRUE(testsupport::built(programs.buildProgram(program)));
    programs.scanActiveLocations(program);
  }
  programs.createSharedImages();
  ASSERT_NE(programs.boundValues(gpu::kParticleDrawProgram, kFieldOfViewLocation, store_), nullptr)
      << "the draw program has a binding row for its field of view";
  // Unlike the program's default of 60.
  store_.valueAt(timeline::slots::kFieldOfView) = 45.0f;
  gpu::PassContext context{programs, store_};
  gpu::ParticlePass particles(context);
  particles.setUpdateProgram(kUpdate);
  const GLuint far = flatTexture({0, 0, 0, 1000});
  particles.appendInput(far);
  particles.execute(0.0f, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(SDL_GL_GetProcAddress("glGetUniformfv"));
  ASSERT_NE(getUniform, nullptr);
  GLfloat drawn = 0.0f;
  getUniform(programs.programName(gpu::kParticleDrawProgram), kFieldOfViewLocation, &drawn);
  EXPECT_EQ(drawn, 45.0f);
  glDeleteTextures(1, &far);
}

TEST_F(ShowProgramNodeTest, ParticlesWithAColourOfLengthUpToOneHundredthAreNotDrawn) {
  constexpr int kUpdate = gpu::program::particleUpdate;
  scenetest::StandInPrograms programs(
      {{gpu::kParticleDrawProgram, show(gpu::kParticleDrawProgram)},
       {kUpdate, scenetest::fullscreen("particle_pair.frag")}});
  gpu::setScreenSize({128, 72});
  // The camera stands at (1, 1, 1) looking down -z, as the draw program's
  // defaults have it; particles 0 and 1 sit 6 units ahead.
  const float camera[9] = {1, 1, 1, 0, 0, -1, 0, 1, 0};
  for (int i = 0; i < 9; ++i) store_.valueAt(timeline::slots::kCameraPosition + i) = camera[i];
  store_.storePrevious();
  gpu::PassContext context{programs.library(), store_};
  gpu::ParticlePass particles(context);
  // Sprites of the smallest radius, 2 pixels, rather than the default
  // maximum of 1, which can fall between pixel centres.
  programs.library().useProgram(gpu::kParticleDrawProgram);
  gl::Uniform1f(shaders::uniforms::particleDraw::maxBlurRadius, 8.0f);
  const GLuint far = flatTexture({0, 0, 0, 1000});
  particles.appendInput(far);
  particles.execute(0.0f, 1);
  const std::vector<Rgba> out = testsupport::readTexture(particles.output(0), 0);
  // Particle 0 projects to the centre, particle 1 half a unit to its right.
  const float right = 0.5f / 6.0f / std::tan(reference::halfFieldOfView(60.0f)) * 36.0f;
  const auto brightness = [&](int x, int y) {
    const Rgba& p = out[static_cast<size_t>(y * 128 + x)];
    return p.r + p.g + p.b;
  };
  float centre = 0.0f, dim = 0.0f;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      centre += brightness(64 + dx, 36 + dy);
      dim += brightness(64 + static_cast<int>(std::lround(right)) + dx, 36 + dy);
    }
  }
  EXPECT_GT(centre, 0.0f) << "the bright particle is drawn";
  EXPECT_EQ(dim, 0.0f) << "the dim one is not";
}

}  // namespace
