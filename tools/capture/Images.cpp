/*
 * Writes captured pixel buffers to disk. writePng flips the GL's bottom-up RGBA rows and drops
 * alpha before stb_image_write gets an RGB image. writePfmPair splits float RGBA into a colour PFM
 * and a one-channel alpha PFM, each written by writePfm as a text header followed by raw floats.
 */
#include "tools/capture/Images.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <memory>

namespace capture {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    // Source row height-1-y feeds output row y, so the GL's bottom row becomes the PNG's last row.
    const uint8_t* from = rgba.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
    uint8_t* to = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      to[3 * x + 0] = from[4 * x + 0];
      to[3 * x + 1] = from[4 * x + 1];
      to[3 * x + 2] = from[4 * x + 2];
    }
  }
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

namespace {

bool writePfm(const std::string& path, int width, int height, int channels, const std::vector<float>& values) {
  // The unique_ptr closes the file on every return path, including the early failures.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  // A negative scale marks little-endian floats.
  std::fprintf(file.get(), "%s\n%d %d\n-1.0\n", channels == 3 ? "PF" : "Pf", width, height);
  // The write succeeds only if every float was written and the flush reports no error.
  return std::fwrite(values.data(), sizeof(float), values.size(), file.get()) == values.size() &&
         std::fflush(file.get()) == 0;
}

}  // namespace

bool writePfmPair(const std::string& path, const std::string& alphaPath, int width, int height,
                  const std::vector<float>& rgba) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<float> colour(count * 3);
  std::vector<float> alpha(count);
  for (size_t i = 0; i < count; ++i) {
    colour[3 * i + 0] = rgba[4 * i + 0];
    colour[3 * i + 1] = rgba[4 * i + 1];
    colour[3 * i + 2] = rgba[4 * i + 2];
    alpha[i] = rgba[4 * i + 3];
  }
  // The alpha file is attempted only after the colour file has succeeded.
  return writePfm(path, width, height, 3, colour) && writePfm(alphaPath, width, height, 1, alpha);
}

}  // namespace capture
