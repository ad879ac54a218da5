// show-embed-captions: checks the caption table and writes it as C++ data at
// build time, with the texts converted from UTF-8 to Latin-1.
#include <cstdio>
#include <string>

#include "tools/codegen/CaptionTable.h"
#include "tools/codegen/GeneratorIo.h"

namespace {

constexpr const char* kUsage =
    "usage: show-embed-captions --captions FILE --output FILE.cpp\n"
    "\n"
    "Checks the caption table and writes it as C++ data, each text as Latin-1\n"
    "bytes. Any fault is reported with its file and line and no output is\n"
    "written.\n"
    "\n"
    "  --captions FILE   the caption table (data/captions.txt)\n"
    "  --output FILE     the C++ file to write\n"
    "  --help            this text\n";

// Prefixes the message with this tool's name on stderr and returns exit status 1, so each failure
// path below can simply return its result.
int fail(const std::string& message) { return codegen::fail("show-embed-captions", message); }

}  // namespace

int main(int argc, char** argv) {
  std::string captionsFile, output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Points at the string that the next argument fills; an option given twice keeps its last
    // value.
    std::string* into = arg == "--captions" ? &captionsFile : arg == "--output" ? &output : nullptr;
    if (into == nullptr) return fail("unknown argument " + arg + "\n" + kUsage);
    // An option that ends the command line has no value to take, so the run stops instead of
    // reading past argv.
    if (i + 1 >= argc) return fail(arg + " needs a value");
    *into = argv[++i];
  }
  // Both options are required; when one is missing the usage goes to stderr and the run exits 1
  // without saying which one.
  if (captionsFile.empty() || output.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string content;
  if (!codegen::readFile(captionsFile, content)) return fail("cannot read " + captionsFile);
  const text::embed::CaptionTableText table = text::embed::parseCaptionTable(captionsFile, content);
  // The parser's error already begins with "file:line: ", so it is passed on unchanged, while the
  // show check below has no line and gets only the file name in front.
  if (!table.error.empty()) return fail(table.error);
  if (std::string error = text::embed::checkShowCaptions(table.captions); !error.empty()) {
    return fail(captionsFile + ": " + error);
  }
  // The output is written only after the table has parsed and passed the show check, so a faulty
  // table never produces a C++ file.
  if (!codegen::writeFile(output, text::embed::emitCpp(table.captions))) return fail("cannot write " + output);
  return 0;
}
