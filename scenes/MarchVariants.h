// The variants of a march program that its passes run. llvmpipe, the
// software renderer, runs every branch of a shader whether taken or not, so
// a program that serves four passes and ten materials pays for all of them
// in every pixel. Each pass therefore runs the program built for it alone,
// and the passes that shade materials run it built for the materials its
// world can show this frame.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/ProgramLibrary.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace scenes {

// The march texts fold their pass branch to this node index when it is
// defined, leave out the materials whose bit (1 << id) is clear in the
// material set, and read the view mode as a constant when it is fixed.
inline constexpr const char* kPassVariantMacro = "PASS_VARIANT";
inline constexpr const char* kMaterialSetMacro = "MATERIAL_SET";
inline constexpr const char* kFixedViewModeMacro = "FIXED_VIEW_MODE";
inline constexpr uint32_t kAllMaterials = 0x3ff;
inline constexpr GLint kViewModeLocation = 24;

// What a frame asks of the march program's variants: the material ids (bit
// k for id k, 0 to 9) that its world can record, and whether it shows the
// plain picture (view mode 0).
struct MarchFrameNeeds {
  uint32_t materials = kAllMaterials;
  bool plainView = false;

  // Needs that serve both.
  MarchFrameNeeds unitedWith(const MarchFrameNeeds& other) const {
    return {materials | other.materials, plainView && other.plainView};
  }
};

// The needs of a frame with the store's values: the objects' id uniforms and
// the ids the world's text uses itself, and the view mode. All materials for
// a program without a list of id uniforms, and no plain view, wherever a
// value has no bound value to read.
MarchFrameNeeds frameNeeds(const gpu::ProgramLibrary& programs, int program, const timeline::ParameterStore& store);

// The needs of every frame of the timeline, sampled every eighth of a beat
// on a copy of the store (the timeline's time is left as it was): the
// variants built for them serve the whole show, so that no frame waits for
// a new variant to compile.
MarchFrameNeeds showNeeds(const gpu::ProgramLibrary& programs, int program, timeline::Timeline& timeline,
                          const timeline::ParameterStore& store);

// The defines of the variant for node index `pass`; the material set is
// named only for the passes that shade materials, and only when it leaves
// some out.
std::string marchVariantDefines(int pass, const MarchFrameNeeds& needs);

// The library index the pass runs: the variant, or the program itself when
// its text has no pass variants.
int marchVariant(gpu::ProgramLibrary& programs, int program, int pass, const MarchFrameNeeds& needs);

}  // namespace scenes
