/*
 * readScreen pulls the presented framebuffer back as RGBA bytes. writeScreen saves those bytes as
 * a PNG, and toVideoFrame repacks them for the encoder. writeWorld reads the float texture feeding
 * the post graph's first node and hands its colour and alpha to writePfmPair, with the alpha file
 * named by alphaPath.
 */
#include "tools/capture/Readback.h"

#include <filesystem>

#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "tools/capture/Images.h"

namespace capture {

std::vector<uint8_t> readScreen() {
  const platform::PictureSize picture = platform::pictureSize();
  std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
  // Rows are packed with no padding, which matches the width × height × 4 buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

bool writeScreen(const std::string& path) {
  const platform::PictureSize picture = platform::pictureSize();
  return writePng(path, picture.width, picture.height, readScreen());
}

bool writeWorld(gpu::RenderGraph& post, const std::string& path) {
  // The size is queried from the texture itself, so the buffer matches the texture even where it
  // differs from the window's picture size.
  const GLuint texture = post.node(0).output(0);
  GLint width = 0, height = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<float> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // A float RGBA pixel is 16 bytes, so 4-byte alignment adds no row padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return writePfmPair(path, alphaPath(path), width, height, rgba);
}

std::string alphaPath(const std::string& path) {
  const std::filesystem::path p(path);
  // For example, "out/a.pfm" gives "out/a-alpha.pfm", and a path with no extension, "a", gives
  // "a-alpha".
  return (p.parent_path() / (p.stem().string() + "-alpha" + p.extension().string())).string();
}

void toVideoFrame(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& rgb) {
  // The current picture size is used, so `rgba` must come from readScreen at that same size.
  const size_t width = static_cast<size_t>(platform::pictureSize().width);
  const size_t height = static_cast<size_t>(platform::pictureSize().height);
  rgb.resize(width * height * 3);
  for (size_t y = 0; y < height; ++y) {
    // Output row y takes source row height-1-y, which flips the picture upright; the alpha byte is
    // dropped.
    const uint8_t* from = rgba.data() + (height - 1 - y) * width * 4;
    uint8_t* to = rgb.data() + y * width * 3;
    for (size_t x = 0; x < width; ++x) {
      to[3 * x] = from[4 * x];
      to[3 * x + 1] = from[4 * x + 1];
      to[3 * x + 2] = from[4 * x + 2];
    }
  }
}

}  // namespace capture
