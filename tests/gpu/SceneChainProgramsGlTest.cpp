// The show's programs of the main scene frame, built from the embedded texts:
// particles, reflection pyramid, feedback, probe prefilter, the scene chain's
// bright-pixel clamp (and its two spare copies), occlusion and its
// upsampling, and the programs nothing draws. The fixtures
// are small images with known geometry; the passes run with the defaults the
// texts declare.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShowUniforms.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/ShaderLibraryReference.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::Rgba;
namespace program = gpu::program;
namespace u = shaders::uniforms;

// The clamp's mode; its two spare copies share its text.
constexpr GLint kModeLocation = u::fireflyClamp::mode;

// Each program with the locations its pass or its binding rows write: a
// location the text drops or misnames would silently keep its default.
struct ProgramCase {
  int program;
  std::vector<GLint> locations;
};

const std::vector<ProgramCase>& programCases() {
  static const std::vector<ProgramCase> cases = {
      {program::particleDraw,
       {u::particleDraw::eye, u::particleDraw::viewDirection, u::particleDraw::viewUp, u::particleDraw::projection,
        u::particleDraw::fieldOfView, u::particleDraw::previousEye, u::particleDraw::previousDirection,
        u::particleDraw::previousUp, u::particleDraw::stateSize, u::particleDraw::tint, u::particleDraw::brightness,
        u::particleDraw::aperture, u::particleDraw::focusDistance, u::particleDraw::maxBlurRadius,
        u::particleDraw::motionScale, u::particleDraw::debugRectEnabled, u::particleDraw::debugRectMax,
        u::particleDraw::debugRectMin, u::particleDraw::inverseResolution}},
      {program::particleUpdate, {u::particleUpdate::stateSize, u::particleUpdate::resetFlag}},
      {program::fireflyClamp, {kModeLocation}},
      {program::fireflyClampSpareA, {kModeLocation}},
      {program::fireflyClampSpareB, {kModeLocation}},
      {program::pyramidLevel,
       {u::pyramidLevel::viewDirection, u::pyramidLevel::viewUp, u::pyramidLevel::fieldOfView,
        u::pyramidLevel::depthTolerance, u::pyramidLevel::jitter, u::pyramidLevel::inverseResolution,
        u::pyramidLevel::sourceLevel, u::pyramidLevel::frameCounter}},
      {program::pyramidResolve,
       {u::pyramidResolve::fadeDistance, u::pyramidResolve::viewMode, u::pyramidResolve::inverseResolution}},
      {program::occlusion,
       {u::occlusion::viewDirection, u::occlusion::viewUp, u::occlusion::fieldOfView, u::occlusion::radius,
        u::occlusion::pixelRadius, u::occlusion::steps, u::occlusion::directions, u::occlusion::orthoBlend,
        u::occlusion::orthoSize, u::occlusion::inverseResolution}},
      {program::occlusionUpsample, {}},
      {program::feedbackCopy, {}},
      {program::cubePrefilter,
       {u::cubePrefilter::roughness, u::cubePrefilter::forward, u::cubePrefilter::faceUp,
        u::cubePrefilter::sampleScale, u::cubePrefilter::refine, u::cubePrefilter::inverseResolution}},
      {program::horizontalShift, {u::horizontalShift::shift, u::horizontalShift::inverseResolution}},
      {program::flatColour, {u::flatColour::flatColour}},
      {program::posterPrint,
       {u::posterPrint::toneOn, u::posterPrint::paperOn, u::posterPrint::frameOn, u::posterPrint::inverseResolution}},
      {program::colourMonitor, {u::colourMonitor::lumaWaveform, u::colourMonitor::strength}},
      {program::storageBlur, {u::storageBlur::parameterOffset, u::storageBlur::inverseResolution}},
      {program::storageWarp, {u::storageWarp::parameterOffset, u::storageWarp::inverseResolution}},
      {program::storageNoise, {u::storageNoise::parameterOffset}},
      {program::storageScaledCopy, {u::storageScaledCopy::parameterOffset}},
  };
  return cases;
}

class SceneChainProgramsTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    programs_ = new gpu::ProgramLibrary(gpu::showProgramSet());
    for (const ProgramCase& c : programCases()) {
      EXPECT_TRUE(testsupport::built(programs_->buildProgram(c.program)));
      programs_->scanActiveLocations(c.program);
    }
  }
  static void TearDownTestSuite() {
    delete programs_;
    programs_ = nullptr;
  }

  void TearDown() override {
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    GlTest::TearDown();
  }

  // A half-float texture like the show's targets, sampled without filtering.
  GLuint makeTexture(int width, int height, const std::vector<Rgba>& pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(texture);
    return texture;
  }

  // Runs `program` as a pass of full size width x height at `scale` over the
  // inputs; returns its output. `setUniforms` runs with the program current.
  std::vector<Rgba> runPass(int program, int width, int height, float scale, const std::vector<GLuint>& inputs,
                            const std::function<void()>& setUniforms = {}) {
    gpu::PassContext context{*programs_, store_};
    gpu::ProgramPass pass(context, width, height, program, scale, 1, false);
    for (GLuint input : inputs) pass.appendInput(input);
    programs_->useProgram(program);
    if (setUniforms) setUniforms();
    pass.execute(0.0f, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "program " << program;
    return testsupport::readTexture(pass.output(0), 0);
  }

  // A cube map of faces size x size, with mip chains and seamless filtering
  // as the probes have; `texelOf(face, x, y)` in GL face order.
  template <typename TexelOf>
  GLuint makeCubeMap(int size, TexelOf texelOf) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    std::vector<Rgba> pixels(static_cast<size_t>(size * size));
    for (int face = 0; face < 6; ++face) {
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) pixels[y * size + x] = texelOf(face, x, y);
      }
      glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA16F, size, size, 0, GL_RGBA,
                   GL_FLOAT, pixels.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::GenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    textures_.push_back(texture);
    return texture;
  }

  // One face of a prefiltered level from `source`, as the probe filter
  // draws it: the +Z face's camera, roughness, sample scale and stage.
  std::vector<Rgba> prefilterFace(GLuint source, int faceSize, float roughness, float sampleScale, bool refine) {
    const auto output = runPass(program::cubePrefilter, faceSize, faceSize, 1.0f, {}, [&] {
      gl::Uniform1f(u::cubePrefilter::roughness, roughness);
      gl::Uniform3f(u::cubePrefilter::forward, 0.0f, 0.0f, 1.0f);
      gl::Uniform3f(u::cubePrefilter::faceUp, 0.0f, -1.0f, 0.0f);
      gl::Uniform1f(u::cubePrefilter::sampleScale, sampleScale);
      gl::Uniform1f(u::cubePrefilter::refine, refine ? 1.0f : 0.0f);
      gl::ActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_CUBE_MAP, source);
    });
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return output;
  }

  static gpu::ProgramLibrary* programs_;
  timeline::ParameterStore store_;  // empty: no binding row uploads, the texts' defaults hold
  std::vector<GLuint> textures_;
};

gpu::ProgramLibrary* SceneChainProgramsTest::programs_ = nullptr;

