#include "tools/codegen/CaptionTable.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "text/CaptionRecords.h"

namespace text::embed {

namespace {

std::string at(const std::string& fileName, int line) { return fileName + ":" + std::to_string(line) + ": "; }

bool parseIndex(const std::string& text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Decodes UTF-8 into Latin-1 bytes; the error is empty on success.
std::string toLatin1(const std::string& utf8, std::string& latin1) {
  latin1.clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    unsigned codePoint = 0;
    size_t length = 0;
    if (lead < 0x80) {
      codePoint = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      codePoint = lead & 0x1Fu;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      codePoint = lead & 0x0Fu;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      codePoint = lead & 0x07u;
      length = 4;
    } else {
      return "the text is not valid UTF-8";
    }
    if (i + length > utf8.size()) return "the text is not valid UTF-8";
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return "the text is not valid UTF-8";
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    static constexpr unsigned kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kShortest[length]) return "the text is not valid UTF-8 (overlong form)";
    if (codePoint > 0xFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", codePoint);
      return std::string("character ") + hex + " is not in Latin-1";
    }
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) {
      return "control characters are not allowed in a caption";
    }
    latin1.push_back(static_cast<char>(codePoint));
    i += length;
  }
  return "";
}

// A C++ string literal of Latin-1 bytes; bytes outside printable ASCII as
// three-digit octal escapes, which cannot run into the next character.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace

CaptionTableText parseCaptionTable(const std::string& fileName, const std::string& content) {
  CaptionTableText table;
  std::istringstream in(content);
  std::string text;
  int number = 0;
  int lastLine = -1;
  const auto fail = [&](const std::string& what) {
    table.error = at(fileName, number) + what;
    table.captions.clear();
    return table;
  };
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    const size_t quote = text.find('"');
    std::istringstream words(text.substr(0, quote));
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);

    if (fields.empty()) return fail("expected 'caption K ...' or 'K LINE \"text\"'");
    if (fields[0] == "caption") {
      int caption = 0;
      if (quote != std::string::npos || fields.size() != 4 || fields[2] != "distance-field" ||
          (fields[3] != "yes" && fields[3] != "no")) {
        return fail("expected 'caption K distance-field yes|no'");
      }
      if (!parseIndex(fields[1], caption) || caption != static_cast<int>(table.captions.size())) {
        return fail("expected caption " + std::to_string(table.captions.size()) + ", found '" + fields[1] + "'");
      }
      table.captions.push_back({std::vector<std::string>(kCaptionLines), fields[3] == "yes"});
      lastLine = -1;
      continue;
    }

    if (fields.size() != 2 || quote == std::string::npos) return fail("expected 'K LINE \"text\"'");
    const size_t closing = text.rfind('"');
    if (closing == quote || text.find_first_not_of(" \t", closing + 1) != std::string::npos) {
      return fail("the text must be one quoted string at the end of the line");
    }
    if (table.captions.empty()) return fail("a text line before the first 'caption' line");
    int caption = 0, line = 0;
    if (!parseIndex(fields[0], caption) || caption != static_cast<int>(table.captions.size()) - 1) {
      return fail("the text belongs to caption " + std::to_string(table.captions.size() - 1) + ", found '" +
                  fields[0] + "'");
    }
    if (!parseIndex(fields[1], line) || line < 0 || line >= kCaptionLines) {
      return fail("line '" + fields[1] + "' is not 0 to " + std::to_string(kCaptionLines - 1));
    }
    if (line <= lastLine) return fail("lines of a caption must increase; line " + std::to_string(line) + " after " +
                                      std::to_string(lastLine));
    lastLine = line;
    std::string latin1;
    if (std::string error = toLatin1(text.substr(quote + 1, closing - quote - 1), latin1); !error.empty()) {
      return fail(error);
    }
    if (latin1.empty()) return fail("an empty line is left out, not given as \"\"");
    table.captions.back().lines[static_cast<size_t>(line)] = latin1;
  }
  return table;
}

std::string checkShowCaptions(const std::vector<CaptionText>& captions) {
  if (captions.size() != static_cast<size_t>(kCaptionCount)) {
    return "the show has " + std::to_string(kCaptionCount) + " captions, the table " +
           std::to_string(captions.size());
  }
  return "";
}

std::string emitCpp(const std::vector<CaptionText>& captions) {
  std::ostringstream out;
  out << "// Generated from data/captions.txt by show-embed-captions; do not edit.\n"
      << "#include \"text/CaptionRecords.h\"\n\n"
      << "namespace text {\n\nnamespace {\n\n"
      << "constexpr CaptionRecord kCaptions[" << captions.size() << "] = {\n";
  for (const CaptionText& caption : captions) {
    out << "    {{\n";
    for (const std::string& line : caption.lines) out << "         " << literal(line) << ",\n";
    out << "     },\n     " << (caption.distanceField ? "true" : "false") << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
      << "std::span<const CaptionRecord> showCaptionRecords() { return kCaptions; }\n\n"
      << "}  // namespace text\n";
  return out.str();
}

}  // namespace text::embed
