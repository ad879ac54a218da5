// The caption texture array: every caption drawn once at start-up into a
// float layer whose red channel is the letters' coverage and whose alpha is,
// for captions with a distance field, a signed distance to the letter edges
// (negative inside, 1 at the farthest point outside), else 1.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <span>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "platform/Result.h"
#include "text/CaptionRecords.h"
#include "text/OutlineFont.h"

namespace text {

// Programs run by the caption build: the 2 x 2 box filter and the cubic
// smoothing resample.
inline constexpr int kCaptionCopyProgram = gpu::program::captionCopy;
inline constexpr int kCaptionResampleProgram = gpu::program::captionResample;

// Pixel sizes of the caption build's stages. The show uses the defaults;
// tests may run the same pipeline smaller (each size half the one before).
struct CaptionSizes {
  int drawing = 5120;  // the text is drawn 4 x supersampled...
  int field = 2560;    // ...box-filtered to this size, where the distance field is made...
  int layer = 1280;    // ...and resampled to the layer size
};

// Computes the signed distance alpha of a field-sized coverage image
// (row-major, any orientation): outside pixels get c * sqrt(1 + d^2) for the
// squared pixel distance d^2 to the nearest inside pixel, inside pixels minus
// c * sqrt(1 + d^2) for the nearest outside pixel, with c making the largest
// outside value 1. A pixel is inside when its coverage is at least 0.5.
std::vector<float> signedDistanceAlpha(std::span<const float> coverage, int width, int height);

// Draws every caption into its layer, calling `progress` after each one, and
// returns the new GL_TEXTURE_2D_ARRAY (GL_RGBA32F, sizes.layer square, one
// layer per caption, linear filters, s clamped to the edge, t repeating), or
// 0 for an empty list. `previous`, when not 0, is deleted before the new
// array is allocated. Each stage's images are freed before the next stage's
// are made, and the layers wait as half floats until the array is made. An
// image of the build that cannot be made (the array, a stage's target or
// buffer) is an error naming its size. Needs
// the copy and resample programs built in `programs`; leaves no program
// current, the viewport as it found it, identity matrices and a white colour.
platform::Result<GLuint> buildCaptionTextures(const gpu::ProgramLibrary& programs, const OutlineFont& font,
                                              std::span<const CaptionRecord> captions,
                                              const std::function<void()>& progress = {},
                                              const CaptionSizes& sizes = {}, GLuint previous = 0);

}  // namespace text
