// Outline fonts drawn with OpenGL: every character code 0 to 254 of a face
// becomes a flat glyph in em units (one em is 1.0), either filled or as its
// outline in line segments, kept in a display list that draws the glyph at the
// current position and then moves right by the glyph's cell increment.
//
// Faces are found through fontconfig by family name at a heavy weight, so a
// missing family falls back to whatever face fontconfig substitutes; outlines
// come from FreeType. When fontconfig finds no face at all, or FreeType cannot
// open the one it picks, every glyph stays empty and one warning line names
// the family and the Debian package that provides it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>

namespace text {

// A glyph's extent and advance in em units; y points up from the baseline.
struct GlyphMetrics {
  float blackBoxX = 0.0f;  // width of the smallest box around the outline
  float blackBoxY = 0.0f;  // its height
  float originX = 0.0f;    // its upper-left corner, from the glyph's origin
  float originY = 0.0f;
  float cellIncX = 0.0f;  // how far the position moves after the glyph
  float cellIncY = 0.0f;
};

enum class GlyphStyle {
  Filled,  // polygons, with TrueType's non-zero winding rule
  Lines,   // the contours as closed line loops
};

inline constexpr int kGlyphCodes = 256;

class OutlineFont {
 public:
  // Builds the 256 display lists in the current OpenGL context (code 255 and
  // codes the face lacks stay empty, with zero metrics).
  OutlineFont(const std::string& family, GlyphStyle style);
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  GLuint listBase() const { return listBase_; }
  const GlyphMetrics& metrics(unsigned char code) const { return metrics_[code]; }
  GlyphStyle style() const { return style_; }
  // The file fontconfig chose, empty when it found none.
  const std::string& facePath() const { return facePath_; }

 private:
  GLuint listBase_ = 0;
  std::array<GlyphMetrics, kGlyphCodes> metrics_{};
  GlyphStyle style_;
  std::string facePath_;
};

// The show's three fonts, in creation order.
struct CaptionFonts {
  OutlineFont arialFilled{"Arial", GlyphStyle::Filled};    // loading-screen title
  OutlineFont corbelFilled{"Corbel", GlyphStyle::Filled};  // captions
  OutlineFont arialLines{"Arial", GlyphStyle::Lines};      // the title's soft edge
};

// Draws a zero-terminated Latin-1 text with the current matrix and colour,
// from the origin to the right, or centred on the origin by the sum of the
// characters' cell increments. A null text draws nothing. Leaves the matrix
// and the list base as they were.
void drawText(const OutlineFont& font, const char* text, bool centred);

// The sum of the cell increments of a text's characters, in em units.
float textAdvance(const OutlineFont& font, const char* text);

}  // namespace text
