// The caption table the build embeds: what it accepts, what stops the build,
// and the Latin-1 records the show starts from.
#include <gtest/gtest.h>

#include <string>

#include "text/CaptionRecords.h"
#include "tools/codegen/CaptionTable.h"

namespace {

// The table text shows the accepted forms: spaces after the closing quote, a '#' line as a
// comment, quotes and '#' inside a text kept since only the last quote on the line closes it, and
// a line never given left empty.
TEST(CaptionTable, TextsBecomeLatin1BytesOnTheirLines) {
  const auto table = text::embed::parseCaptionTable(
      "c.txt", "# comment\ncaption 0 distance-field yes\n0 4 \"Kiitos\"\n0 5 \"ämpäri\"  \n"
               "caption 1 distance-field no\n1 11 \"say \"hi\" # not a comment\"\n");
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.captions.size(), 2u);
  EXPECT_TRUE(table.captions[0].distanceField);
  EXPECT_FALSE(table.captions[1].distanceField);
  EXPECT_EQ(table.captions[0].lines[4], "Kiitos");
  // The table's two-byte UTF-8 letters come back as one Latin-1 byte each.
  EXPECT_EQ(table.captions[0].lines[5], "\xE4mp\xE4ri");
  EXPECT_EQ(table.captions[0].lines[0], "");
  EXPECT_EQ(table.captions[1].lines[11], "say \"hi\" # not a comment");
}

TEST(CaptionTable, FaultsNameTheLine) {
  const std::string header = "caption 0 distance-field no\n";
  const struct {
    std::string content;
    std::string error;
  } cases[] = {
      {header + "0 1 \"5 \xE2\x82\xAC\"\n", "c.txt:2: character U+20AC is not in Latin-1"},
      {header + "0 1 \"\xC3\"\n", "c.txt:2: the text is not valid UTF-8"},
      {header + "0 1 \"\xC1\xA1\"\n", "c.txt:2: the text is not valid UTF-8 (overlong form)"},
      {header + "0 1 \"tab\there\"\n", "c.txt:2: control characters are not allowed in a caption"},
      {header + "0 12 \"x\"\n", "c.txt:2: line '12' is not 0 to 11"},
      {header + "0 3 \"x\"\n0 3 \"y\"\n", "c.txt:3: lines of a caption must increase; line 3 after 3"},
      {header + "1 3 \"x\"\n", "c.txt:2: the text belongs to caption 0, found '1'"},
      {header + "0 3 \"\"\n", "c.txt:2: an empty line is left out, not given as \"\""},
      {header + "0 3 Kiitos\n", "c.txt:2: expected 'K LINE \"text\"'"},
      {"0 3 \"x\"\n", "c.txt:1: a text line before the first 'caption' line"},
      {"caption 1 distance-field no\n", "c.txt:1: expected caption 0, found '1'"},
      {"caption 0 distance-field maybe\n", "c.txt:1: expected 'caption K distance-field yes|no'"},
  };
  for (const auto& c : cases) {
    const auto table = text::embed::parseCaptionTable("c.txt", c.content);
    EXPECT_EQ(table.error, c.error) << c.content;
    EXPECT_TRUE(table.captions.empty());
  }
}

// Only the count is compared here: two default CaptionTexts against the show's three.
TEST(CaptionTable, ShowHasThreeCaptions) {
  EXPECT_EQ(text::embed::checkShowCaptions(std::vector<text::embed::CaptionText>(2)),
            "the show has 3 captions, the table 2");
}

TEST(CaptionRecords, EmbeddedCaptionsHoldTheShowsTextsAsLatin1) {
  const auto captions = text::showCaptionRecords();
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_STREQ(captions[0].lines[4], "Kiitos");
  EXPECT_STREQ(captions[0].lines[5], "\xE4\x6D\x70\xE4\x72\x69");
  // Caption 1's line differs from caption 0's only in its first byte.
  EXPECT_STREQ(captions[1].lines[5], "\xC4\x6D\x70\xE4\x72\x69");
  EXPECT_STREQ(captions[2].lines[0], "Take this Bucket");
  EXPECT_STREQ(captions[2].lines[11], "You all rock!");
  EXPECT_STREQ(captions[2].lines[5], "");
  EXPECT_TRUE(captions[0].distanceField);
  EXPECT_TRUE(captions[1].distanceField);
  EXPECT_FALSE(captions[2].distanceField);
}

}  // namespace
