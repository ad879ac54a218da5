// Reading pictures back from the GPU and writing them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/RenderGraph.h"

namespace capture {

// The presented picture as RGBA bytes, rows bottom to top.
std::vector<uint8_t> readScreen();

// The presented picture as an 8-bit PNG. False when the file cannot be written.
bool writeScreen(const std::string& path);

// The post graph's entry image (the world as the march graph drew it) as
// float colour in `path` and its alpha (the distance) beside it.
bool writeWorld(gpu::RenderGraph& post, const std::string& path);

// "NAME.pfm" gives "NAME-alpha.pfm" beside it.
std::string alphaPath(const std::string& path);

// RGBA rows bottom to top into RGB rows top to bottom, as video frames run.
void toVideoFrame(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& rgb);

}  // namespace capture
