// The ray-march cost map (shared image 1): the march passes raise each 4 x 8
// tile's cell with atomic maxima, the final composite shows it as debug view
// 9. Clearing it inside the composite would race with the other pixels of the
// same tile still reading their cell, so the composite only reads and the map
// is cleared after it has drawn.
#pragma once

#include "gpu/ProgramLibrary.h"

namespace gpu {

// One cell per 4 x 8 tile of a screen of up to 2048 x 2048 pixels.
inline constexpr GLsizei kCostMapWidth = 512;
inline constexpr GLsizei kCostMapHeight = 256;

// Waits for the shader accesses already issued to the map, then sets every
// cell to 0. Call once per frame after the composite has drawn, and once
// after createSharedImages so that the first frame starts from zero.
void clearCostMap(const ProgramLibrary& programs);

}  // namespace gpu
