// The show's ray-march program marchWorld through the main scene's real march
// graph (with the show's programs of its other nodes) on small targets: ray
// distances against the closed form, the renderer's switches, view modes, a
// probe capture at aspect 1, finite pictures of the world, and the graph's
// inputs against the samplers each pass's variant reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gpu/CostMap.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "scenes/MainScene.h"
#include "tests/gpu/ShaderLibraryReference.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "tests/support/MainSceneRig.h"

namespace {

using testsupport::Rgba;
using Vec3 = std::array<float, 3>;

constexpr int kMarch = gpu::program::marchWorld;
constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr float kFar = 1000.0f;

// Uniform locations of the renderer the tests switch.
namespace march = shaders::uniforms::marchWorld;
constexpr GLint kMaxRelaxation = march::maxRelaxation;
constexpr GLint kViewMode = march::viewMode;
constexpr GLint kMissThreshold = march::missThreshold;
constexpr GLint kAnalyticSky = march::analyticSky;
constexpr GLint kReflectionStrength = march::reflectionStrength;
constexpr GLint kBumpMapping = march::bumpMapping;
constexpr GLint kPlaneOnly = march::planeOnly;
constexpr GLint kCoarseIterations = march::coarseIterations;
constexpr GLint kLetteringHalfSize = march::letteringHalfSize;
constexpr GLint kNebula = march::nebulaEnabled;

struct Camera {
  Vec3 position;
  Vec3 forward;
  Vec3 up = {0.0f, 1.0f, 0.0f};
};

Vec3 normalize(Vec3 v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

Vec3 cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The primary ray's direction through the centre of pixel (x, y) of a
// width x height target: the renderer's perspective camera.
Vec3 rayDirection(const Camera& camera, int x, int y, int width, int height, float fov = 60.0f) {
  const float qx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
  const float qy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
  const float ax = qx * static_cast<float>(width) / static_cast<float>(height);
  const float h = reference::halfFieldOfView(fov);
  const float gz = 0.5f / std::tan(h);
  const Vec3 right = cross(camera.forward, camera.up);
  Vec3 d{};
  for (size_t i = 0; i < 3; ++i) d[i] = right[i] * ax / 2.0f + camera.up[i] * qy / 2.0f + camera.forward[i] * gz;
  return normalize(d);
}

class MarchWorldTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    // The show's programs of the march graph, as the graph lists them.
    std::map<int, testsupport::TestProgram> show{{kMarch, testsupport::showProgram(kMarch)}};
    {
      gpu::ProgramLibrary unbuilt(gpu::showProgramSet());
      timeline::ParameterStore none;
      gpu::PassContext listing{unbuilt, none};
      for (int program : scenes::buildMarchGraph(listing)->programs()) show[program] = testsupport::showProgram(program);
    }
    programs_ = new scenetest::StandInPrograms(show);
  }
  static void TearDownTestSuite() { delete programs_; }

  void SetUp() override {
    GlTest::SetUp();
    gpu::setScreenSize({kWidth, kHeight});
    // The stand-in set has no binding rows: every uniform of the program
    // keeps what the tests set or its declared default.
    rig_ = std::make_unique<testsupport::MainSceneRig>(programs_->library());
    scene_ = rig_->makeScene(kMarch);
    gpu::clearCostMap(programs_->library());
    // The lettering reads the caption layers, which these tests do not build.
    set(kLetteringHalfSize, {0.0f, 0.0f, 0.0f});
  }

  void TearDown() override {
    for (GLint location : {kMaxRelaxation, kViewMode, kAnalyticSky, kPlaneOnly, kNebula}) set(location, {0.0f});
    set(kMaxRelaxation, {1.0f});
    set(kMissThreshold, {10.0f});
    set(kCoarseIterations, {96.0f});
    set(kReflectionStrength, {1.0f});
    set(kBumpMapping, {1.0f});
    set(kLetteringHalfSize, {10.0f, 10.0f, 10.0f});
    GlTest::TearDown();
  }

