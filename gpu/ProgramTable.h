// The shader program table and the uniform binding table, embedded from
// data/shader_programs.txt and data/uniform_bindings.txt.
#pragma once

#include <cstdint>
#include <span>

namespace gpu {

inline constexpr int kProgramCount = 37;
// A scene's program setting for "none": the largest value of the record's
// 16-bit settings.
inline constexpr int kNoProgram = 65535;

// Stage mask bits, in stage order.
inline constexpr uint32_t kVertexBit = 0x01;
inline constexpr uint32_t kTessControlBit = 0x02;
inline constexpr uint32_t kTessEvaluationBit = 0x04;
inline constexpr uint32_t kGeometryBit = 0x08;
inline constexpr uint32_t kFragmentBit = 0x10;
inline constexpr uint32_t kComputeBit = 0x20;

// Which stages a program has and the entry of each stage source table it
// compiles; an index is meaningful only when its stage bit is set.
struct ProgramRecord {
  uint32_t stageMask;
  uint32_t vertex;
  uint32_t tessControl;
  uint32_t tessEvaluation;
  uint32_t geometry;
  uint32_t fragment;
  uint32_t compute;
};

// Uploads `components` consecutive parameter values from value slot `slot` to
// uniform `location`.
struct UniformBinding {
  int32_t location;
  int32_t slot;
  int32_t components;
};

// Rows grouped by program; program p owns rows [firstRow[p], firstRow[p] + rowCount[p]).
struct UniformBindingTable {
  std::span<const UniformBinding> rows;
  std::span<const uint32_t> firstRow;
  std::span<const uint32_t> rowCount;
};

// The show's 37 program records.
std::span<const ProgramRecord> showProgramTable();

// The show's 332 binding rows.
UniformBindingTable showUniformBindings();

}  // namespace gpu
