// Image files written by show-capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// 8-bit RGBA rows bottom to top (as the GL reads them), written as an RGB PNG
// top row first. False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Float RGBA rows bottom to top: colour as a three-channel PFM at `path`, the
// alpha as a greyscale PFM at `alphaPath`. PFM keeps the bottom row first.
bool writePfmPair(const std::string& path, const std::string& alphaPath, int width, int height,
                  const std::vector<float>& rgba);

}  // namespace capture
