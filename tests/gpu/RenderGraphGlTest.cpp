// Render graphs and fullscreen passes: sizes, chaining and edges, per-node
// values, uniform writes and resizing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gpu/RenderGraph.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "TestShaderUniforms.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::Rgba;

// Program indices of the fixture's set.
constexpr int kValues = 1;
// Indices 0 and 1 both hold values.frag in SetUp's list; kValues names the second copy, and a
// programless pass reports index 0 until it is given a program.
constexpr int kThreeColours = 2;
constexpr int kCopyUnit0 = 3;
constexpr int kUnread = 4;
constexpr int kGradient = 5;
constexpr int kClassMask = 6;
constexpr int kClassMaskFar = 7;

// Each test gets a fresh program set, library and pass context built over the eight shaders in
// SetUp's list, and the order of that list fixes the k-constants above.
class RenderGraphTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    // The base setup runs before any GL object is made here.
    GlTest::SetUp();
    const char* vertex = testsupport::showText("vertex/fullscreen.vert");
    // A program's position in this list is its index. Entry 2 is three_colours.frag for
    // kThreeColours. Entry 7 is a second class_mask.frag for kClassMaskFar, which, being a program
    // of its own, can hold a threshold apart from entry 6.
    set_ = std::make_unique<testsupport::TestProgramSet>(std::vector<testsupport::TestProgram>{
        {vertex, testshaders::text("values.frag")},
        {vertex, testshaders::text("values.frag")},
        {vertex, testshaders::text("three_colours.frag")},
        {vertex, testshaders::text("copy_unit0.frag")},
        {vertex, testshaders::text("unread.frag")},
        {vertex, testshaders::text("gradient.frag")},
        {vertex, testshaders::text("class_mask.frag")},
        {vertex, testshaders::text("class_mask.frag")},
    });
    programs_ = std::make_unique<gpu::ProgramLibrary>(set_->programSet());
    // EXPECT rather than ASSERT: a failed build is reported, but setup still goes on to create the
    // shared images and the context.
    EXPECT_TRUE(testsupport::built(programs_->buildAllPrograms()));
    programs_->createSharedImages();
    // context_ is declared last among the members, so it is destroyed before the library and the
    // parameter store it is built from.
    context_ = std::make_unique<gpu::PassContext>(gpu::PassContext{*programs_, parameters_});
  }

  // Reads texel (0, 0) of mip level 0 of the node's output texture with index `output`.
  Rgba outputPixel(gpu::RenderGraph& graph, gpu::NodeHandle node, int output = 0) {
    return testsupport::texel(graph.node(node).output(output), 0, 0, 0);
  }

  // A frame is beginGraph followed by executeGraph. Screen size changes are picked up only in
  // beginGraph, so every run goes through both.
  void run(gpu::RenderGraph& graph) {
    graph.beginGraph();
    graph.executeGraph(0.0f);
  }

  std::unique_ptr<testsupport::TestProgramSet> set_;
  std::unique_ptr<gpu::ProgramLibrary> programs_;
  timeline::ParameterStore parameters_;
  std::unique_ptr<gpu::PassContext> context_;
};

TEST_F(RenderGraphTest, ScaledPassSizeRoundsTiesToEvenWhileInverseResolutionUsesTheExactQuotient) {
  const struct {
    float scale;
    int width, height;
  } cases[] = {{1, 1280, 720}, {2, 640, 360}, {8, 160, 90}, {32, 40, 22}};
  for (const auto& c : cases) {
    // A fresh graph for each case, so no node from an earlier scale is resized or run.
    gpu::RenderGraph graph(*context_, 1, false);
    // Two outputs: output 0 carries the values checked below, and output 1 the inverse resolution.
    const gpu::NodeHandle node = graph.addProgramPass(kValues, c.scale, 2, false);
    ASSERT_EQ(graph.node(node).target()->width(), c.width) << "scale " << c.scale;
    ASSERT_EQ(graph.node(node).target()->height(), c.height) << "scale " << c.scale;
    run(graph);
    const Rgba values = outputPixel(graph, node, 0);
    EXPECT_EQ(values.g, c.scale) << "location 1002";
    EXPECT_EQ(values.r, -1.0f) << "no pass flag was set";
    EXPECT_EQ(values.b, -1.0f) << "the node does not send its index";
    const Rgba resolution = outputPixel(graph, node, 1);
    // Half-float outputs: compare at half precision.
    EXPECT_NEAR(resolution.r, c.scale / 1280.0f, 1e-3f * c.scale / 1280.0f);
    EXPECT_NEAR(resolution.g, c.scale / 720.0f, 1e-3f * c.scale / 720.0f) << "scale " << c.scale;
  }
  // The same rounding, taken straight from scaledSize, including ties that go down and ties that
  // go up.
  EXPECT_EQ(gpu::scaledSize(720, 32.0f), 22);
  EXPECT_EQ(gpu::scaledSize(50, 32.0f), 2);  // 1.5625
  EXPECT_EQ(gpu::scaledSize(1000, 400.0f), 2);  // 2.5 rounds to even
  EXPECT_EQ(gpu::scaledSize(1400, 400.0f), 4);  // 3.5 rounds to even
}

