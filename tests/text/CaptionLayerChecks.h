// What every caption layer must hold, checked the same way on the small
// fixture and on the show's full-size build.
#pragma once

#include <GL/gl.h>

#include <span>
#include <string>
#include <vector>

#include "tests/support/GlTest.h"
#include "text/CaptionRecords.h"

namespace texttest {

// Layer k of a GL_TEXTURE_2D_ARRAY as RGBA floats, rows bottom to top.
std::vector<testsupport::Rgba> readLayer(GLuint array, int layer, int size);

// Checks one layer against its caption: ink in the x-height band of every
// non-empty line and none in the band of an empty line; alpha 1 everywhere
// without a distance field, else 1 at the farthest pixel and negative inside
// the letters.
void checkCaptionLayer(const std::vector<testsupport::Rgba>& pixels, int size, const text::CaptionRecord& caption,
                       int layer);

// Writes coverage and distance side by side as a PNG for a person to look at.
void writeLayerPng(const std::string& path, const std::vector<testsupport::Rgba>& pixels, int size);

}  // namespace texttest