bool sameRgba(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(SceneChainProgramsTest, EveryTextCompilesLinksAndKeepsTheLocationsItsPassWrites) {
  for (const ProgramCase& c : programCases()) {
    GLint linked = GL_FALSE;
    gl::GetProgramiv(programs_->programName(c.program), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << "program " << c.program;
    for (GLint location : c.locations) {
      EXPECT_TRUE(programs_->hasUniform(c.program, location)) << "program " << c.program << " location " << location;
    }
  }
}

TEST_F(SceneChainProgramsTest, BrightPixelClampCopiesBelowModeOneAndRemovesALoneFireflyFromModeOneUp) {
  constexpr int kSize = 16;
  // Values exact in half floats, some far above 1.
  std::vector<Rgba> varied(kSize * kSize);
  for (size_t i = 0; i < varied.size(); ++i) {
    varied[i] = {static_cast<float>(i % 7) / 4.0f, static_cast<float>(i % 5) * 3.0f, static_cast<float>(i % 11) / 8.0f,
                 static_cast<float>(i % 3) / 2.0f};
  }
  const std::vector<Rgba> black(kSize * kSize, {0.0f, 0.0f, 0.0f, 1.0f});
  std::vector<Rgba> firefly = black;
  firefly[5 * kSize + 9] = {1.0f, 1.0f, 1.0f, 1.0f};

  const struct {
    float mode;
    const std::vector<Rgba>& input;
    const std::vector<Rgba>& expected;
  } cases[] = {
      {0.0f, varied, varied}, {0.5f, firefly, firefly}, {1.0f, firefly, black},
      {2.0f, firefly, black}, {3.0f, firefly, black},
  };
  for (const auto& c : cases) {
    const GLuint input = makeTexture(kSize, kSize, c.input);
    const auto output = runPass(program::fireflyClamp, kSize, kSize, 1.0f, {input}, [&] { gl::Uniform1f(kModeLocation, c.mode); });
    const auto mismatch = std::mismatch(output.begin(), output.end(), c.expected.begin(), sameRgba);
    EXPECT_EQ(mismatch.first, output.end())
        << "mode " << c.mode << ": first difference at texel " << (mismatch.first - output.begin());
  }
}

// A view of a scene seen by the occlusion pass's default camera (at the
// origin looking down -z, up +y, 60 degrees): per texel of the full-size
// input, the distance along the view ray in alpha and the world normal.
struct ViewFixture {
  std::vector<Rgba> colourDepth;
  std::vector<Rgba> normals;
};

// Visible surface along a unit view ray: distance and normal.
struct Hit {
  float distance;
  std::array<float, 3> normal;
};

template <typename Surface>
ViewFixture viewOf(int size, Surface surface) {
  ViewFixture view{std::vector<Rgba>(size * size), std::vector<Rgba>(size * size)};
  const float focal = 0.5f / std::tan(reference::halfFieldOfView(60.0f));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float d[3] = {(static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 0.5f,
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 0.5f, -focal};
      const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (float& c : d) c /= length;
      const Hit hit = surface(d);
      view.colourDepth[y * size + x] = {0.5f, 0.5f, 0.5f, hit.distance};
      view.normals[y * size + x] = {hit.normal[0], hit.normal[1], hit.normal[2], 0.0f};
    }
  }
  return view;
}

// The plane z = -5 facing the camera.
Hit openPlane(const float* d) { return {-5.0f / d[2], {0.0f, 0.0f, 1.0f}}; }

// An inside corner: the planes x + z = -5 and -x + z = -5 meet at right
// angles along the line x = 0, z = -5, opening towards the camera.
Hit insideCorner(const float* d) {
  const float left = -5.0f / (d[0] + d[2]);
  const float right = -5.0f / (-d[0] + d[2]);
  const float s = std::sqrt(0.5f);
  return left < right ? Hit{left, {s, 0.0f, s}} : Hit{right, {-s, 0.0f, s}};
}

TEST_F(SceneChainProgramsTest, OcclusionIsNoneOnAnOpenPlaneAndClearInAnInsideCorner) {
  constexpr int kInput = 64;
  constexpr int kPass = kInput / 2;
  const auto occlusionOf = [&](const ViewFixture& view) {
    return runPass(program::occlusion, kInput, kInput, 2.0f,
                   {makeTexture(kInput, kInput, view.colourDepth), makeTexture(kInput, kInput, view.normals)});
  };

  // Taps beyond the image edge read the edge texel's depth along their own
  // rays, which bends the plane near the border: only the inside counts.
  constexpr int kMargin = 8;
  const auto plane = occlusionOf(viewOf(kInput, openPlane));
  for (int y = kMargin; y < kPass - kMargin; ++y) {
    for (int x = kMargin; x < kPass - kMargin; ++x) EXPECT_GT(plane[y * kPass + x].r, 0.97f) << "at " << x << ", " << y;
  }

  const auto corner = occlusionOf(viewOf(kInput, insideCorner));
  // Along the fold (the middle columns), well inside the image.
  for (int y = kMargin; y < kPass - kMargin; ++y) {
    const float fold = std::min(corner[y * kPass + kPass / 2 - 1].r, corner[y * kPass + kPass / 2].r);
    EXPECT_LT(fold, 0.88f) << "row " << y;
  }
  for (const auto& pixel : corner) {
    EXPECT_FALSE(std::isnan(pixel.r));
    EXPECT_EQ(pixel.a, 1.0f);
  }
}

// Left of the middle the view has no usable normal: sky (far, normal zero),
// as a silhouette's selected texel can be, or the inside corner with normals
// too short to have a direction. Pass pixels there select such a texel
// whatever their offset in the 2 x 2 block and show no occlusion; normalising
// a zero normal gives no number, which some drivers' clamps pass on.
TEST_F(SceneChainProgramsTest, OcclusionIsNoneWhereTheSelectedTexelHasNoNormal) {
  constexpr int kInput = 32;
  constexpr int kPass = kInput / 2;
  const struct {
    const char* what;
    float depth;        // 0 keeps the corner's
    float normalScale;  // of the corner's unit normals
  } cases[] = {{"sky", 1000.0f, 0.0f}, {"a normal of length 1e-5", 0.0f, 1e-5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ViewFixture view = viewOf(kInput, insideCorner);
    for (int y = 0; y < kInput; ++y) {
      for (int x = 0; x < kInput / 2; ++x) {
        if (c.depth > 0.0f) view.colourDepth[y * kInput + x].a = c.depth;
        Rgba& n = view.normals[y * kInput + x];
        n = {n.r * c.normalScale, n.g * c.normalScale, n.b * c.normalScale, 0.0f};
      }
    }
    const auto output =
        runPass(program::occlusion, kInput, kInput, 2.0f,
                {makeTexture(kInput, kInput, view.colourDepth), makeTexture(kInput, kInput, view.normals)});
    int occluded = 0;
    for (int y = 0; y < kPass; ++y) {
      for (int x = 0; x < kPass; ++x) {
        const Rgba& p = output[y * kPass + x];
        if (x < kPass / 2 && !sameRgba(p, Rgba{1.0f, 1.0f, 1.0f, 1.0f})) {
          if (occluded++ == 0) ADD_FAILURE() << "first at " << x << ", " << y << ": " << p.r;
        }
        if (x >= kPass / 2) {
          EXPECT_TRUE(std::isfinite(p.r)) << "corner at " << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(occluded, 0) << "of " << kPass * kPass / 2 << " pixels without a normal";
  }
}

TEST_F(SceneChainProgramsTest, OcclusionUpsamplingGivesOneWithoutANormalAndKeepsAnEvenOcclusionElsewhere) {
  constexpr int kInput = 32;
  constexpr int kPass = kInput / 2;
  // Sky (no normal) on the left half of the view, the open plane on the right.
  ViewFixture view = viewOf(kInput, openPlane);
  for (int y = 0; y < kInput; ++y) {
    for (int x = 0; x < kInput / 2; ++x) view.normals[y * kInput + x] = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  const std::vector<Rgba> occlusion(kPass * kPass, {0.25f, 0.25f, 0.25f, 1.0f});
  const auto output = runPass(program::occlusionUpsample, kInput, kInput, 2.0f,
                              {makeTexture(kPass, kPass, occlusion), makeTexture(kInput, kInput, view.colourDepth),
                               makeTexture(kInput, kInput, view.normals)});
  for (int y = 0; y < kPass; ++y) {
    for (int x = 0; x < kPass; ++x) {
      const float expected = x < kPass / 2 ? 1.0f : 0.25f;
      EXPECT_NEAR(output[y * kPass + x].r, expected, 1e-3f) << "at " << x << ", " << y;
    }
  }
}

TEST_F(SceneChainProgramsTest, ProbePrefilterGivesBackAnEvenEnvironmentInBothStages) {
  // Every sample of an even environment has its colour, so whatever the
  // weights, a correctly normalised filter returns it; a group mean or
  // weight sum that is off, or a sample direction that is not a number,
  // shows here.
  const Rgba even{0.25f, 0.5f, 2.0f, 1.0f};
  const GLuint source = makeCubeMap(16, [&](int, int, int) { return even; });
  const struct {
    float roughness;
    bool refine;
  } cases[] = {{0.1f, false}, {0.3f, false}, {0.7f, false}, {1.0f, false}, {0.5f, true}};
  for (const auto& c : cases) {
    const auto face = prefilterFace(source, 8, c.roughness, 0.05f, c.refine);
    for (size_t i = 0; i < face.size(); ++i) {
      const Rgba& p = face[i];
      ASSERT_NEAR(p.r, even.r, 1e-3f) << "roughness " << c.roughness << " refine " << c.refine << " texel " << i;
      ASSERT_NEAR(p.g, even.g, 1e-3f) << "roughness " << c.roughness << " refine " << c.refine << " texel " << i;
      ASSERT_NEAR(p.b, even.b, 2e-3f) << "roughness " << c.roughness << " refine " << c.refine << " texel " << i;
      ASSERT_EQ(p.a, 1.0f);
    }
  }
}

}  // namespace

