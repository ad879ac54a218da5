// Whole-file reading and writing for the show-record commands. Each reports a
// failure on stderr as "PATH: reason" and returns false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace record {

bool readTextFile(const char* path, std::string& text);
bool readBinaryFile(const char* path, std::vector<std::uint8_t>& bytes);
bool writeBinaryFile(const char* path, std::span<const std::uint8_t> bytes);

// Factories the show registers; records naming others do not load.
inline constexpr std::size_t kShowFactoryCount = 2;

}  // namespace record