TEST(SmallSizeLike, KeepsEveryScaledSideAtLeastTwoAndAPowerOfTwoExactlyWhereTheFullSizeHasIt) {
  const std::vector<float> show = {1, 2, 4, 8, 32};
  const std::vector<float> one = {1};
  const struct {
    gpu::ScreenSize full;
    // Held by reference; the scale lists outlive the array of cases.
    const std::vector<float>& scales;
    gpu::ScreenSize small;
  } cases[] = {
      // 1280 / 32 = 40 and 720 / 32 = 22: a 32nd of 48 to 80 rounds to 2, a
      // power of two; 81 gives 81, 40, 20, 10 and 3.
      {{1280, 720}, show, {81, 81}},
      // 1024 and its halves down to 32 are powers of two; so are 64 and its.
      {{1024, 768}, show, {64, 81}},
      {{1280, 720}, one, {3, 3}},
      {{512, 40}, one, {2, 3}},
      // Nothing smaller keeps a side of 2.
      {{2, 2}, one, {2, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gpu::smallSizeLike(c.full, c.scales), c.small) << c.full.width << " x " << c.full.height;
  }
}

// Without explicit connections, a new pass takes every output of the pass before it as inputs, in
// order. Node 0, present from construction, feeds the first pass.
TEST_F(RenderGraphTest, ChainingClearingAndConnectingDecideWhichTextureIsOnWhichUnit) {
  gpu::RenderGraph graph(*context_, 1, false);
  const gpu::NodeHandle a = graph.addProgramPass(kThreeColours, 8, 3, false);
  const gpu::NodeHandle b = graph.addProgramPass(kCopyUnit0, 8, 1, false);
  const gpu::PassNode& nodeA = graph.node(a);
  // Node 0 has one output here, so a gets one input, while b gets a's three outputs on units 0 to
  // 2.
  EXPECT_EQ(graph.node(a).inputs(), (std::vector<GLuint>{graph.node(0).output(0)}));
  EXPECT_EQ(graph.node(b).inputs(), (std::vector<GLuint>{nodeA.output(0), nodeA.output(1), nodeA.output(2)}));

  run(graph);
  // copy_unit0 copies unit 0, so b's red shows which of a's outputs sits on unit 0.
  EXPECT_EQ(outputPixel(graph, b).r, 1.0f) << "unit 0 holds A.0 (red)";

  // clearInputs empties b's list; connect(a, 2, b, 0) then fills unit 0, the only unit that can be
  // filled next.
  graph.clearInputs(b);
  graph.connect(a, 2, b, 0);
  EXPECT_EQ(graph.node(b).inputs(), (std::vector<GLuint>{nodeA.output(2)}));
  run(graph);
  const Rgba copied = outputPixel(graph, b);
  EXPECT_EQ(copied.r, 0.0f);
  EXPECT_EQ(copied.b, 1.0f) << "unit 0 holds A.2 (blue)";

  // Connecting to the next free unit appends, first unit 1 and then unit 2, so several units can
  // carry the same texture.
  graph.connect(a, 0, b, 1);
  graph.connect(a, 0, b, 2);
  EXPECT_EQ(graph.node(b).inputs(), (std::vector<GLuint>{nodeA.output(2), nodeA.output(0), nodeA.output(0)}));
  graph.connect(a, 1, b, 1);
  EXPECT_EQ(graph.node(b).inputs(), (std::vector<GLuint>{nodeA.output(2), nodeA.output(1), nodeA.output(0)}))
      << "a unit that has a texture gets the new one instead";
  // A unit past the next free one, or below 0, throws std::out_of_range, and the failed calls
  // leave the list at three entries.
  EXPECT_THROW(graph.connect(a, 0, b, 4), std::out_of_range) << "unit 3 would have no texture";
  EXPECT_THROW(graph.connect(a, 0, b, -1), std::out_of_range);
  EXPECT_EQ(graph.node(b).inputs().size(), 3u);

  // With no outputs, this node draws into whatever framebuffer is bound, and it takes b's single
  // output as its input.
  const gpu::NodeHandle screenNode = graph.addProgramPass(kCopyUnit0, 1, 0, false);
  const gpu::NodeHandle after = graph.addProgramPass(kCopyUnit0, 1, 1, false);
  EXPECT_EQ(graph.node(screenNode).inputs(), (std::vector<GLuint>{graph.node(b).output(0)}));
  EXPECT_TRUE(graph.node(after).inputs().empty()) << "a node without target passes nothing on";
}

// programs() gives each program index once, in the order of the nodes that use it: kCopyUnit0
// first, kValues second. The copy's variant and the second copy node add nothing, and kUnread, set
// on the programless node, does not appear.
TEST_F(RenderGraphTest, ListsTheTableProgramsOfTheNodesThatRunEachOnce) {
  gpu::RenderGraph graph(*context_, 1, false);
  const gpu::NodeHandle copy = graph.addProgramPass(kCopyUnit0, 8, 1, false);
  graph.addProgramPass(kValues, 8, 1, false);
  const gpu::NodeHandle owned = graph.addProgramlessPass(8, 1);
  graph.addProgramPass(kCopyUnit0, 8, 1, false);
  graph.setNodeProgram(owned, kUnread);
  graph.setNodeProgram(copy, programs_->variant(kCopyUnit0, "#define UNUSED 1\n"));
  EXPECT_EQ(graph.programs(), (std::vector<int>{kCopyUnit0, kValues}))
      << "a variant counts as its program; the programless node's program is its owner's";
}

// All five passes run kValues and so share that program's uniforms; only the flags and indices
// given to a node are written by that node.
TEST_F(RenderGraphTest, PassFlagsAndPassIndicesBelongToNodesThatAreGivenThem) {
  gpu::RenderGraph graph(*context_, 1, false);
  std::vector<gpu::NodeHandle> nodes;
  for (int i = 1; i <= 5; ++i) nodes.push_back(graph.addProgramPass(kValues, 32, 1, false));
  graph.setNodePassFlag(nodes[1], 0.0f);
  graph.setNodePassFlag(nodes[2], 1.0f);
  graph.node(nodes[4]).passIndex = 9;
  // In this first frame nodes[3] runs before nodes[4] has written pass index 9, so its blue is
  // still the default -1.
  run(graph);
  EXPECT_EQ(outputPixel(graph, nodes[0]).r, -1.0f) << "node 1 has no flag of its own";
  EXPECT_EQ(outputPixel(graph, nodes[1]).r, 0.0f);
  EXPECT_EQ(outputPixel(graph, nodes[2]).r, 1.0f);
  EXPECT_EQ(outputPixel(graph, nodes[3]).b, -1.0f) << "node 4 has no pass index";
  EXPECT_EQ(outputPixel(graph, nodes[4]).b, 9.0f) << "its pass index, not its place in the graph";
  // The flag stays until set again; program uniforms hold the last write.
  run(graph);
  EXPECT_EQ(outputPixel(graph, nodes[1]).r, 0.0f);
  EXPECT_EQ(outputPixel(graph, nodes[3]).b, 9.0f) << "1023 is program state, written by node 5 last frame";
}

// A node's uniform write reaches its program only when that program has the location. An absent
// location changes neither the current program nor the GL error state.
TEST_F(RenderGraphTest, NodeUniformWritesOnlyWhereTheProgramHasTheLocation) {
  gpu::RenderGraph graph(*context_, 1, false);
  const gpu::NodeHandle node = graph.addProgramPass(kUnread, 32, 1, false);
  const gpu::NodeHandle programless = graph.addProgramlessPass(32, 1);
  // A programless pass reports index 0 until setNodeProgram gives it one.
  EXPECT_EQ(graph.node(programless).programIndex(), 0);

  // kGradient is made current first, so the test can see whether the write below switches
  // programs.
  programs_->useProgram(kGradient);
  graph.setNodeUniform1f(node, gpu::kInverseResolutionLocation, 3.0f);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), programs_->programName(kGradient)) << "current program changed";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // brightness exists in unread.frag, so this write makes kUnread current and leaves it current.
  graph.setNodeUniform1f(node, testshaders::uniforms::unread_frag::brightness, 0.75f);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), programs_->programName(kUnread));

  // The programless node now runs kUnread as well; sharing that program's state, it draws with the
  // 0.75 written through the other node.
  graph.setNodeProgram(programless, kUnread);
  EXPECT_EQ(graph.node(programless).programIndex(), kUnread);
  run(graph);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "writes to absent 1000 or 1002";
  EXPECT_EQ(outputPixel(graph, node).r, 0.75f);
  EXPECT_EQ(outputPixel(graph, programless).r, 0.75f) << "nodes running one program share its uniforms";
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  // After the frame no program is current, and unit 0 has no 2D texture bound.
  EXPECT_EQ(current, 0);
  GLint texture = -1;
  gl::ActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(texture, 0) << "inputs are unbound after the draw";
}

