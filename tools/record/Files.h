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

}  // namespace record
