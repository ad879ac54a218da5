// show-embed-gpu-tables: checks the program table and the uniform binding
// table and writes them as C++ data at build time.
#include <cstdio>
#include <string>

#include "tools/codegen/GeneratorIo.h"
#include "tools/codegen/GpuTables.h"

namespace {

constexpr const char* kUsage =
    "usage: show-embed-gpu-tables --programs FILE --bindings FILE --output FILE.cpp\n"
    "                             --names-header FILE.h\n"
    "\n"
    "Checks the shader program table and the uniform binding table and writes\n"
    "them as C++ data. Any fault is reported with its file and line and no\n"
    "output is written.\n"
    "\n"
    "  --programs FILE   the shader program table (data/shader_programs.txt)\n"
    "  --bindings FILE   the uniform binding table (data/uniform_bindings.txt)\n"
    "  --output FILE     the C++ file to write\n"
    "  --names-header FILE  the C++ header of program names to write\n"
    "  --help            this text\n";

int fail(const std::string& message) { return codegen::fail("show-embed-gpu-tables", message); }

}  // namespace

int main(int argc, char** argv) {
  using namespace gpu::embed;
  using codegen::readFile;
  // All four paths are required; the programs table is read and checked before the bindings table,
  // and the header is written last.
  std::string programsFile, bindingsFile, output, namesHeader;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Picks the string that the following argument fills; an unrecognised argument yields null and
    // ends the run with the usage text.
    std::string* into = arg == "--programs"   ? &programsFile
                         : arg == "--bindings" ? &bindingsFile
                         : arg == "--output"   ? &output
                         : arg == "--names-header" ? &namesHeader
                                               : nullptr;
    if (into == nullptr) return fail("unknown argument " + arg + "\n" + kUsage);
    // An option given as the last argument has no value, so the run stops rather than reading past
    // argv.
    if (i + 1 >= argc) return fail(arg + " needs a value");
    *into = argv[++i];
  }
  // A missing path prints the usage to stderr and exits 1 without naming which option was left
  // out.
  if (programsFile.empty() || bindingsFile.empty() || output.empty() || namesHeader.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // One buffer serves both tables: readFile replaces its whole content, so the bindings text does
  // not mix with the programs text.
  std::string content;
  if (!readFile(programsFile, content)) return fail("cannot read " + programsFile);
  // Called with two arguments, so the stage source tables take their default sizes when indices
  // are range-checked.
  const ProgramTableText programs = parseProgramTable(programsFile, content);
  if (!programs.error.empty()) return fail(programs.error);
  // The show check reports counts and masks without a line number, so only the file name is put in
  // front; the parser's own error already carries file and line.
  if (std::string error = checkShowProgramTable(programs.records); !error.empty()) {
    return fail(programsFile + ": " + error);
  }
  // The bindings table is read only once the program table has passed both its parse and its show
  // check.
  if (!readFile(bindingsFile, content)) return fail("cannot read " + bindingsFile);
  const BindingTableText bindings = parseBindingTable(bindingsFile, content);
  if (!bindings.error.empty()) return fail(bindings.error);
  // Like the program check, this error has no line, so the bindings file name is added in front.
  if (std::string error = checkShowBindingTable(bindings); !error.empty()) return fail(bindingsFile + ": " + error);

  // The data file is written first and the names header second; a failure at either step exits 1
  // naming the file.
  if (!codegen::writeFile(output, emitCpp(programs.records, bindings))) return fail("cannot write " + output);
  // The names come from the same parse as the records and in the same order, so each generated
  // constant equals its program's index.
  if (!codegen::writeFile(namesHeader, emitProgramNamesHeader(programs.names))) {
    return fail("cannot write " + namesHeader);
  }
  return 0;
}