// Records the order of resize calls.
class RecordingNode : public gpu::PassNode {
 public:
  // log_ is a reference, so the vector passed in must outlive the graph that owns this node.
  RecordingNode(std::vector<int>& log, int id) : PassNode(1280, 720, 1.0f, 0, false), log_(log), id_(id) {}
  // Logs the id, then lets PassNode resize as usual, so the node's own size still changes.
  void resize(int width, int height) override {
    log_.push_back(id_);
    PassNode::resize(width, height);
  }

 private:
  std::vector<int>& log_;
  int id_;
};

// The graph starts at the 1280 x 720 screen, so the first run resizes nothing. After
// setScreenSize, the next beginGraph resizes each node once, in node order.
TEST_F(RenderGraphTest, ScreenSizeChangesResizeEveryNodeOnceAtTheNextBegin) {
  std::vector<int> log;
  gpu::RenderGraph graph(*context_, 1, false);
  graph.addNode(std::make_unique<RecordingNode>(log, 1));
  const gpu::NodeHandle scaled = graph.addProgramPass(kValues, 32, 1, false);
  graph.addNode(std::make_unique<RecordingNode>(log, 3));

  run(graph);
  EXPECT_TRUE(log.empty()) << "an unchanged size resizes nothing";

  gpu::setScreenSize({100, 50});
  EXPECT_TRUE(log.empty()) << "only beginGraph resizes";
  run(graph);
  // Only the recording nodes log, giving ids 1 and 3; the scaled pass between them is resized but
  // leaves no entry.
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  EXPECT_EQ(graph.width(), 100);
  EXPECT_EQ(graph.node(0).target()->width(), 100);
  EXPECT_EQ(graph.node(scaled).target()->width(), 3);   // 3.125
  EXPECT_EQ(graph.node(scaled).target()->height(), 2);  // 1.5625
  // A third frame at the same size adds no entries.
  run(graph);
  EXPECT_EQ(log.size(), 2u);
  const Rgba resolution = outputPixel(graph, scaled, 0);
  // After the resize, the scaled pass still reports its scale, 32, in green.
  EXPECT_EQ(resolution.g, 32.0f);
}

