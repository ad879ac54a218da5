// The command line of show-capture.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

namespace capture {

struct Override {
  std::string name;
  std::vector<float> values;
};

struct Options {
  enum class Buffer { Screen, World };

  std::vector<float> beats;
  std::string out;
  std::vector<Override> overrides;
  Buffer buffer = Buffer::Screen;
  // Loading picture K, or caption layer K, instead of beats.
  std::optional<int> loading;
  std::optional<int> caption;
  bool graphs = false;
  bool profile = false;
  bool help = false;

  // The whole show (or --from/--to) as a video with its music.
  std::string video;
  int fps = 30;
  float from = 0.0f;
  float to = 100.0f;
  // A grid of small labelled frames, one per beat.
  std::string sheet;
  // The size every frame renders at; the sheet's cells stay 320 x 180.
  platform::PictureSize size{};
};

// One option of the command line: its name, whether the next argument is its
// value, and what it does to the options (false, with `error` set to one
// line, for a value it turns away). `arg` is the name as given, for rows that
// share their parsing.
struct OptionRow {
  std::string_view name;
  bool takesValue;
  bool (*apply)(Options& options, std::string_view arg, std::string_view value, std::string& error);
};

// Every option parseOptions knows, one row each.
std::span<const OptionRow> optionTable();

// Parses the arguments after the program name. On a fault returns nothing and
// sets `error` to one line naming it.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error);

// Beat B's file name inside an output directory: "beat-<B>.png", B as the
// shortest text that reads back as the same float ("beat-10.png",
// "beat-12.5.png").
std::string beatFileName(float beat, std::string_view extension);

extern const char* const kUsage;

}  // namespace capture
