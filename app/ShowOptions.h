// The show's command line: the size it renders at and whether it runs in a
// normal window. Without options the show renders 1280 x 720 fullscreen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

namespace app {

// Status of a run turned away for its arguments (also a render size the
// context cannot draw).
inline constexpr int kBadArgumentsStatus = 2;

struct ShowOptions {
  platform::PictureSize size{};
  bool windowed = false;
  bool help = false;
};

// "WxH", two whole decimal numbers above 0 ("640x360"); nothing else.
std::optional<platform::PictureSize> parseRenderSize(std::string_view text);

// The message for a --size value parseRenderSize turns away.
std::string renderSizeError(std::string_view text);

// Parses the arguments after the program name. On a fault returns nothing and
// sets `error` to one line naming it.
std::optional<ShowOptions> parseShowOptions(const std::vector<std::string_view>& args, std::string& error);

extern const char* const kShowUsage;

}  // namespace app
