// show-record: the timeline record tool.
#include <cstdio>
#include <cstring>

#include "tools/record/Commands.h"

namespace {

constexpr const char* kUsage =
    "usage: show-record COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE OUT  compile a record source (tools/record/README.md) to a binary\n"
    "                      record; a broken rule is reported as SOURCE:LINE: rule, status 1\n"
    "  write OUT           write the record built into the show\n"
    "  dump [FILE]         list a binary record (default: the built-in one) as record source,\n"
    "                      with counts, value slots, clips, tracks, keys and settings\n"
    "  eval ...            evaluate a record (show-record eval --help)\n"
    "\n"
    "Options:\n"
    "  --help              show this text\n";

}  // namespace

int main(int argc, char** argv) {
  // Giving no command at all is a usage error: the text goes to stderr with status 2, the same
  // status an unknown command gets.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const char* command = argv[1];
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
      std::strcmp(command, "help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The subcommand sees its arguments without the program name and the command, so args[0] is its
  // own first argument.
  const int rest = argc - 2;
  char** args = argv + 2;
  // 'COMMAND --help' prints this general usage for every command except eval, which receives
  // --help itself and prints its own help.
  if (rest == 1 && std::strcmp(args[0], "--help") == 0 && std::strcmp(command, "eval") != 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(command, "compile") == 0) return record::runCompile(rest, args);
  if (std::strcmp(command, "write") == 0) return record::runWrite(rest, args);
  if (std::strcmp(command, "dump") == 0) return record::runDump(rest, args);
  if (std::strcmp(command, "eval") == 0) return record::runEval(rest, args);
  std::fprintf(stderr, "show-record: unknown command '%s'\n%s", command, kUsage);
  return 2;
}
