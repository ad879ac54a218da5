// A contact sheet: small frames in a grid, each labelled with its beat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

class ContactSheet {
 public:
  // `count` cells of thumbWidth x thumbHeight, `columns` to a row.
  ContactSheet(int count, int columns, int thumbWidth, int thumbHeight);

  // Shrinks an RGBA frame (rows bottom to top) into cell `index` by
  // averaging boxes of pixels, and writes `label` into its corner.
  void place(int index, const std::vector<uint8_t>& rgba, int width, int height, const std::string& label);

  bool write(const std::string& path) const;

  int width() const { return width_; }
  int height() const { return height_; }
  // RGB, top row first.
  const std::vector<uint8_t>& pixels() const { return rgb_; }

 private:
  void drawLabel(int x, int y, const std::string& text);

  int columns_, thumbWidth_, thumbHeight_;
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

}  // namespace capture
