/*
 * Parses show-capture's command line through a table of option rows. Each row pairs a name and
 * whether it takes a value with a function that checks the value and stores it in Options.
 * parseOptions walks the arguments once, dispatching each to its row, and then checks that the
 * chosen outputs and modes fit together. The small parsers reject partial numbers, non-finite
 * values and negative indices, and beatFileName gives each beat a short plain-decimal file name.
 */
#include "tools/capture/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ShowOptions.h"

namespace capture {

const char* const kUsage =
    "usage: show-capture [--beat B]... [--beats FROM:TO:STEP] --out PATH [options]\n"
    "       show-capture --video OUT.mp4 [--fps N] [--from B] [--to B]\n"
    "       show-capture --sheet OUT.png --beats FROM:TO:STEP\n"
    "       show-capture --loading K --out FILE.png\n"
    "       show-capture --caption K --out FILE.pfm\n"
    "       show-capture --graphs\n"
    "\n"
    "Renders frames of the show offline, exactly as the show draws them, without\n"
    "music and without a visible window. For each beat the show time is set, the\n"
    "timeline is evaluated (scene entry and frame counter as in the show's frame\n"
    "loop) and the frame is rendered. Start-up progress goes to stderr.\n"
    "\n"
    "  --beat B            render the show at beat B (repeatable)\n"
    "  --beats F:T:S       render beats F, F+S, ... up to and including T\n"
    "  --out PATH          the image file for one beat; for several a directory\n"
    "                      (made if missing) that receives beat-<B>.png or .pfm\n"
    "  --set NAME=V[,V..]  pin a parameter (its name in data/timeline.txt) to\n"
    "                      these component values after every timeline evaluation\n"
    "                      (repeatable)\n"
    "  --size WxH          render at W x H pixels (default 1280x720), as the\n"
    "                      show's --size does; for every output\n"
    "  --buffer screen     the picture the show presents, as 8-bit PNG\n"
    "                      (default)\n"
    "  --buffer world      the world image the march graph draws: colour as\n"
    "                      NAME.pfm and distance (alpha) as NAME-alpha.pfm, float\n"
    "                      values as rendered; builds only the programs the march\n"
    "                      graph runs\n"
    "  --video OUT.mp4     render the show at a fixed timestep (frame n at the\n"
    "                      show time of second n / fps of the music), encode it\n"
    "                      as H.264 with ffmpeg and mux in ./music.ogg; a progress\n"
    "                      bar goes to stderr; OUT appears only when complete\n"
    "  --fps N             frames per second of the video (default 30)\n"
    "  --from B, --to B    the video's span in beats (default 0 to 100, the end)\n"
    "  --sheet OUT.png     a contact sheet: the beats of --beat/--beats as a grid\n"
    "                      of small frames, each labelled with its beat\n"
    "  --loading K         loading-screen picture K (0 for the first step, 43 for\n"
    "                      the last) as PNG, instead of beats\n"
    "  --caption K         caption layer K (0 to 2) as the show builds it, instead\n"
    "                      of beats: coverage (red) as FILE.pfm and the signed\n"
    "                      distance (alpha) as FILE-alpha.pfm, 1280 x 1280\n"
    "  --graphs            print the nodes of both render graphs and exit\n"
    "  --profile           print each node's GPU time and the process CPU time it\n"
    "                      took (work: under a software renderer the GPU's work,\n"
    "                      unaffected by other load), then the frame's GPU time,\n"
    "                      main-thread time and work\n"
    "  --help              this text\n"
    "\n"
    "Status: 0 done, 1 a fatal set-up failure (one line on stderr), 2 bad arguments.\n";

namespace {

bool parseFloat(std::string_view text, float& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed and the value finite, so "1.5x", an empty piece and "inf" all
  // fail.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool parseBeatRange(std::string_view text, std::vector<float>& beats, std::string& error) {
  float parts[3];
  // Each pass takes the text up to the next colon as one number. Running out of colons before the
  // third number, or having text left after it, is an error.
  for (float& part : parts) {
    const size_t colon = text.find(':');
    const std::string_view piece = text.substr(0, colon);
    if (!parseFloat(piece, part)) {
      error = "--beats takes FROM:TO:STEP, three numbers";
      return false;
    }
    text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    // The address comparison tells whether this is the last of the three parts.
    if (colon == std::string_view::npos && &part != &parts[2]) {
      error = "--beats takes FROM:TO:STEP, three numbers";
      return false;
    }
  }
  if (!text.empty()) {
    error = "--beats takes FROM:TO:STEP, three numbers";
    return false;
  }
  const auto [from, to, step] = parts;
  // FROM equal to TO is allowed and yields the single beat FROM.
  if (step <= 0.0f || to < from) {
    error = "--beats needs FROM <= TO and a STEP above 0";
    return false;
  }
  // Counted, not accumulated, so a step like 0.1 does not drift.
  const auto count = static_cast<long>(std::floor((to - from) / step + 1e-4)) + 1;
  // The count line adds 1e-4 so a quotient landing just below a whole number in float still counts
  // TO: floor(9.99999 + 0.0001) + 1 = 11. A range of more than 100000 beats is refused before any
  // beat is pushed.
  if (count > 100000) {
    error = "--beats gives more than 100000 frames";
    return false;
  }
  // Beat i is from + i*step, so 2:3:0.5 gives 2, 2.5 and 3.
  for (long i = 0; i < count; ++i) beats.push_back(from + static_cast<float>(i) * step);
  return true;
}

bool parseIndex(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Rejects negative numbers, trailing text and values out of int range.
  return ec == std::errc() && ptr == end && value >= 0;
}

bool parseOverride(std::string_view text, Override& result, std::string& error) {
  const size_t equals = text.find('=');
  // A missing '=' or an empty name ("=1") is refused; the name itself is checked later against the
  // loaded record's names.
  if (equals == std::string_view::npos || equals == 0) {
    error = "--set takes NAME=V[,V...]";
    return false;
  }
  result.name = std::string(text.substr(0, equals));
  std::string_view values = text.substr(equals + 1);
  // The values are split on commas; an empty piece, as in "a=1,,2" or a trailing comma, fails
  // parseFloat and rejects the whole option.
  for (;;) {
    const size_t comma = values.find(',');
    float value = 0.0f;
    if (!parseFloat(values.substr(0, comma), value)) {
      error = "--set " + result.name + ": '" + std::string(values.substr(0, comma)) + "' is not a number";
      return false;
    }
    result.values.push_back(value);
    if (comma == std::string_view::npos) break;
    values = values.substr(comma + 1);
  }
  return true;
}

// --from and --to: a beat, 0 or more.
template <float Options::*field>
bool setBeat(Options& options, std::string_view arg, std::string_view value, std::string& error) {
  float beat = 0.0f;
  // Negative beats are refused here, and no upper bound is checked; the video check requires only
  // that --to lies after --from.
  if (!parseFloat(value, beat) || beat < 0.0f) {
    error = std::string(arg) + " takes a beat, 0 or more";
    return false;
  }
  options.*field = beat;
  return true;
}

// --loading and --caption: a picture number, 0 or more.
template <std::optional<int> Options::*field>
bool setPicture(Options& options, std::string_view arg, std::string_view value, std::string& error) {
  int index = 0;
  if (!parseIndex(value, index)) {
    error = std::string(arg) + ": '" + std::string(value) + "' is not a picture number";
    return false;
  }
  options.*field = index;
  return true;
}

// Flags ignore their value; their rows set takesValue to false, so parseOptions always passes an
// empty one.
template <bool Options::*flag>
bool setFlag(Options& options, std::string_view, std::string_view, std::string&) {
  options.*flag = true;
  return true;
}

template <std::string Options::*path>
bool setPath(Options& options, std::string_view, std::string_view value, std::string&) {
  // Paths are stored as given; before the show is built, checkOutput checks the video or sheet
  // path and the beats directory.
  options.*path = std::string(value);
  return true;
}

// Each row holds the option's name, whether it consumes the next argument, and the function that
// applies it. A repeated option is applied again: a later --out or --size replaces an earlier one,
// while --beat, --beats and --set accumulate.
const OptionRow kOptionRows[] = {
    {"--help", false, setFlag<&Options::help>},
    {"-h", false, setFlag<&Options::help>},
    {"--graphs", false, setFlag<&Options::graphs>},
    {"--profile", false, setFlag<&Options::profile>},
    {"--beat", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       float beat = 0.0f;
       if (!parseFloat(value, beat)) {
         error = "--beat: '" + std::string(value) + "' is not a number";
         return false;
       }
       // --beat takes any finite beat, negative ones included, unlike --from and --to.
       o.beats.push_back(beat);
       return true;
     }},
    {"--beats", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       return parseBeatRange(value, o.beats, error);
     }},
    {"--out", true, setPath<&Options::out>},
    {"--set", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       Override override;
       if (!parseOverride(value, override, error)) return false;
       o.overrides.push_back(std::move(override));
       return true;
     }},
    {"--size", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       const std::optional<platform::PictureSize> size = app::parseRenderSize(value);
       if (!size) {
         error = app::renderSizeError(value);
         return false;
       }
       o.size = *size;
       return true;
     }},
    {"--buffer", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       if (value != "screen" && value != "world") {
         error = "--buffer is screen or world, not '" + std::string(value) + "'";
         return false;
       }
       o.buffer = value == "screen" ? Options::Buffer::Screen : Options::Buffer::World;
       return true;
     }},
    {"--video", true, setPath<&Options::video>},
    {"--fps", true,
     [](Options& o, std::string_view, std::string_view value, std::string& error) {
       float fps = 0.0f;
       // The value is read as a float so "30.0" is accepted, then required to be whole, so 29.97
       // is refused.
       if (!parseFloat(value, fps) || fps < 1.0f || fps > 240.0f || fps != std::floor(fps)) {
         error = "--fps takes a whole number from 1 to 240";
         return false;
       }
       o.fps = static_cast<int>(fps);
       return true;
     }},
    {"--from", true, setBeat<&Options::from>},
    {"--to", true, setBeat<&Options::to>},
    {"--sheet", true, setPath<&Options::sheet>},
    {"--loading", true, setPicture<&Options::loading>},
    {"--caption", true, setPicture<&Options::caption>},
};

}  // namespace

