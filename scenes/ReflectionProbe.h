// Prefiltered environments for image-based lighting: eleven cube maps per
// probe, level 0 the sharp view from a point and levels 1 to 10 blurred for
// rougher surfaces. A probe is captured by rendering the scene itself from
// its position, six faces at a fixed show time, then filtered by program
// cubePrefilter.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace scenes {

inline constexpr int kProbeLevelCount = 11;
inline constexpr int kPrefilterProgram = gpu::program::cubePrefilter;
inline constexpr GLenum kFirstProbeUnit = GL_TEXTURE10;

struct ReflectionProbe {
  std::vector<GLuint> levels;  // cube maps, level 0 to 10
  std::vector<int32_t> sizes;  // face size of each level
  float time = 0.0f;           // show time of the capture, beats
  std::array<float, 3> position{};
  GLuint captureFramebuffer = 0;  // draws level 0
  GLuint filterFramebuffer = 0;   // draws levels 1 to 10
};

// One record of the placement table.
struct ProbePlacement {
  float time;
  std::array<float, 3> position;
};

// The show's placement table, embedded from data/probe_placements.txt.
std::span<const ProbePlacement> showProbePlacements();

// Face size of a level: 512 at level 0, then 256, 128, 64, 64, 64, 32 ...
int probeFaceSize(int level);

// Forward and up of each cube face, in face order (+X, -X, +Y, -Y, +Z, -Z).
struct CubeFace {
  std::array<float, 3> forward;
  std::array<float, 3> up;
};
extern const std::array<CubeFace, 6> kCubeFaces;

// What capturing needs: the timeline and store to evaluate at the probe's
// time, and the programs for the prefilter.
struct ProbeContext {
  gpu::ProgramLibrary& programs;
  timeline::Timeline& timeline;
  timeline::ParameterStore& parameters;
};

// Creates the level textures and framebuffers and clears every level to
// opaque black; nothing when the probe already has levels.
void allocateProbe(ReflectionProbe& probe);
// Clears levels `first` to 10 to opaque black and regenerates their mips.
void clearProbe(ReflectionProbe& probe, int first);
// Renders level 0 from the scene active at the probe's time.
void captureProbe(ReflectionProbe& probe, ProbeContext& context);
// Renders levels 1 to 10 from level 0, or each from itself with `refine`.
void prefilterProbe(ReflectionProbe& probe, gpu::ProgramLibrary& programs, float strength, bool refine);
// Allocate, clear, then two captures with prefilters and a refine pass.
void buildProbe(ReflectionProbe& probe, ProbeContext& context);
// Binds level i on texture unit 10 + i and leaves unit 0 active.
void bindProbe(const ReflectionProbe& probe);

// The default probe, never captured, and the placed probes.
class ProbeSet {
 public:
  ReflectionProbe defaultProbe;

  // Appends one probe per placement record, in table order.
  void place(std::span<const ProbePlacement> placements);
  // Returns the new probe's index.
  int append(std::unique_ptr<ReflectionProbe> probe);
  // None for an index below 0 or not below the count.
  ReflectionProbe* probeAt(int index) const;
  int count() const { return static_cast<int>(probes_.size()); }

  // Allocates every placed probe (the start-up's set-up step).
  void allocateAll();
  // Builds every placed probe in order, reporting each one to `progress`.
  void buildAllProbes(ProbeContext& context, const std::function<void()>& progress);

 private:
  std::vector<std::unique_ptr<ReflectionProbe>> probes_;
};

}  // namespace scenes