// The graph's only pass has no outputs, so it draws into whatever framebuffer is bound when the
// graph runs, here the canvas, clipped to the viewport set before it.
TEST_F(RenderGraphTest, OutputlessNodeDrawsIntoTheBoundFramebufferWithItsViewport) {
  // Built first: creating targets leaves the screen's framebuffer bound.
  gpu::RenderGraph graph(*context_, 1, false);
  graph.addProgramPass(kThreeColours, 1, 0, false);
  auto canvas = gpu::createRenderTarget(64, 64, 1, true);

  canvas->beginTarget();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Half the canvas in each direction: texel (31, 31) lies inside and (32, 32) just outside.
  glViewport(0, 0, 32, 32);
  run(graph);
  canvas->endTarget();

  const auto pixels = testsupport::readTexture(canvas->colourTexture(0), 0);
  EXPECT_EQ(pixels[31 * 64 + 31].r, 1.0f) << "inside the viewport";
  EXPECT_EQ(pixels[32 * 64 + 32].r, 0.0f) << "outside the viewport";
  // The clear left alpha at 0, so alpha 1 at texel 0 shows that the draw reached the corner.
  EXPECT_EQ(pixels[0].a, 1.0f);
}

TEST_F(RenderGraphTest, PixelClassesDrawEachClassProgramOverItsOwnPixelsAndGiveTheStencilBack) {
  // Classes by x + y: below 20, 20 to 50, 50 and above. Red is 1 from class
  // 0's program (three colours), the masks' thresholds / 100 from classes 1
  // and 2, and -1 from the pass's own program (values).
  programs_->useProgram(kClassMaskFar);
  gl::Uniform1f(testshaders::uniforms::class_mask_frag::threshold, 50.0f);
  gl::UseProgram(0);
  gpu::RenderGraph graph(*context_, 1, false);
  // The pass runs kValues and has no outputs, so it draws into the canvas bound in each case.
  const gpu::NodeHandle node = graph.addProgramPass(kValues, 1, 0, false);
  auto canvas = gpu::createRenderTarget(64, 64, 1, true);
  GLuint depth = 0;
  // A 64 x 64 depth texture for the case that attaches a depth buffer of its own.
  glGenTextures(1, &depth);
  glBindTexture(GL_TEXTURE_2D, depth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 64, 64, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Two masks and three class programs. The 'a program short' case gives only two programs for its
  // two masks, and the pass then draws with its own program.
  const gpu::PixelClasses three{{kClassMask, kClassMaskFar}, {kThreeColours, kClassMask, kClassMaskFar}};
  const struct {
    const char* what;
    gpu::PixelClasses classes;
    bool ownDepth;
    bool drawsClasses;
  } cases[] = {
      {"three classes", three, false, true},
      {"a framebuffer with a depth buffer of its own", three, true, false},
      {"a program short", {{kClassMask, kClassMaskFar}, {kThreeColours, kClassMask}}, false, false},
  };
  for (const auto& c : cases) {
    // The same node and canvas serve every case; the node's classes are replaced each time.
    graph.setNodePixelClasses(node, c.classes);
    canvas->beginTarget();
    // Attaches the depth texture or detaches depth, so each case starts from the state it names.
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.ownDepth ? depth : 0, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, 40, 40);
    run(graph);

    GLint depthType = -1;
    GLint stencilType = -1;
    gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
    // Whichever path was taken, the framebuffer must end with its depth as the case set it, no
    // stencil attachment, the stencil test off and all colour channels writable.
    EXPECT_EQ(depthType, c.ownDepth ? GL_TEXTURE : GL_NONE) << c.what;
    EXPECT_EQ(stencilType, GL_NONE) << c.what;
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << c.what;
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]) << c.what;
    // Detaches before ending, so the next case does not inherit this depth texture.
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    canvas->endTarget();

    const auto pixels = testsupport::readTexture(canvas->colourTexture(0), 0);
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const float sum = static_cast<float>(x + y) + 1.0f;  // of the pixel centre
        float expected = 0.5f;                               // outside the viewport
        if (x < 40 && y < 40) {
          // For example, pixel (9, 9) has a centre sum of 19 and gets red 1 from three colours;
          // (10, 9) sums to 20 and gets 0.2; (30, 19) sums to 50 and gets 0.5.
          expected = !c.drawsClasses ? -1.0f : sum < 20.0f ? 1.0f : sum < 50.0f ? 0.2f : 0.5f;
        }
        if (std::abs(pixels[static_cast<size_t>(y * 64 + x)].r - expected) > 1e-3f) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
  glDeleteTextures(1, &depth);
}

