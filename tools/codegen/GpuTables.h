// Build-time reading and checking of the program table and the uniform
// binding table, and their output as C++ data.
#pragma once

#include <string>
#include <vector>

#include "gpu/ProgramTable.h"

namespace gpu::embed {

// Sizes of the stage source tables the program records index.
struct StageTableSizes {
  uint32_t vertex = 37;
  uint32_t tessControl = 0;
  uint32_t tessEvaluation = 0;
  uint32_t geometry = 2;
  uint32_t fragment = 37;
  uint32_t compute = 0;
};

struct ProgramTableText {
  std::vector<ProgramRecord> records;
  std::vector<std::string> names;  // one per record
  std::string error;
};

// Lines "program name mask vertex tess-ctl tess-eval geometry fragment
// compute", '#' to the end of a line is a comment, '-' for a stage outside
// the mask. Checks the form: programs 0, 1, 2, ... in order, names that are
// C++ identifiers (letters, digits, '_', not starting with a digit) and
// unique, known mask bits, an index exactly for each stage in the mask and
// within that stage's table.
ProgramTableText parseProgramTable(const std::string& fileName, const std::string& content,
                                   const StageTableSizes& sizes = {});

// The show's own rules: 37 programs, mask 0x11 except programs 0 and 30 with
// 0x19, vertex and fragment index equal to the program, geometry text 0 for
// program 0 and 1 for program 30. Empty when they hold.
std::string checkShowProgramTable(const std::vector<ProgramRecord>& records);

struct BindingTableText {
  std::vector<UniformBinding> rows;
  std::vector<uint32_t> firstRow;  // one per program
  std::vector<uint32_t> rowCount;
  std::string error;
};

// Lines "program location slot components". Rows must be grouped by program
// in ascending order, programs below `programCount`, locations and slots not
// negative, components 1 to 4. firstRow is the running sum of the counts.
BindingTableText parseBindingTable(const std::string& fileName, const std::string& content,
                                   int programCount = kProgramCount);

// The show's own rule: 332 rows. Empty when it holds.
std::string checkShowBindingTable(const BindingTableText& table);

// C++ source defining gpu::showProgramTable() and gpu::showUniformBindings().
std::string emitCpp(const std::vector<ProgramRecord>& records, const BindingTableText& bindings);

// A C++ header naming the programs: gpu::program::NAME is the program's index
// in the table, gpu::kProgramNames[index] its name.
std::string emitProgramNamesHeader(const std::vector<std::string>& names);

// Whether `name` can stand as a C++ and GLSL identifier: a letter or '_',
// then letters, digits and '_', and not a C++ keyword.
bool isIdentifier(const std::string& name);

}  // namespace gpu::embed
