/*
 * Turns the show's command line into ShowOptions and holds its usage text. parseShowOptions walks
 * the arguments in order, sets the help and windowed flags, and takes the argument after --size as
 * its value. The first unknown argument, missing value or malformed size stops the parse with a
 * one-line error. parseRenderSize splits at the first 'x' and needs a positive decimal number on
 * each side.
 */
#include "app/ShowOptions.h"

#include <charconv>

namespace app {

const char* const kShowUsage =
    "usage: show [--size WxH] [--windowed]\n"
    "\n"
    "Plays the show with ./music.ogg: fullscreen in the 1280 x 720 display mode\n"
    "(where the display cannot switch, covering the desktop with the picture\n"
    "scaled to fit). Escape, closing the window, Ctrl-C and SIGTERM end it.\n"
    "\n"
    "  --size WxH    render at W x H pixels (default 1280x720); the picture is\n"
    "                scaled to fit the screen with black bars. A smaller size\n"
    "                costs less where the GPU is slow (640x360, 320x180)\n"
    "  --windowed    a normal window of the render size instead of fullscreen;\n"
    "                the display mode stays as it is\n"
    "  --help        this text\n"
    "\n"
    "Status: 0 done, 1 a fatal set-up failure (one line on stderr), 2 bad arguments.\n";

namespace {

// A whole decimal number above 0 taking all of `text`: no sign, no spaces.
bool parsePositive(std::string_view text, int& value) {
  // The first-digit check turns away a sign or a leading space, so "-5", "+5" and " 5" all fail.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // ptr == end rejects trailing text such as "64a", ec rejects a value past the range of int, and
  // value > 0 rejects "0".
  return ec == std::errc() && ptr == end && value > 0;
}

}  // namespace

std::optional<platform::PictureSize> parseRenderSize(std::string_view text) {
  // The split is at the first 'x': "640x360x2" leaves "360x2" for the height, which then fails.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  platform::PictureSize size;
  if (!parsePositive(text.substr(0, x), size.width) || !parsePositive(text.substr(x + 1), size.height)) {
    return std::nullopt;
  }
  return size;
}

std::string renderSizeError(std::string_view text) {
  return "--size takes WxH, two whole numbers above 0 such as 640x360, not '" + std::string(text) + "'";
}

std::optional<ShowOptions> parseShowOptions(const std::vector<std::string_view>& args, std::string& error) {
  ShowOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // --help does not stop the loop, so a later bad argument still fails the whole parse.
      options.help = true;
    } else if (arg == "--windowed") {
      options.windowed = true;
    } else if (arg == "--size") {
      if (i + 1 >= args.size()) {
        error = "--size needs a value";
        return std::nullopt;
      }
      const std::string_view value = args[++i];
      const std::optional<platform::PictureSize> size = parseRenderSize(value);
      if (!size) {
        error = renderSizeError(value);
        return std::nullopt;
      }
      // A repeated --size keeps its last value.
      options.size = *size;
    } else {
      error = "unknown argument '" + std::string(arg) + "' (see --help)";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace app
