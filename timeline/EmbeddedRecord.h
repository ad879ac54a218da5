// The record built into the show from the readable source in data/.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace timeline {

std::span<const std::uint8_t> embeddedRecord();

// The source's name of each parameter, in parameter order (the binary record
// itself carries no names).
std::span<const std::string_view> embeddedParameterNames();

}  // namespace timeline
