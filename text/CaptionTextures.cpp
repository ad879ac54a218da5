#include "text/CaptionTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "gpu/Failures.h"
#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "text/DistanceTransform.h"

namespace text {

namespace {

// Caption space: 1280 x 1280 units, y down, twelve lines of one em each.
constexpr float kCaptionUnits = 1280.0f;
constexpr float kEm = 106.666664f;  // 1280 / 12 in single precision
constexpr float kFirstBaseline = 80.0f;
constexpr float kFar = 1e20f;
// Rows per transfer of the distance-field image and of each layer, so that
// no whole-image copy of either exists in memory.
constexpr int kUploadBand = 128;

void drawCaptionRect() { glRecti(-1, -1, 1, 1); }

// Squared pixel distances from each pixel to the nearest pixel of the other
// class, plus one, square-rooted: feature pixels carry 1 rather than 0.
void distanceField(std::span<const float> coverage, bool insideIsFeature, int width, int height,
                   std::span<float> field) {
  for (size_t p = 0; p < coverage.size(); ++p) {
    const bool inside = coverage[p] >= 0.5f;
    field[p] = inside == insideIsFeature ? 1.0f : kFar;
  }
  distanceTransform2D(field, width, height);
  for (float& value : field) value = std::sqrt(value);
}

// Floats in pages of their own, mapped for this buffer alone, so that freeing
// the buffer, or releasing a range of it, hands the pages back at once: the
// allocator would keep a freed block of this size for reuse.
class PageBuffer {
 public:
  static platform::Result<std::unique_ptr<PageBuffer>> map(size_t count) {
    const size_t bytes = count * sizeof(float);
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return platform::Error{"the caption build cannot map " + std::to_string(bytes) + " bytes"};
    return std::unique_ptr<PageBuffer>(new PageBuffer(static_cast<float*>(pages), count));
  }
  ~PageBuffer() { munmap(data_, bytes_); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  std::span<float> span() const { return {data_, count_}; }
  // Gives back the whole pages inside floats [first, first + count); they
  // read as zero if touched again.
  void release(size_t first, size_t count) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data_ + first);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data_ + first + count);
    const uintptr_t alignedBegin = (begin + page - 1) / page * page;
    const uintptr_t alignedEnd = end / page * page;
    if (alignedEnd > alignedBegin) {
      madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_DONTNEED);
    }
  }

 private:
  PageBuffer(float* data, size_t count) : data_(data), count_(count), bytes_(count * sizeof(float)) {}

  float* data_ = nullptr;
  size_t count_;
  size_t bytes_;
};

// The signed distance alpha of `coverage` into `alpha`, with `field` as the
// working image (see signedDistanceAlpha).
void signedDistanceAlphaInto(std::span<const float> coverage, int width, int height, std::span<float> field,
                             std::span<float> alpha) {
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

// A framebuffer with one colour texture of the given internal format. The
// caption stages carry one channel (two for the distance-field image), so
// they keep only that many rather than the RGBA of a gpu::RenderTarget: the
// build's transient memory is a quarter of what RGBA targets would take.
class ChannelTarget {
 public:
  ChannelTarget(int size, GLenum internalFormat, GLenum wrap) : size_(size) {
    texture_ = allocateTexture(size, internalFormat, wrap);
    gl::GenFramebuffers(1, &framebuffer_);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      gpu::recordFailure({"the caption build's " + describe(size, internalFormat) + " target is incomplete"});
    }
  }
  ~ChannelTarget() {
    gl::DeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  ChannelTarget(const ChannelTarget&) = delete;
  ChannelTarget& operator=(const ChannelTarget&) = delete;

  void begin() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    glViewport(0, 0, size_, size_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  void end() {
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
  }
  GLuint texture() const { return texture_; }

  static std::string describe(int size, GLenum internalFormat) {
    char format[16];
    std::snprintf(format, sizeof format, "0x%x", internalFormat);
    return std::to_string(size) + " x " + std::to_string(size) + " (format " + format + ")";
  }

  // A size x size texture, linear filters, `wrap` on every axis; one that
  // cannot be allocated is a kept failure (gpu/Failures.h) naming its size.
  static GLuint allocateTexture(int size, GLenum internalFormat, GLenum wrap) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap));
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool bytes = internalFormat == GL_R8;
    const GLenum format = internalFormat == GL_RG32F ? GL_RG : GL_RED;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size, size, 0, format,
                 bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
      gpu::recordFailure({"the caption build's " + describe(size, internalFormat) + " texture cannot be allocated"});
    }
    return texture;
  }

 private:
  int size_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
  GLint savedFramebuffer_ = 0;
  GLint savedViewport_[4] = {};
};

