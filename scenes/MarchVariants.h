// The variants of a march program that its passes run. llvmpipe, the
// software renderer, runs every branch of a shader whether taken or not, so
// a program that serves four passes and ten materials pays for all of them
// in every pixel. Each pass therefore runs the program built for it alone,
// and the passes that shade materials run it built for the materials its
// world can show this frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace scenes {

// The march texts fold their pass branch to this pass (a
// shaders::march_pass value) when it is defined, leave out the materials whose bit (1 << id) is clear in the
// material set, and read a value that stays the same for the whole show as
// a constant: FIXED_<NAME> gives the value, UNBOUND_<NAME> says that nothing
// writes it, so it keeps the text's default.
inline constexpr const char* kPassVariantMacro = "PASS_VARIANT";
inline constexpr const char* kMaterialSetMacro = "MATERIAL_SET";
// The final pass's text built for one class of its pixels: 0 shows the
// background, 1 shades surfaces; the mask pass sorts the pixels.
inline constexpr const char* kFinalClassMacro = "FINAL_CLASS";
inline constexpr int kFinalPass = shaders::march_pass::final;
inline constexpr int kFinalMaskPass = shaders::march_pass::finalMask;
inline constexpr uint32_t kAllMaterials = 0x3ff;

// The values a march text can read as constants, by location. The march
// library declares them, so every march program has them at these places.
struct FixableValue {
  GLint location;
  const char* name;
};
inline constexpr FixableValue kFixableValues[] = {
    {shaders::uniforms::marchWorld::viewMode, "VIEW_MODE"},
    {shaders::uniforms::marchWorld::backgroundRoughness, "BACKGROUND_ROUGHNESS"},
    {shaders::uniforms::marchWorld::parameterOverlay, "PARAMETER_OVERLAY"},
    {shaders::uniforms::marchWorld::analyticSky, "ANALYTIC_SKY"},
    {shaders::uniforms::marchWorld::grazingRoughness, "GRAZING_ROUGHNESS"},
    {shaders::uniforms::marchWorld::reflectionStrength, "REFLECTION_STRENGTH"},
    {shaders::uniforms::marchWorld::bumpMapping, "BUMP_MAPPING"},
    {shaders::uniforms::marchWorld::planeOnly, "PLANE_ONLY"},
    {shaders::uniforms::marchWorld::orthoBlend, "ORTHO_BLEND"},
    {shaders::uniforms::marchWorld::environmentLevels, "ENVIRONMENT_LEVELS"},
};
inline constexpr size_t kFixableCount = sizeof kFixableValues / sizeof kFixableValues[0];

// One fixable value over the frames seen: unbound, one value, or varying.
struct SeenValue {
  enum class Kind { Unbound, Value, Varies } kind = Kind::Varies;
  float value = 0.0f;
  SeenValue unitedWith(const SeenValue& other) const;
  bool operator==(const SeenValue& other) const;
};

// What the store gives the program's location: Varies where the location is
// written outside the binding rows or the value is not finite.
SeenValue seenValue(const gpu::ProgramLibrary& programs, int program, GLint location,
                    const timeline::ParameterStore& store);

// Calls `visit` with the values of every eighth of a beat of the timeline,
// evaluated on a copy of the store; the timeline's time is left as it was.
void forEachShowSample(timeline::Timeline& timeline, const timeline::ParameterStore& store,
                       const std::function<void(const timeline::ParameterStore&)>& visit);

// The define through which a text reads a value that stays the same as a
// constant: "#define FIXED_<name> (value)", "#define UNBOUND_<name>" for a
// value nothing writes, nothing for one that varies.
std::string fixedValueDefine(const char* name, const SeenValue& seen);

// What frames ask of the march program's variants: the material ids (bit k
// for id k, 0 to 9) that their world can record, and the fixable values.
struct MarchFrameNeeds {
  uint32_t materials = kAllMaterials;
  std::array<SeenValue, kFixableCount> values{};

  // Needs that serve both.
  MarchFrameNeeds unitedWith(const MarchFrameNeeds& other) const;
  bool operator==(const MarchFrameNeeds& other) const;
};

// The needs of a frame with the store's values: the objects' id uniforms and
// the ids the world's text uses itself, and the fixable values' bound values.
// All materials for a program without a list of id uniforms or with an id
// uniform that has no bound value.
MarchFrameNeeds frameNeeds(const gpu::ProgramLibrary& programs, int program, const timeline::ParameterStore& store);

// The needs of every frame of the timeline, sampled every eighth of a beat
// on a copy of the store (the timeline's time is left as it was): the
// variants built for them serve the whole show, so that no frame waits for
// a new variant to compile.
MarchFrameNeeds showNeeds(const gpu::ProgramLibrary& programs, int program, timeline::Timeline& timeline,
                          const timeline::ParameterStore& store);

// The defines of the variant for `pass` (a shaders::march_pass value); the
// material set is
// named only for the passes that shade materials, and only when it leaves
// some out.
std::string marchVariantDefines(int pass, const MarchFrameNeeds& needs);

// The library index the pass runs: the variant, or the program itself when
// its text has no pass variants.
int marchVariant(gpu::ProgramLibrary& programs, int program, int pass, const MarchFrameNeeds& needs);

// The final pass's pixel classes for these needs: the mask pass's variant as
// the classifier, the final pass's variants for the background and for
// surfaces. Empty when the program's text has no final classes.
std::optional<gpu::PixelClasses> finalPassClasses(gpu::ProgramLibrary& programs, int program,
                                                  const MarchFrameNeeds& needs);

}  // namespace scenes