// beginGraph binds the entry node's framebuffer, so the caller's own clear below lands in node 0's
// target before executeGraph runs.
TEST_F(RenderGraphTest, OnlyTheEntryNodeEndsItsTargetAndMipmapsFollowEveryRun) {
  gpu::RenderGraph graph(*context_, 1, true);
  graph.beginGraph();
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), graph.node(0).target()->framebuffer());
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  graph.executeGraph(0.0f);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  // executeGraph ends the entry node's target, so the screen framebuffer is bound again.
  EXPECT_EQ(static_cast<GLuint>(bound), platform::screenFramebuffer());
  // The entry node's mip chain was regenerated when the graph ended it.
  EXPECT_EQ(testsupport::texel(graph.node(0).output(0), 6, 0, 0).g, 1.0f);
}

// A quarter-size gradient (320 x 180 at the 1280 x 720 screen) with pass index 1, followed by an
// outputless copy that draws it to the screen framebuffer.
TEST_F(RenderGraphTest, GradientChainToTheScreen) {
  gpu::RenderGraph graph(*context_, 1, false);
  const gpu::NodeHandle quarter = graph.addProgramPass(kGradient, 4, 1, true);
  graph.node(quarter).passIndex = 1;
  graph.addProgramPass(kCopyUnit0, 1, 0, false);
  run(graph);
  // The last node drew the quarter-size picture, magnified, to the screen.
  std::vector<Rgba> pixels(1280 * 720);
  // The screen framebuffer is bound explicitly before the whole frame is read back; the PNG is
  // written from the same pixels.
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_FLOAT, pixels.data());
  testsupport::writePng("gpu-gradient-chain.png", 1280, 720, pixels);
  // Row 360, column 640 is the middle of the frame.
  const Rgba centre = pixels[360 * 1280 + 640];
  EXPECT_NEAR(centre.r, 0.5f, 0.01f);
  EXPECT_NEAR(centre.g, 0.5f, 0.01f);
  EXPECT_NEAR(centre.b, 1.0f / 8.0f, 1e-3f) << "pass index 1 over 8";
  const Rgba corner = pixels[0];
  EXPECT_EQ(corner.r, 1.0f) << "the ring outside radius 0.9";
}

}  // namespace
