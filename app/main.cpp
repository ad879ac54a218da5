/*
 * Parses the arguments after the program name: a fault prints one line and returns status 2,
 * --help prints the usage, and otherwise the show runs and its status ends the process through
 * platform::endProcess.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/Shell.h"
#include "app/ShowOptions.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<app::ShowOptions> options = app::parseShowOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "show: %s\n", error.c_str());
    return app::kBadArgumentsStatus;
  }
  if (options->help) {
    std::fputs(app::kShowUsage, stdout);
    return 0;
  }
  platform::endProcess(app::runShow(*options));
}
