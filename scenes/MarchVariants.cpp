#include "scenes/MarchVariants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "timeline/Evaluation.h"

namespace scenes {

namespace {

// The passes that evaluate materials: primary and reflections.
constexpr int kMaterialPasses[] = {shaders::march_pass::primary, shaders::march_pass::reflection};

// Where a world takes its objects' material ids, and the ids its text
// offers itself (the ground's, and 0 for a hit that no object claims).
struct WorldMaterials {
  int program;
  std::array<GLint, 4> idLocations;
  uint32_t ownIds;
};

namespace world = shaders::uniforms::marchWorld;
constexpr WorldMaterials kWorlds[] = {
    // Walls, shade, lettering and arrow; the ground is wet rock (5).
    {gpu::program::marchWorld,
     {world::wallMaterial, world::shadeMaterial, world::letteringMaterial, world::arrowMaterial},
     1u << 0 | 1u << 5},
    // The block; boxes, rings and the striped floor are plain (7).
    {gpu::program::marchBlock, {shaders::uniforms::marchBlock::blockMaterial, -1, -1, -1}, 1u << 0 | 1u << 7},
};

}  // namespace

bool SeenValue::operator==(const SeenValue& other) const {
  // Bitwise, so that a value is the same as itself even where == says not.
  return kind == other.kind && (kind != Kind::Value || std::memcmp(&value, &other.value, sizeof value) == 0);
}

SeenValue SeenValue::unitedWith(const SeenValue& other) const { return *this == other ? *this : SeenValue{}; }

MarchFrameNeeds MarchFrameNeeds::unitedWith(const MarchFrameNeeds& other) const {
  MarchFrameNeeds united;
  united.materials = materials | other.materials;
  for (size_t i = 0; i < kFixableCount; ++i) united.values[i] = values[i].unitedWith(other.values[i]);
  return united;
}

bool MarchFrameNeeds::operator==(const MarchFrameNeeds& other) const {
  return materials == other.materials && values == other.values;
}

SeenValue seenValue(const gpu::ProgramLibrary& programs, int program, GLint location,
                    const timeline::ParameterStore& store) {
  // Written outside the binding rows: left to the uniform.
  if (programs.hasSetValues(program, location)) return {};
  const float* value = programs.boundValues(program, location, store);
  if (value == nullptr) {
    // Bound rows are the only writes these locations get.
    return {programs.hasUniform(program, location) ? SeenValue::Kind::Unbound : SeenValue::Kind::Varies, 0.0f};
  }
  if (!std::isfinite(*value)) return {};
  return {SeenValue::Kind::Value, *value};
}

void forEachShowSample(timeline::Timeline& timeline, const timeline::ParameterStore& store,
                       const std::function<void(const timeline::ParameterStore&)>& visit) {
  float end = 0.0f;
  for (const auto& clip : timeline.clips) end = std::max(end, clip->end);
  timeline::ParameterStore scratch = store;
  const float savedTime = timeline.timelineTime;
  for (int step = 0; static_cast<float>(step) / 8.0f <= end; ++step) {
    timeline::evaluateTimeline(timeline, scratch, static_cast<float>(step) / 8.0f);
    visit(scratch);
  }
  timeline.timelineTime = savedTime;
}

std::string fixedValueDefine(const char* name, const SeenValue& seen) {
  if (seen.kind == SeenValue::Kind::Unbound) return "#define UNBOUND_" + std::string(name) + "\n";
  if (seen.kind != SeenValue::Kind::Value) return {};
  // Nine significant digits give back the same float; the point keeps it a
  // float literal.
  char literal[32];
  std::snprintf(literal, sizeof literal, "%.9g", static_cast<double>(seen.value));
  std::string text = literal;
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return "#define FIXED_" + std::string(name) + " (" + text + ")\n";
}

MarchFrameNeeds frameNeeds(const gpu::ProgramLibrary& programs, int program, const timeline::ParameterStore& store) {
  MarchFrameNeeds needs;
  for (size_t i = 0; i < kFixableCount; ++i) {
    needs.values[i] = seenValue(programs, program, kFixableValues[i].location, store);
  }
  for (const WorldMaterials& world : kWorlds) {
    if (world.program != program) continue;
    uint32_t set = world.ownIds;
    for (GLint location : world.idLocations) {
      if (location < 0) continue;
      const float* value = programs.boundValues(program, location, store);
      if (value == nullptr || !std::isfinite(*value)) return needs;
      // int() in GLSL truncates; ids outside 0 to 9 take the default material.
      const float id = std::trunc(*value);
      if (id >= 0.0f && id <= 9.0f) set |= 1u << static_cast<int>(id);
    }
    needs.materials = set;
  }
  return needs;
}

MarchFrameNeeds showNeeds(const gpu::ProgramLibrary& programs, int program, timeline::Timeline& timeline,
                          const timeline::ParameterStore& store) {
  MarchFrameNeeds needs = frameNeeds(programs, program, store);
  forEachShowSample(timeline, store, [&](const timeline::ParameterStore& sample) {
    needs = needs.unitedWith(frameNeeds(programs, program, sample));
  });
  return needs;
}

std::string marchVariantDefines(int pass, const MarchFrameNeeds& needs) {
  std::string defines = "#define " + std::string(kPassVariantMacro) + " " + std::to_string(pass) + "\n";
  bool shades = false;
  for (int materialPass : kMaterialPasses) shades = shades || materialPass == pass;
  if (shades && (needs.materials & kAllMaterials) != kAllMaterials) {
    char set[16];
    std::snprintf(set, sizeof set, "0x%03x", needs.materials & kAllMaterials);
    defines += "#define " + std::string(kMaterialSetMacro) + " " + set + "\n";
  }
  for (size_t i = 0; i < kFixableCount; ++i) defines += fixedValueDefine(kFixableValues[i].name, needs.values[i]);
  return defines;
}

int marchVariant(gpu::ProgramLibrary& programs, int program, int pass, const MarchFrameNeeds& needs) {
  if (!programs.fragmentTextMentions(program, kPassVariantMacro)) return program;
  return programs.variant(program, marchVariantDefines(pass, needs));
}

std::optional<gpu::PixelClasses> finalPassClasses(gpu::ProgramLibrary& programs, int program,
                                                  const MarchFrameNeeds& needs) {
  if (!programs.fragmentTextMentions(program, kFinalClassMacro)) return std::nullopt;
  gpu::PixelClasses classes;
  // The mask reads no fixable value: one variant serves every need.
  classes.classifiers.push_back(programs.variant(program, marchVariantDefines(kFinalMaskPass, MarchFrameNeeds{})));
  for (int pixelClass = 0; pixelClass < 2; ++pixelClass) {
    classes.programs.push_back(programs.variant(program, marchVariantDefines(kFinalPass, needs) + "#define " +
                                                             kFinalClassMacro + " " + std::to_string(pixelClass) +
                                                             "\n"));
  }
  return classes;
}

}  // namespace scenes
