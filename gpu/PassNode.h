// Render-graph nodes: the common part every node kind shares and the most
// common kind, a program drawn over the whole target with the node's inputs
// on consecutive texture units.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "gpu/RenderTarget.h"
#include "timeline/ParameterStore.h"

namespace gpu {

// What running nodes need from their owner: the programs and the values the
// bound uniforms upload from. Nodes and graphs keep a reference to it, so it
// must outlive them (the show keeps it in its DemoContext).
struct PassContext {
  ProgramLibrary& programs;
  const timeline::ParameterStore& parameters;
  // Frames completed and the caption texture array, where the owner has them;
  // passes read 0 for either when they are absent.
  const uint32_t* frameCounter = nullptr;
  const GLuint* captionArray = nullptr;

  uint32_t frames() const { return frameCounter != nullptr ? *frameCounter : 0; }
  GLuint captions() const { return captionArray != nullptr ? *captionArray : 0; }
};

// The projection matrix of gluPerspective (column-major, as the GL returns
// it), read back from the projection stack. The matrix mode is left at
// GL_PROJECTION.
std::array<float, 16> perspectiveMatrix(double fieldOfViewDegrees, double aspect, double nearPlane,
                                        double farPlane);

// full / scale rounded to the nearest integer, ties to even (720 / 32 = 22.5
// gives 22).
int scaledSize(int full, float scale);

// Draws the rectangle (-3, -1) to (1, 3) in normalised device coordinates,
// which contains the whole viewport; each corner reaches the vertex stage as
// attribute 0 = (x, y, 0, 1), so x * 0.5 + 0.5 runs from 0 to 1 across it.
void drawFullscreenRect();

class PassNode {
 public:
  // Inputs empty; with outputCount above 0 a half-float target of
  // scaledSize(width) x scaledSize(height) with that many textures, carrying
  // full mip chains with trilinear minification when `mipmaps`.
  PassNode(int width, int height, float scale, int outputCount, bool mipmaps);
  virtual ~PassNode() = default;
  PassNode(const PassNode&) = delete;
  PassNode& operator=(const PassNode&) = delete;

  // The four node operations, in slot order.
  virtual int programIndex() const { return 0; }
  virtual void execute(float /*time*/, int /*nodeIndex*/) {}
  virtual void setProgram(int /*program*/) {}
  // The table programs the node draws with; none for a node that draws none
  // or whose owner chooses its program.
  virtual std::vector<int> programsDrawn() const { return {}; }
  // Stores the full size and resizes the target to its scaled size.
  virtual void resize(int width, int height);

  // Begins the target when there is one.
  void beginNode();
  // Ends the target, regenerates the mip chains when `mipmaps`, and leaves
  // texture 0 bound on the active unit.
  void endNode();

  int outputCount() const { return target_ ? target_->colourCount() : 0; }
  GLuint output(int i) const { return target_->colourTexture(i); }
  RenderTarget* target() const { return target_.get(); }

  const std::vector<GLuint>& inputs() const { return inputs_; }
  void appendInput(GLuint texture) { inputs_.push_back(texture); }
  // Puts `texture` on input unit `unit`: in place of the one there, or after
  // the last. Throws std::out_of_range for a unit further on.
  void setInput(int unit, GLuint texture);
  void appendOutputsOf(const PassNode& node);
  void clearInputs() { inputs_.clear(); }

  int width() const { return width_; }
  int height() const { return height_; }
  float scale() const { return scale_; }
  bool mipmaps() const { return mipmaps_; }

  // Set by the owner on chosen nodes: location 1023 receives it each run, so
  // that a program serving several passes knows which one it runs as.
  std::optional<int> passIndex;

 protected:
  std::unique_ptr<RenderTarget> target_;
  std::vector<GLuint> inputs_;
  int width_;
  int height_;
  bool mipmaps_;
  float scale_;
};

// A pass program whose pixels fall into classes that each need only part of
// it. A software renderer runs every branch of a shader for every pixel, so
// such a pass draws one variant of its program per class instead, each kept
// to its own pixels by the stencil. Classifier k keeps (does not discard) the
// pixels of the classes above k: a pixel's class is the number of
// classifiers that keep it.
struct PixelClasses {
  std::vector<int> classifiers;
  // One program per class, one more than there are classifiers.
  std::vector<int> programs;
};

class ProgramPass : public PassNode {
 public:
  ProgramPass(PassContext& context, int width, int height, int program, float scale, int outputCount,
              bool mipmaps);
  ~ProgramPass() override;

  int programIndex() const override { return program_; }
  std::vector<int> programsDrawn() const override;
  // Uploads the program's bound values, inverse resolution (1000), scale
  // (1002), pass index (1023) and pass flag (1001) where the program has
  // them, binds the inputs and shared images, draws, unbinds the inputs and
  // leaves no program current.
  void execute(float time, int nodeIndex) override;
  void setProgram(int program) override { program_ = program; }

  // Made without a program of its own: the owner sets one before it runs.
  bool programless = false;

  // Draws the classes' programs in place of the pass's program from the next
  // run on, each over its own pixels; empty: the program over every pixel.
  // Where the framebuffer drawn into cannot take a stencil (the window's own,
  // or one that has a depth or stencil attachment of its own) the program
  // runs alone, so the classes' programs must give what it gives.
  void setPixelClasses(const std::optional<PixelClasses>& classes) { classes_ = classes; }
  const std::optional<PixelClasses>& pixelClasses() const { return classes_; }

  // Written to location 1001 each time the node runs; absent until set.
  void setPassFlag(float value) { passFlag_ = value; }
  std::optional<float> passFlag() const { return passFlag_; }

 private:
  // Uploads a program's values and draws it over the viewport.
  void draw(int program);
  // Lends the bound framebuffer a stencil the size of the viewport and draws
  // the classes; false, with nothing drawn, where the framebuffer cannot
  // take it.
  bool drawClasses();

  PassContext& context_;
  int program_;
  std::optional<float> passFlag_;
  std::optional<PixelClasses> classes_;
  // The stencil lent to the framebuffer drawn into, as a depth and stencil
  // texture, and its size.
  GLuint stencil_ = 0;
  int stencilWidth_ = 0;
  int stencilHeight_ = 0;
};

}  // namespace gpu
