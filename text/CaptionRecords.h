// The show's captions: twelve lines of Latin-1 text each and whether the
// caption carries a distance field. Embedded from data/captions.txt.
#pragma once

#include <array>
#include <span>

namespace text {

inline constexpr int kCaptionLines = 12;
inline constexpr int kCaptionCount = 3;

struct CaptionRecord {
  // Zero-terminated Latin-1; "" for an empty line. Line 0 is the top one.
  std::array<const char*, kCaptionLines> lines;
  bool distanceField;
};

// The three captions in layer order.
std::span<const CaptionRecord> showCaptionRecords();

}  // namespace text