  static void set(GLint location, std::vector<float> values) {
    // Through the library, so that the passes' variants of the program get
    // the value too.
    programs_->library().setUniformValues(kMarch, location, values);
    gl::UseProgram(0);
  }

  static void setCamera(const Camera& camera) {
    set(march::cameraPosition, {camera.position[0], camera.position[1], camera.position[2]});
    set(march::cameraForward, {camera.forward[0], camera.forward[1], camera.forward[2]});
    set(march::cameraUp, {camera.up[0], camera.up[1], camera.up[2]});
    set(march::fieldOfView, {60.0f});
  }

  struct View {
    std::vector<Rgba> picture;
    int width = 0, height = 0;
  };

  // renderView into a target of the screen size.
  View render(const Camera& camera, bool capture = false) {
    setCamera(camera);
    const gpu::ScreenSize screen = gpu::screenSize();
    auto target = gpu::createRenderTarget(screen.width, screen.height, 1, true);
    target->beginTarget();
    scene_->renderView(0.0f, 0.0f, capture);
    target->endTarget();
    // The pyramid's levels 7 and 8 do not exist at this size; their draws
    // fail as incomplete framebuffers and leave the error flag set.
    while (glGetError() != GL_NO_ERROR) {
    }
    View view;
    view.picture = testsupport::readTexture(target->colourTexture(0), 0, &view.width, &view.height);
    return view;
  }

  std::vector<Rgba> node(gpu::NodeHandle handle, int output = 0) {
    return testsupport::readTexture(rig_->resources.marchGraph->node(handle).output(output), 0);
  }

  const scenes::MarchGraphNodes& nodes() const { return rig_->resources.marchNodes; }

  // The cost map's cells summed over the tiles of the screen, then cleared.
  int64_t costMapSum() {
    const std::vector<int32_t> cells = testsupport::readCostMap(programs_->library());
    gpu::clearCostMap(programs_->library());
    int64_t sum = 0;
    for (int32_t cell : cells) sum += cell;
    return sum;
  }

  static scenetest::StandInPrograms* programs_;
  std::unique_ptr<testsupport::MainSceneRig> rig_;
  std::unique_ptr<scenes::MainScene> scene_;
};

scenetest::StandInPrograms* MarchWorldTest::programs_ = nullptr;

// Between the side walls (|x| 3 to 7 with the default offset), above open
// ground: a camera tilted down and one tilted up.
const Camera kDownTilted{{0.0f, 2.0f, 0.0f}, normalize({0.0f, -0.4f, -1.0f})};
const Camera kUpTilted{{0.0f, 2.0f, 0.0f}, normalize({0.0f, 0.6f, -1.0f})};

TEST_F(MarchWorldTest, RaysMeetTheGroundPlaneAtItsClosedFormDistance) {
  // Straight down from 1.5 units: the ground between the walls fills the
  // view, nothing stands in front of it, and every ray reports the plane
  // distance.
  const Camera down{{0.0f, 1.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  for (float planeOnly : {0.0f, 1.0f}) {
    set(kPlaneOnly, {planeOnly});
    const Camera cameras[] = {down, kDownTilted, kUpTilted};
    for (const Camera& camera : cameras) {
      const View view = render(camera);
      const bool openGround = &camera == &cameras[0] || planeOnly > 0.0f;
      int checked = 0;
      for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
          const Vec3 d = rayDirection(camera, x, y, view.width, view.height);
          const float t = view.picture[static_cast<size_t>(y * view.width + x)].a;
          if (d[1] >= 0.0f) {
            if (planeOnly > 0.0f) {
              ASSERT_EQ(t, kFar) << "a ray looking up never meets the plane; pixel " << x << "," << y;
            }
          } else if (openGround) {
            const float plane = camera.position[1] / -d[1];
            // Half-float targets: 11 significant bits.
            ASSERT_NEAR(t, std::min(plane, kFar), 1e-3f * plane) << "plane only " << planeOnly << " pixel " << x << "," << y;
            ++checked;
          }
        }
      }
      if (openGround) {
        EXPECT_GT(checked, 0);
      }
    }
  }
}

