// File handling shared by the build-time generators (show-embed-*): they read
// whole text files and readable tables, write one C++ file, and stop the build
// with a single line naming themselves. Header-only so that a generator needs
// no extra target.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace codegen {

inline bool readFile(const std::filesystem::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

inline bool writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out.flush());
}

// A line of a readable table that holds any words: its number (from 1) and
// its whitespace-separated words, '#' starting a comment.
struct TableLine {
  int number;
  std::vector<std::string> fields;
};

inline std::vector<TableLine> tableLines(const std::string& content) {
  std::vector<TableLine> lines;
  std::istringstream in(content);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    std::istringstream words(text.substr(0, text.find('#')));
    TableLine line{number, {}};
    std::string word;
    while (words >> word) line.fields.push_back(word);
    if (!line.fields.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Prints "tool: message" to stderr; returns the exit status of a failed run.
inline int fail(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
  return 1;
}

}  // namespace codegen
