/*
 * Reads whole files and writes one whole file, all in binary mode so no newline translation
 * happens. readBinaryFile goes through readTextFile and copies the bytes out. Each failure is
 * reported on stderr through reportErrno before false is returned.
 */
#include "tools/record/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace record {

namespace {

void reportErrno(const char* path, const char* action) {
  // Reads errno at the moment of the call, so it has to be called before anything else can
  // overwrite it.
  std::fprintf(stderr, "%s: cannot %s: %s\n", path, action, std::strerror(errno));
}

}  // namespace

bool readTextFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reportErrno(path, "read");
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool readBinaryFile(const char* path, std::vector<std::uint8_t>& bytes) {
  std::string text;
  if (!readTextFile(path, text)) return false;
  bytes.assign(text.begin(), text.end());
  return true;
}

bool writeBinaryFile(const char* path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The write is skipped when opening failed, so the single check below covers both a failed open
  // and a failed write.
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    reportErrno(path, "write");
    return false;
  }
  return true;
}

}  // namespace record