// Mesa keeps a deleted texture alive while the context's bound sampler views
// or framebuffer still name it, until the next draw validates them: one draw
// into a 1 x 1 target with nothing bound lets the caption stages' images go
// before the next stage allocates; malloc_trim then hands their pages back.
void releaseDeleted() {
  ChannelTarget sink(1, GL_R8, GL_CLAMP_TO_EDGE);
  sink.begin();
  gl::UseProgram(0);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  drawCaptionRect();
  sink.end();
  glFinish();
  malloc_trim(0);
}

// A texture holding (coverage, 0, 0, distance) in single precision as two
// channels: the swizzle supplies the zeros and moves the distance to alpha,
// so sampling it gives what an RGBA32F image of the four would. Each band of
// the two buffers is given back once it is in the texture, so the images
// never exist twice over.
GLuint uploadField(PageBuffer& coverage, PageBuffer& alpha, int size) {
  const GLuint texture = ChannelTarget::allocateTexture(size, GL_RG32F, GL_REPEAT);
  const GLint swizzle[4] = {GL_RED, GL_ZERO, GL_ZERO, GL_GREEN};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  std::vector<float> band(static_cast<size_t>(size) * kUploadBand * 2);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int y0 = 0; y0 < size; y0 += kUploadBand) {
    const int rows = std::min(kUploadBand, size - y0);
    const size_t first = static_cast<size_t>(y0) * static_cast<size_t>(size);
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(size);
    for (size_t p = 0; p < count; ++p) {
      band[2 * p] = coverage.span()[first + p];
      band[2 * p + 1] = alpha.span()[first + p];
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, size, rows, GL_RG, GL_FLOAT, band.data());
    coverage.release(first, count);
    alpha.release(first, count);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// The captions' layers have always been made as the first caption with a
// distance field left them: until that caption the box filter writes half
// floats and the resample reads them mirrored at the edges; from it on, the
// field is single precision and repeats. Kept so that the layers stay what
// they were.
struct FieldState {
  bool single = false;
};

// One caption into a new half-float layer-sized target, through targets made
// and freed here so that only one stage's images exist at a time.
platform::Result<std::unique_ptr<gpu::RenderTarget>> renderCaption(const gpu::ProgramLibrary& programs,
                                                                   const OutlineFont& font,
                                                                   const CaptionRecord& caption,
                                                                   const CaptionSizes& sizes, FieldState& state) {
  auto box = std::make_unique<ChannelTarget>(sizes.field, state.single ? GL_R32F : GL_R16F,
                                             state.single ? GL_REPEAT : GL_MIRRORED_REPEAT);
  {
    // 8-bit red only: the drawing is red on black, and the copy samples
    // green, blue and alpha as 0, 0 and 1 either way.
    ChannelTarget drawing(sizes.drawing, GL_R8, GL_MIRRORED_REPEAT);
    drawing.begin();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gl::UseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawLines(font, caption);
    glFlush();
    drawing.end();

    box->begin();
    programs.useProgram(kCaptionCopyProgram);
    gl::ActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, drawing.texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    drawCaptionRect();
    glBindTexture(GL_TEXTURE_2D, 0);
    box->end();
  }

  GLuint field = box->texture();
  GLuint uploaded = 0;
  if (caption.distanceField) {
    const int size = sizes.field;
    const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
    auto coverage = PageBuffer::map(pixels);
    if (!coverage) return coverage.error();
    box->begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size, size, GL_RED, GL_FLOAT, (*coverage)->span().data());
    box->end();
    box.reset();
    releaseDeleted();
    auto alpha = PageBuffer::map(pixels);
    if (!alpha) return alpha.error();
    {
      const auto work = PageBuffer::map(pixels);
      if (!work) return work.error();
      signedDistanceAlphaInto((*coverage)->span(), size, size, (*work)->span(), (*alpha)->span());
    }
    uploaded = uploadField(**coverage, **alpha, size);
    field = uploaded;
    state.single = true;
  }

  auto layer = std::make_unique<gpu::RenderTarget>(sizes.layer, sizes.layer, 1, true);
  layer->beginTarget();
  programs.useProgram(kCaptionResampleProgram);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, field);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  drawCaptionRect();
  gl::UseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  layer->endTarget();
  glFinish();
  box.reset();
  if (uploaded != 0) glDeleteTextures(1, &uploaded);
  releaseDeleted();
  return layer;
}