std::span<const OptionRow> optionTable() { return kOptionRows; }

std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const OptionRow* row = nullptr;
    for (const OptionRow& known : kOptionRows) {
      // No row is chosen on a name that matches nothing; the table's names are all distinct, so at
      // most one row matches.
      if (known.name == arg) row = &known;
    }
    if (row == nullptr) {
      error = "unknown argument '" + std::string(arg) + "' (see --help)";
      return std::nullopt;
    }
    // A value-taking option given as the last argument fails. Otherwise the next argument is taken
    // verbatim, even one starting with "--".
    if (row->takesValue && i + 1 >= args.size()) {
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    }
    const std::string_view value = row->takesValue ? args[++i] : std::string_view();
    if (!row->apply(options, arg, value, error)) return std::nullopt;
  }
  // --help and --graphs skip all output and mode checks below, so any other options may accompany
  // them.
  if (options.help || options.graphs) return options;
  // Each bool adds 0 or 1, counting how many of the three outputs were given.
  const int outputs = !options.out.empty() + !options.video.empty() + !options.sheet.empty();
  if (outputs > 1) {
    error = "give one of --out, --video and --sheet";
    return std::nullopt;
  }
  // With --video the beat, --loading and --caption checks below are never reached.
  if (!options.video.empty()) {
    if (options.to <= options.from) {
      error = "--to must lie after --from";
      return std::nullopt;
    }
    if (options.buffer == Options::Buffer::World) {
      error = "--video records the screen, not --buffer world";
      return std::nullopt;
    }
    // H.264 in 4:2:0 halves both directions for colour.
    if (options.size.width % 2 != 0 || options.size.height % 2 != 0) {
      error = "--video needs an even width and height, not --size " + std::to_string(options.size.width) + "x" +
              std::to_string(options.size.height);
      return std::nullopt;
    }
    return options;
  }
  // Beats, a loading picture and a caption are separate modes, and at most one may be given.
  const int modes = (options.beats.empty() ? 0 : 1) + (options.loading ? 1 : 0) + (options.caption ? 1 : 0);
  if (modes > 1) {
    error = "give beats, --loading or --caption, not several of them";
    return std::nullopt;
  }
  if ((options.loading || options.caption) && options.out.empty()) {
    error = "--loading and --caption write to --out PATH";
    return std::nullopt;
  }
  if (modes == 0) {
    error = "no beat to render: give --beat B or --beats FROM:TO:STEP (or --loading K, --caption K)";
    return std::nullopt;
  }
  // Beats need --out or --sheet. A sheet with beats passes here; a sheet with a loading or caption
  // picture has already failed the --out check above.
  if (options.out.empty() && options.sheet.empty()) {
    error = "no output: give --out PATH";
    return std::nullopt;
  }
  if (!options.sheet.empty() && options.buffer == Options::Buffer::World) {
    error = "--sheet shows the screen, not --buffer world";
    return std::nullopt;
  }
  return options;
}

std::string beatFileName(float beat, std::string_view extension) {
  char text[32];
  // Tries 1 to 9 significant digits and keeps the first text that reads back as the same float and
  // has no exponent. For 100, "%.1g" and "%.2g" both give "1e+02", and "%.3g" gives "100", so the
  // name is beat-100.png. If no width qualifies, the 9-digit text is used, exponent and all.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(beat));
    // Plain decimals only ("10", not "1e+01") unless nothing shorter reads back.
    if (std::strtof(text, nullptr) == beat && std::strchr(text, 'e') == nullptr) break;
  }
  return "beat-" + std::string(text) + std::string(extension);
}

}  // namespace capture
