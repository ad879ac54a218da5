#include "text/CaptionTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "text/DistanceTransform.h"

namespace text {

namespace {

// Caption space: 1280 x 1280 units, y down, twelve lines of one em each.
constexpr float kCaptionUnits = 1280.0f;
constexpr float kEm = 106.666664f;  // 1280 / 12 in single precision
constexpr float kFirstBaseline = 80.0f;
constexpr float kFar = 1e20f;
// Rows per upload of the distance-field image, so that the float RGBA copy
// never exists whole.
constexpr int kUploadBand = 128;

void drawCaptionRect() { glRecti(-1, -1, 1, 1); }

// Squared pixel distances from each pixel to the nearest pixel of the other
// class, plus one, square-rooted: feature pixels carry 1 rather than 0.
void distanceField(std::span<const float> coverage, bool insideIsFeature, int width, int height,
                   std::vector<float>& field) {
  for (size_t p = 0; p < coverage.size(); ++p) {
    const bool inside = coverage[p] >= 0.5f;
    field[p] = inside == insideIsFeature ? 1.0f : kFar;
  }
  distanceTransform2D(field, width, height);
  for (float& value : field) value = std::sqrt(value);
}

void drawLines(const OutlineFont& font, const CaptionRecord& caption) {
  for (int i = 0; i < kCaptionLines; ++i) {
    const char* line = caption.lines[static_cast<size_t>(i)];
    if (line == nullptr || line[0] == '\0') continue;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(0.0, kCaptionUnits, kCaptionUnits, 0.0, 0.0, 1000.0);
    glTranslatef(0.5f * kCaptionUnits, kFirstBaseline + kEm * static_cast<float>(i), -100.0f);
    glScalef(kEm, -kEm, 100.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    drawText(font, line, true);
  }
}

// Replaces the field target's texture with (coverage, 0, 0, distance) in
// single precision. The red drawing has no green or blue, so they stay 0.
void uploadField(GLuint texture, std::span<const float> coverage, std::span<const float> alpha, int size) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
  std::vector<float> band(static_cast<size_t>(size) * kUploadBand * 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int y0 = 0; y0 < size; y0 += kUploadBand) {
    const int rows = std::min(kUploadBand, size - y0);
    const size_t first = static_cast<size_t>(y0) * static_cast<size_t>(size);
    for (size_t p = 0; p < static_cast<size_t>(rows) * static_cast<size_t>(size); ++p) {
      band[4 * p] = coverage[first + p];
      band[4 * p + 1] = 0.0f;
      band[4 * p + 2] = 0.0f;
      band[4 * p + 3] = alpha[first + p];
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, size, rows, GL_RGBA, GL_FLOAT, band.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

struct CaptionTargets {
  gpu::RenderTarget& field;    // A: half-float, the box-filtered drawing
  gpu::RenderTarget& drawing;  // B: 8-bit, the supersampled drawing
  gpu::RenderTarget& layer;    // C: half-float, the smoothed layer
};

// One caption into `image` (layer-sized RGBA floats, rows bottom to top).
void renderCaption(const gpu::ProgramLibrary& programs, const OutlineFont& font, const CaptionRecord& caption,
                   const CaptionTargets& targets, float* image) {
  targets.drawing.beginTarget();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gl::UseProgram(0);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawLines(font, caption);
  glFlush();
  targets.drawing.endTarget();

  targets.field.beginTarget();
  programs.useProgram(kCaptionCopyProgram);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, targets.drawing.colourTexture(0));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  drawCaptionRect();
  if (caption.distanceField) {
    const int size = targets.field.width();
    std::vector<float> coverage(static_cast<size_t>(size) * static_cast<size_t>(size));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size, size, GL_RED, GL_FLOAT, coverage.data());
    targets.field.endTarget();
    const std::vector<float> alpha = signedDistanceAlpha(coverage, size, size);
    uploadField(targets.field.colourTexture(0), coverage, alpha, size);
  } else {
    targets.field.endTarget();
  }

  targets.layer.beginTarget();
  programs.useProgram(kCaptionResampleProgram);
  glBindTexture(GL_TEXTURE_2D, targets.field.colourTexture(0));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  drawCaptionRect();
  gl::UseProgram(0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, targets.layer.width(), targets.layer.height(), GL_RGBA, GL_FLOAT, image);
  glBindTexture(GL_TEXTURE_2D, 0);
  targets.layer.endTarget();
}

}  // namespace

std::vector<float> signedDistanceAlpha(std::span<const float> coverage, int width, int height) {
  std::vector<float> field(coverage.size());
  std::vector<float> alpha(coverage.size());
  distanceField(coverage, true, width, height, field);
  float largest = 0.0f;
  for (const float value : field) {
    if (!std::isnan(value)) largest = std::max(largest, value);
  }
  const float scale = 1.0f / largest;
  for (size_t p = 0; p < field.size(); ++p) {
    const float value = scale * field[p];
    alpha[p] = std::isnan(value) ? 0.0f : value;
  }
  distanceField(coverage, false, width, height, field);
  for (size_t p = 0; p < field.size(); ++p) {
    if (coverage[p] < 0.5f) continue;
    const float value = scale * field[p];
    alpha[p] = -(std::isnan(value) ? 0.0f : value);
  }
  return alpha;
}

GLuint buildCaptionTextures(const gpu::ProgramLibrary& programs, const OutlineFont& font,
                            std::span<const CaptionRecord> captions, const std::function<void()>& progress,
                            const CaptionSizes& sizes, GLuint previous) {
  for (int i = 0; i < 2; ++i) {
    glFlush();
    glFinish();
  }
  if (captions.empty()) {
    if (previous != 0) glDeleteTextures(1, &previous);
    return 0;
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);

  const size_t layerFloats = static_cast<size_t>(sizes.layer) * static_cast<size_t>(sizes.layer) * 4;
  // Left uninitialised: a layer's pages become resident only when its
  // read-back fills them, not all at once before the first caption.
  const std::unique_ptr<float[]> images(new float[layerFloats * captions.size()]);
  {
    gpu::RenderTarget field(sizes.field, sizes.field, 1, true);
    gpu::RenderTarget drawing(sizes.drawing, sizes.drawing, 1, false);
    gpu::RenderTarget layer(sizes.layer, sizes.layer, 1, true);
    const CaptionTargets targets{field, drawing, layer};
    for (size_t k = 0; k < captions.size(); ++k) {
      renderCaption(programs, font, captions[k], targets, images.get() + k * layerFloats);
      if (progress) progress();
    }
  }

  glEnable(GL_TEXTURE_2D);
  if (previous != 0) glDeleteTextures(1, &previous);
  GLuint array = 0;
  glGenTextures(1, &array);
  glBindTexture(GL_TEXTURE_2D_ARRAY, array);
  // Only the allocation's own error counts; the flag keeps the first one.
  while (glGetError() != GL_NO_ERROR) {
  }
  gl::TexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, sizes.layer, sizes.layer,
                   static_cast<GLsizei>(captions.size()));
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", error);
    platform::fatalError("the caption array of " + std::to_string(captions.size()) + " layers of " +
                         std::to_string(sizes.layer) + " x " + std::to_string(sizes.layer) +
                         " cannot be allocated (format GL_RGBA32F, GL error " + code + ")");
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, sizes.layer, sizes.layer, static_cast<GLsizei>(captions.size()),
                    GL_RGBA, GL_FLOAT, images.get());
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return array;
}

}  // namespace text
