// Drawing one show program over a small float target with hand-made input
// textures, for tests of what a fragment text computes, and evaluating a test
// program at many points at once. Uniforms are set by the test on the current
// program; nothing goes through the binding table.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "gpu/PassNode.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "tests/support/GlTest.h"

namespace testsupport {

// A 2D RGBA32F texture from pixels given bottom row first, filtered and
// wrapped like the render graph's targets (linear, mirrored repeat).
class FloatTexture {
 public:
  FloatTexture(int width, int height, const std::vector<Rgba>& pixels) {
    EXPECT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  FloatTexture(int width, int height, Rgba fill)
      : FloatTexture(width, height, std::vector<Rgba>(static_cast<size_t>(width) * height, fill)) {}
  ~FloatTexture() { glDeleteTextures(1, &name_); }
  FloatTexture(const FloatTexture&) = delete;
  FloatTexture& operator=(const FloatTexture&) = delete;

  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

// A 2D RGBA32I texture from texels given bottom row first, for texelFetch
// (nearest filtering, without which an integer texture is incomplete).
class IntTexture {
 public:
  IntTexture(int width, int height, const std::vector<std::array<int32_t, 4>>& texels) {
    EXPECT_EQ(texels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32I, width, height, 0, GL_RGBA_INTEGER, GL_INT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~IntTexture() { glDeleteTextures(1, &name_); }
  IntTexture(const IntTexture&) = delete;
  IntTexture& operator=(const IntTexture&) = delete;

  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

// A framebuffer of `outputs` RGBA32F textures.
class FloatCanvas {
 public:
  FloatCanvas(int width, int height, int outputs = 1) : width_(width), height_(height) {
    gl::GenFramebuffers(1, &framebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    textures_.resize(static_cast<size_t>(outputs));
    glGenTextures(outputs, textures_.data());
    std::vector<GLenum> buffers;
    for (int i = 0; i < outputs; ++i) {
      glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(i)]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
      gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D,
                               textures_[static_cast<size_t>(i)], 0);
      buffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    gl::DrawBuffers(outputs, buffers.data());
    EXPECT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  }
  ~FloatCanvas() {
    gl::DeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  }
  FloatCanvas(const FloatCanvas&) = delete;
  FloatCanvas& operator=(const FloatCanvas&) = delete;

  // Sets location 1000 of the current program to the canvas's inverse size,
  // as a pass does.
  void setInverseResolution() const {
    gl::Uniform2f(gpu::kInverseResolutionLocation, 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
  }

  // Clears every output to `clear`, then draws the current program over the
  // canvas with inputs[i] on texture unit i (0 leaves a unit empty).
  void draw(const std::vector<GLuint>& inputs, Rgba clear = {0, 0, 0, 0}) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    for (size_t i = 0; i < inputs.size(); ++i) {
      gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
      glBindTexture(GL_TEXTURE_2D, inputs[i]);
    }
    gpu::drawFullscreenRect();
    for (size_t i = 0; i < inputs.size(); ++i) {
      gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  }

  std::vector<Rgba> read(int output = 0) const { return readTexture(textures_[static_cast<size_t>(output)], 0); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  GLuint framebuffer_ = 0;
  std::vector<GLuint> textures_;
};

// Points of a test program that evaluates one function per pixel.
using PointValue = std::array<float, 4>;
using IntPointValue = std::array<int32_t, 4>;
inline constexpr int kPointRowWidth = 64;

// Draws the current program once over rows of kPointRowWidth pixels, one per
// point: the pixel of point i reads its inputs with texelFetch at the same
// coordinates from the float texture on unit 0 and the integer texture on
// unit 1 (zeros where a list is shorter), and its output 0 is the result.
inline std::vector<PointValue> evaluatePoints(const std::vector<PointValue>& floats,
                                              const std::vector<IntPointValue>& ints = {}) {
  const size_t count = std::max(floats.size(), ints.size());
  const int height = static_cast<int>((count + kPointRowWidth - 1) / kPointRowWidth);
  const size_t cells = static_cast<size_t>(kPointRowWidth) * static_cast<size_t>(height);
  std::vector<Rgba> floatTexels(cells, Rgba{0, 0, 0, 0});
  for (size_t i = 0; i < floats.size(); ++i) floatTexels[i] = {floats[i][0], floats[i][1], floats[i][2], floats[i][3]};
  std::vector<IntPointValue> intTexels(cells, IntPointValue{});
  std::copy(ints.begin(), ints.end(), intTexels.begin());
  const FloatTexture floatInput(kPointRowWidth, height, floatTexels);
  const IntTexture intInput(kPointRowWidth, height, intTexels);
  FloatCanvas canvas(kPointRowWidth, height);
  canvas.draw({floatInput.name(), intInput.name()});
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<Rgba> drawn = canvas.read();
  std::vector<PointValue> results(count);
  for (size_t i = 0; i < count; ++i) results[i] = {drawn[i].r, drawn[i].g, drawn[i].b, drawn[i].a};
  return results;
}

}  // namespace testsupport
