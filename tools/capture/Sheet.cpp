/*
 * ContactSheet keeps one RGB canvas laid out as a grid of cells with kGap pixels between them and
 * round the edge. The canvas starts as dark grey (24). place shrinks a frame into a cell by
 * averaging boxes of source pixels, then calls drawLabel. drawLabel writes text in a built-in 5 ×
 * 7 bitmap font, scaled 2×, over a black box. Cells can be filled in any order by index, and write
 * saves the canvas as a PNG through stb.
 */
#include "tools/capture/Sheet.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>

namespace capture {

namespace {

constexpr int kGap = 4;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphScale = 2;

// 5 x 7 glyphs, one row per byte, the leftmost pixel in bit 4.
struct Glyph {
  char code;
  std::array<uint8_t, kGlyphHeight> rows;
};
// Characters not listed here are skipped by drawLabel and leave a blank advance.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}}, {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* glyphFor(char code) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

}  // namespace

// With count 10, 4 columns and 320 × 180 cells: width = 4 × 324 + 4 = 1300; rows = ceil(10 / 4) =
// 3; height = 3 × 184 + 4 = 556.
ContactSheet::ContactSheet(int count, int columns, int thumbWidth, int thumbHeight)
    : columns_(columns),
      thumbWidth_(thumbWidth),
      thumbHeight_(thumbHeight),
      width_(columns * (thumbWidth + kGap) + kGap),
      height_(((count + columns - 1) / columns) * (thumbHeight + kGap) + kGap),
      rgb_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 24) {}

void ContactSheet::place(int index, const std::vector<uint8_t>& rgba, int width, int height,
                         const std::string& label) {
  // Index 5 with 4 columns is column 1, row 1, so left = 4 + 324 = 328 and top = 4 + 184 = 188.
  const int left = kGap + (index % columns_) * (thumbWidth_ + kGap);
  const int top = kGap + (index / columns_) * (thumbHeight_ + kGap);
  for (int y = 0; y < thumbHeight_; ++y) {
    // Source rows run bottom to top; a frame smaller than the cell gives
    // each row of the cell at least one row of its own, as with columns.
    const int r0 = y * height / thumbHeight_;
    // When shrinking 720 rows into 180, cell row 0 covers top-down rows 0..3, which are stored
    // rows 716..719. When stretching 90 rows into 180, cell row 0 gets r1 = max(1, 0) = 1, a
    // single row.
    const int r1 = std::max(r0 + 1, (y + 1) * height / thumbHeight_);
    // y0..y1 is an inclusive range in bottom-to-top storage, mirroring the half-open top-down
    // range r0..r1.
    const int y0 = height - r1;
    const int y1 = height - 1 - r0;
    for (int x = 0; x < thumbWidth_; ++x) {
      // The columns use the same half-open mapping, with no flip.
      const int x0 = x * width / thumbWidth_;
      const int x1 = std::max(x0 + 1, (x + 1) * width / thumbWidth_);
      unsigned sum[3] = {0, 0, 0};
      unsigned n = 0;
      for (int sy = y0; sy <= y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = rgba.data() + (static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4;
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++n;
        }
      }
      uint8_t* out = rgb_.data() + (static_cast<size_t>(top + y) * static_cast<size_t>(width_) + static_cast<size_t>(left + x)) * 3;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(n == 0 ? 0 : sum[c] / n);
    }
  }
  // The label sits 3 pixels in from the cell's top-left corner.
  drawLabel(left + 3, top + 3, label);
}

void ContactSheet::drawLabel(int x, int y, const std::string& text) {
  // Each character takes (5 + 1) × 2 = 12 pixels, the extra column being spacing.
  const int advance = (kGlyphWidth + 1) * kGlyphScale;
  // A dark box behind the text keeps it readable on bright frames.
  const int boxWidth = static_cast<int>(text.size()) * advance + 2;
  const int boxHeight = kGlyphHeight * kGlyphScale + 4;
  const auto put = [this](int px, int py, uint8_t value) {
    // Clipping is to the whole canvas, not the cell, so a long label can spill into a neighbouring
    // cell.
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
    uint8_t* out = rgb_.data() + (static_cast<size_t>(py) * static_cast<size_t>(width_) + static_cast<size_t>(px)) * 3;
    out[0] = out[1] = out[2] = value;
  };
  for (int by = 0; by < boxHeight; ++by) {
    for (int bx = 0; bx < boxWidth; ++bx) put(x - 2 + bx, y - 2 + by, 0);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = glyphFor(text[i]);
    if (glyph == nullptr) continue;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Column 0 tests bit 4 and column 4 tests bit 0, so the leftmost pixel comes from the
        // highest of the five bits.
        if ((glyph->rows[static_cast<size_t>(row)] >> (kGlyphWidth - 1 - column) & 1) == 0) continue;
        for (int sy = 0; sy < kGlyphScale; ++sy) {
          for (int sx = 0; sx < kGlyphScale; ++sx) {
            put(x + static_cast<int>(i) * advance + column * kGlyphScale + sx, y + row * kGlyphScale + sy, 255);
          }
        }
      }
    }
  }
}

bool ContactSheet::write(const std::string& path) const {
  // The stride is width × 3 with the top row first. Returns false when stb cannot write the file.
  return stbi_write_png(path.c_str(), width_, height_, 3, rgb_.data(), width_ * 3) != 0;
}

}  // namespace capture
