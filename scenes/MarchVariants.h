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
// defined, and leave out the materials whose bit (1 << id) is clear in the
// material set.
inline constexpr const char* kPassVariantMacro = "PASS_VARIANT";
inline constexpr const char* kMaterialSetMacro = "MATERIAL_SET";
inline constexpr uint32_t kAllMaterials = 0x3ff;

// The material ids (bit k for id k, 0 to 9) that the world of `program` can
// record with the store's values: its objects' id uniforms and the ids its
// text uses itself. All of them for a program without such a list, or when
// an id uniform has no bound value to read.
uint32_t worldMaterialSet(const gpu::ProgramLibrary& programs, int program, const timeline::ParameterStore& store);

// The union of worldMaterialSet over the whole timeline, sampled every
// eighth of a beat on a copy of the store (the timeline's time is left as it
// was): the variant built for it serves every frame of the show, so that no
// frame waits for a new variant to compile.
uint32_t timelineMaterialSet(const gpu::ProgramLibrary& programs, int program, timeline::Timeline& timeline,
                             const timeline::ParameterStore& store);

// The defines of the variant for node index `pass`; the material set is
// named only for the passes that shade materials, and only when it leaves
// some out.
std::string marchVariantDefines(int pass, uint32_t materials);

// The library index the pass runs: the variant, or the program itself when
// its text has no pass variants.
int marchVariant(gpu::ProgramLibrary& programs, int program, int pass, uint32_t materials);

}  // namespace scenes