TEST_F(MarchWorldTest, SwitchesChangeWhatTheirDescriptionSays) {
  // Reflection strength 0: the reflection pass writes nothing but zeros.
  const Camera walls{{0.0f, 1.0f, 8.0f}, normalize({0.6f, -0.1f, -1.0f})};
  render(walls);
  const auto reflected = node(nodes().reflection);
  EXPECT_TRUE(std::any_of(reflected.begin(), reflected.end(), [](const Rgba& p) { return p.a > 0.0f; }))
      << "mirror rays leave the walls and the ground";
  set(kReflectionStrength, {0.0f});
  render(walls);
  for (const Rgba& p : node(nodes().reflection)) {
    ASSERT_EQ(p.r, 0.0f);
    ASSERT_EQ(p.a, 0.0f);
  }
  set(kReflectionStrength, {1.0f});

  // Over-relaxation, on long rays along the corridor without the coarse
  // start: fewer iterations (the cost map's tile maxima), the same surfaces.
  const Camera corridor{{0.0f, 1.0f, 60.0f}, {0.0f, 0.0f, -1.0f}};
  set(kCoarseIterations, {0.0f});
  costMapSum();
  render(corridor);
  const int64_t plainCost = costMapSum();
  const auto plainHits = node(nodes().primary);
  set(kMaxRelaxation, {1.5f});
  render(corridor);
  const int64_t relaxedCost = costMapSum();
  const auto relaxedHits = node(nodes().primary);
  set(kCoarseIterations, {96.0f});
  EXPECT_GT(plainCost, 0);
  EXPECT_LT(relaxedCost, plainCost);
  int differing = 0;
  for (size_t i = 0; i < plainHits.size(); ++i) {
    const float a = plainHits[i].a, b = relaxedHits[i].a;
    if ((a < kFar) != (b < kFar) || std::fabs(a - b) > 0.02f * a) ++differing;
  }
  EXPECT_LE(differing, static_cast<int>(plainHits.size() / 100)) << "hits moved by over-relaxation";
  set(kMaxRelaxation, {1.0f});

  // A miss threshold of 0 rejects every trace that did not end exactly on a
  // surface: only the ground plane and the background remain.
  set(kPlaneOnly, {1.0f});
  const View planes = render(walls);
  set(kPlaneOnly, {0.0f});
  const View world = render(walls);
  set(kMissThreshold, {0.0f});
  const View rejected = render(walls);
  int nearer = 0;
  for (size_t i = 0; i < planes.picture.size(); ++i) {
    ASSERT_NEAR(rejected.picture[i].a, planes.picture[i].a, 1e-3f * planes.picture[i].a) << i;
    if (world.picture[i].a < 0.99f * planes.picture[i].a) ++nearer;
  }
  EXPECT_GT(nearer, kWidth * kHeight / 10) << "with the default threshold the walls stand in front of the plane";
}