// Copies a layer target into layer k of the bound array a band of rows at a
// time (half floats widen to single precision exactly).
void copyIntoArray(gpu::RenderTarget& layer, int k) {
  const int size = layer.width();
  std::vector<float> band(static_cast<size_t>(size) * kUploadBand * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  layer.beginTarget();
  for (int y0 = 0; y0 < size; y0 += kUploadBand) {
    const int rows = std::min(kUploadBand, size - y0);
    glReadPixels(0, y0, size, rows, GL_RGBA, GL_FLOAT, band.data());
    gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, y0, k, size, rows, 1, GL_RGBA, GL_FLOAT, band.data());
  }
  layer.endTarget();
}

}  // namespace

std::vector<float> signedDistanceAlpha(std::span<const float> coverage, int width, int height) {
  std::vector<float> field(coverage.size());
  std::vector<float> alpha(coverage.size());
  signedDistanceAlphaInto(coverage, width, height, field, alpha);
  return alpha;
}

platform::Result<GLuint> buildCaptionTextures(const gpu::ProgramLibrary& programs, const OutlineFont& font,
                                              std::span<const CaptionRecord> captions,
                                              const std::function<void()>& progress, const CaptionSizes& sizes,
                                              GLuint previous) {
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

  // Each caption's layer waits as a half-float target (half the size of its
  // float layer) and the array is made once they are all drawn: during the
  // drawing neither the array nor a float copy of any layer exists.
  FieldState state;
  std::vector<std::unique_ptr<gpu::RenderTarget>> layers;
  for (const CaptionRecord& caption : captions) {
    platform::Result<std::unique_ptr<gpu::RenderTarget>> layer = renderCaption(programs, font, caption, sizes, state);
    if (!layer) return layer.error();
    // The stages' targets and textures keep their failures there.
    if (std::optional<platform::Error> failure = gpu::takeFailure()) return *failure;
    layers.push_back(std::move(*layer));
    if (progress) progress();
  }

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
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glDeleteTextures(1, &array);
    return platform::Error{"the caption array of " + std::to_string(captions.size()) + " layers of " +
                           std::to_string(sizes.layer) + " x " + std::to_string(sizes.layer) +
                           " cannot be allocated (format GL_RGBA32F, GL error " + code + ")"};
  }
  for (size_t k = 0; k < layers.size(); ++k) {
    copyIntoArray(*layers[k], static_cast<int>(k));
    layers[k].reset();
  }
  // The frame loop's level should not carry the build's freed targets.
  releaseDeleted();
  if (std::optional<platform::Error> failure = gpu::takeFailure()) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glDeleteTextures(1, &array);
    return *failure;
  }
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glEnable(GL_TEXTURE_2D);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return array;
}

}  // namespace text
