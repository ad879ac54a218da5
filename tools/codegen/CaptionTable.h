// Build-time reading and checking of the caption table (data/captions.txt)
// and its output as C++ data.
#pragma once

#include <string>
#include <vector>

namespace text::embed {

struct CaptionText {
  std::vector<std::string> lines;  // twelve Latin-1 strings, "" for an empty line
  bool distanceField = false;
};

struct CaptionTableText {
  std::vector<CaptionText> captions;
  std::string error;  // "file:line: what" for the first fault, else empty
};

// Lines of the table, '#' starting a comment line:
//   caption K distance-field yes|no     starts caption K (0, 1, 2, ... in order)
//   K LINE "text"                       line LINE (0 to 11, increasing) of caption K
// The file is UTF-8; every text must be non-empty and consist of printable
// Latin-1 characters (U+0020 to U+007E, U+00A0 to U+00FF), which are stored
// as their one-byte codes.
CaptionTableText parseCaptionTable(const std::string& fileName, const std::string& content);

// The show's own rule: three captions. Empty when it holds.
std::string checkShowCaptions(const std::vector<CaptionText>& captions);

// C++ source defining text::showCaptionRecords().
std::string emitCpp(const std::vector<CaptionText>& captions);

}  // namespace text::embed