TEST_F(MarchWorldTest, ViewModesShowNormalsAlbedoAndQuadrants) {
  set(kBumpMapping, {0.0f});
  const Camera down{{0.0f, 1.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  // Mode 1: the flat ground's normal (0, 1, 0) as (0.5 + 0.5 n)^2.2.
  set(kViewMode, {1.0f});
  const View normals = render(down);
  const float half = std::pow(0.5f, 2.2f);
  for (const Rgba& p : normals.picture) {
    ASSERT_NEAR(p.r, half, 1e-3f);
    ASSERT_NEAR(p.g, 1.0f, 1e-3f);
    ASSERT_NEAR(p.b, half, 1e-3f);
  }

  // Mode 4: the final pass shows G-buffer output 0 unchanged.
  const Camera walls{{0.0f, 1.0f, 8.0f}, normalize({0.6f, -0.1f, -1.0f})};
  set(kViewMode, {4.0f});
  const View albedo = render(walls);
  const auto gbuffer0 = node(nodes().primary, 0);
  for (size_t i = 0; i < gbuffer0.size(); ++i) {
    ASSERT_EQ(albedo.picture[i].r, gbuffer0[i].r) << i;
    ASSERT_EQ(albedo.picture[i].g, gbuffer0[i].g) << i;
    ASSERT_EQ(albedo.picture[i].b, gbuffer0[i].b) << i;
    ASSERT_EQ(albedo.picture[i].a, gbuffer0[i].a) << i;
  }

  // Mode 4.5: each quadrant a whole view scaled into it.
  set(kViewMode, {4.5f});
  const View quadrants = render(walls);
  const auto g1 = node(nodes().primary, 1);
  const auto g2 = node(nodes().primary, 2);
  const auto g3 = node(nodes().primary, 3);
  const auto at = [](int x, int y) { return static_cast<size_t>(y * kWidth + x); };
  // Quadrant pixel (x, y) shows the texel of the 2 x 2 block at (2x, 2y)
  // under its centre; which one depends on rounding, so any of the four.
  const auto fromBlock = [&](int x, int y, float shown, const std::function<float(size_t)>& value) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        if (std::fabs(value(at(2 * x + dx, 2 * y + dy)) - shown) <= 1e-3f * std::fabs(shown)) return true;
      }
    }
    return false;
  };
  for (int y = 0; y < kHeight / 2; y += 3) {
    for (int x = 0; x < kWidth / 2; x += 3) {
      const Rgba topLeft = quadrants.picture[at(x, y + kHeight / 2)];
      const Rgba topRight = quadrants.picture[at(x + kWidth / 2, y + kHeight / 2)];
      const Rgba bottomLeft = quadrants.picture[at(x, y)];
      const Rgba bottomRight = quadrants.picture[at(x + kWidth / 2, y)];
      EXPECT_TRUE(fromBlock(x, y, topLeft.r, [&](size_t i) { return gbuffer0[i].r; })) << "albedo at " << x << "," << y;
      EXPECT_TRUE(fromBlock(x, y, topRight.g, [&](size_t i) { return g1[i].a; })) << "metallic at " << x << "," << y;
      EXPECT_TRUE(fromBlock(x, y, bottomLeft.g, [&](size_t i) { return g2[i].a; })) << "roughness at " << x << "," << y;
      EXPECT_TRUE(fromBlock(x, y, bottomLeft.r, [&](size_t i) { return g2[i].a + g3[i].a; }))
          << "roughness plus clearcoat in red at " << x << "," << y;
      EXPECT_TRUE(fromBlock(x, y, bottomRight.r, [&](size_t i) { return g2[i].r; })) << "emission at " << x << "," << y;
    }
  }
}

// Modes from 2 up to 3 show the trace's residual and iteration count on
// surfaces and the distance slice on the ground; from 2.5 the slice also
// carries the camera's forward line (red) and its first tracing circles
// (black). So a picture in such a mode is the mode-2 picture but for overlay
// pixels on the ground.
TEST_F(MarchWorldTest, ModesBetweenTwoAndThreeShowTheModeTwoColoursPlusTheOverlay) {
  const Camera walls{{0.0f, 1.0f, 8.0f}, normalize({0.6f, -0.1f, -1.0f})};
  set(kViewMode, {2.0f});
  const View modeTwo = render(walls);
  const struct {
    float mode;
    bool overlay;
  } cases[] = {{2.5f, true}, {2.25f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    set(kViewMode, {c.mode});
    const View view = render(walls);
    int overlaid = 0;
    for (size_t i = 0; i < view.picture.size(); ++i) {
      const Rgba& p = view.picture[i];
      const Rgba& two = modeTwo.picture[i];
      if (p.r == two.r && p.g == two.g && p.b == two.b && p.a == two.a) continue;
      const bool overlayColour = (p.r == 2.0f || p.r == 0.0f) && p.g == 0.0f && p.b == 0.0f;
      ASSERT_TRUE(c.overlay && overlayColour && p.a == two.a)
          << "pixel " << i << ": " << p.r << ", " << p.g << ", " << p.b << " where mode 2 has " << two.r << ", "
          << two.g << ", " << two.b;
      ++overlaid;
    }
    if (c.overlay) {
      EXPECT_GT(overlaid, 0);
    }
  }
}

TEST_F(MarchWorldTest, ProbeCaptureRunsEveryPassAtTheFaceSize) {
  constexpr int kFace = 32;
  gpu::setScreenSize({kFace, kFace});
  set(kPlaneOnly, {1.0f});
  const Camera face{{0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  const View view = render(face, true);
  ASSERT_EQ(view.width, kFace);
  ASSERT_EQ(view.height, kFace);
  gpu::RenderGraph& graph = *rig_->resources.marchGraph;
  int w = 0, h = 0;
  testsupport::readTexture(graph.node(nodes().coarse).output(0), 0, &w, &h);
  EXPECT_EQ(w, kFace / 8);
  EXPECT_EQ(h, kFace / 8);
  testsupport::readTexture(graph.node(nodes().primary).output(0), 0, &w, &h);
  EXPECT_EQ(w, kFace);
  EXPECT_EQ(h, kFace);
  testsupport::readTexture(graph.node(nodes().reflection).output(0), 0, &w, &h);
  EXPECT_EQ(w, kFace / 2);
  EXPECT_EQ(h, kFace / 2);
  // The camera has aspect 1: the plane distances of a square view.
  for (int y = 0; y < kFace; ++y) {
    for (int x = 0; x < kFace; ++x) {
      const Vec3 d = rayDirection(face, x, y, kFace, kFace);
      const float plane = 2.0f / -d[1];
      ASSERT_NEAR(view.picture[static_cast<size_t>(y * kFace + x)].a, plane, 1e-3f * plane) << x << "," << y;
    }
  }
}

TEST_F(MarchWorldTest, EveryPassVariantFindsATextureOnEachUnitItSamples) {
  render({{0.0f, 1.0f, 8.0f}, normalize({0.6f, -0.1f, -1.0f})});
  // Units the view binds itself: the caption layers, the light rig, the
  // probe's environment levels.
  std::set<int> boundElsewhere = {static_cast<int>(scenes::kLightRigUnit - GL_TEXTURE0)};
  for (GLenum unit : scenes::kCaptionUnits) boundElsewhere.insert(static_cast<int>(unit - GL_TEXTURE0));
  for (int level = 0; level < scenes::kProbeLevelCount; ++level) {
    boundElsewhere.insert(static_cast<int>(scenes::kFirstProbeUnit - GL_TEXTURE0) + level);
  }
  EXPECT_EQ(scenetest::uncoveredSamplers(*rig_->resources.marchGraph, programs_->library(), boundElsewhere),
            std::vector<std::string>{});
}

TEST_F(MarchWorldTest, PicturesOfTheWorldAreFiniteAndNonNegative) {
  set(kLetteringHalfSize, {10.0f, 10.0f, 10.0f});
  struct Placement {
    const char* name;
    Camera camera;
    float sky;
    float nebula;
  };
  const Placement placements[] = {
      {"walls", {{0.0f, 1.0f, 8.0f}, normalize({0.6f, -0.1f, -1.0f})}, 0.0f, 0.0f},
      {"shade and arrow", {{0.5f, 0.3f, 2.5f}, normalize({-0.2f, -0.3f, -1.0f})}, 1.0f, 0.0f},
      {"ground close up", {{1.0f, 0.15f, 1.0f}, normalize({0.3f, -0.5f, -1.0f})}, 1.0f, 0.0f},
      {"sky with clouds", {{0.0f, 1.0f, 0.0f}, normalize({0.2f, 0.5f, -1.0f})}, 1.0f, 0.0f},
      {"nebula", {{0.0f, 1.0f, 0.0f}, normalize({-0.3f, 0.8f, -1.0f})}, 1.0f, 1.0f},
      {"inside the lettering box", {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -1.0f}}, 0.0f, 0.0f},
  };
  for (const Placement& placement : placements) {
    set(kAnalyticSky, {placement.sky});
    set(kNebula, {placement.nebula});
    const View view = render(placement.camera);
    for (const Rgba& p : view.picture) {
      ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && std::isfinite(p.a))
          << placement.name;
      ASSERT_GE(std::min({p.r, p.g, p.b}), 0.0f) << placement.name;
    }
  }
}

}  // namespace
