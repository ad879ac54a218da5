// Outline fonts: the faces fontconfig picks, advances against FreeType,
// where drawText puts the ink of Latin-1 codes, centred or not, and the
// warning when there is no face to draw with.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "tests/support/GlTest.h"
#include "text/OutlineFont.h"

namespace {

using testsupport::GlTest;

// The face file of a font, opened with FreeType on its own.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path) {
    FT_Init_FreeType(&library_);
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~FreeTypeFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face face() const { return face_; }
  // A character's advance in em units, unhinted.
  float advance(unsigned long code) const {
    FT_Load_Char(face_, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    return static_cast<float>(face_->glyph->advance.x) / static_cast<float>(face_->units_per_EM);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

class OutlineFontTest : public GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    fonts_ = new text::CaptionFonts();
  }
  static void TearDownTestSuite() { delete fonts_; }
  static text::CaptionFonts* fonts_;
};
text::CaptionFonts* OutlineFontTest::fonts_ = nullptr;

TEST_F(OutlineFontTest, FacesAreTheHeavyMatchesOfDebiansFontPackages) {
  const struct {
    const text::OutlineFont* font;
    const char* family;
  } cases[] = {{&fonts_->arialFilled, "Liberation Sans"},
               {&fonts_->arialLines, "Liberation Sans"},
               {&fonts_->corbelFilled, "DejaVu Sans"}};
  for (const auto& c : cases) {
    FreeTypeFace face(c.font->facePath());
    ASSERT_NE(face.face(), nullptr) << c.font->facePath();
    EXPECT_STREQ(face.face()->family_name, c.family);
    EXPECT_STREQ(face.face()->style_name, "Bold");
  }
}

TEST_F(OutlineFontTest, AdvancesInEmUnitsMatchFreeType) {
  for (const text::OutlineFont* font : {&fonts_->arialFilled, &fonts_->corbelFilled, &fonts_->arialLines}) {
    FreeTypeFace face(font->facePath());
    ASSERT_NE(face.face(), nullptr);
    for (const unsigned code : {0x20u, 0x41u, 0x57u, 0x69u, 0x21u, 0xC4u, 0xE4u, 0xFEu}) {
      EXPECT_FLOAT_EQ(font->metrics(static_cast<unsigned char>(code)).cellIncX, face.advance(code))
          << font->facePath() << " code " << code;
    }
    EXPECT_EQ(font->metrics(255).cellIncX, 0.0f) << "code 255 has no glyph";
  }
}

// Where the ink of a drawn text lies, in em units from the text's origin.
struct Ink {
  float left, right, bottom, top;
};

// Draws with 64 pixels per em, the origin at pixel (128, 40) of a 256 x 128
// target for centred texts and at (16, 40) otherwise, and measures the ink.
// Each pixel covers 1/64 em.
Ink drawnInk(const text::OutlineFont& font, const char* text, bool centred) {
  constexpr int kWidth = 256, kHeight = 128;
  constexpr float kPixelsPerEm = 64.0f, kOriginY = 40.0f;
  const float kOriginX = centred ? 128.0f : 16.0f;
  gpu::RenderTarget target(kWidth, kHeight, 1, false);
  target.beginTarget();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(kOriginX, kOriginY, 0.0f);
  glScalef(kPixelsPerEm, kPixelsPerEm, 1.0f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  text::drawText(font, text, centred);
  target.endTarget();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  int left = kWidth, right = -1, bottom = kHeight, top = -1;
  const auto pixels = testsupport::readTexture(target.colourTexture(0), 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (pixels[static_cast<size_t>(y * kWidth + x)].r < 0.5f) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      bottom = std::min(bottom, y);
      top = std::max(top, y + 1);
    }
  }
  return {(static_cast<float>(left) - kOriginX) / kPixelsPerEm, (static_cast<float>(right) - kOriginX) / kPixelsPerEm,
          (static_cast<float>(bottom) - kOriginY) / kPixelsPerEm, (static_cast<float>(top) - kOriginY) / kPixelsPerEm};
}

// The ink FreeType's metrics predict for a text drawn from its origin.
Ink expectedInk(const FreeTypeFace& face, const std::string& text, bool centred) {
  FT_Face f = face.face();
  const float em = static_cast<float>(f->units_per_EM);
  float pen = 0.0f, total = 0.0f;
  for (const char c : text) total += face.advance(static_cast<unsigned char>(c));
  Ink ink{1e9f, -1e9f, 1e9f, -1e9f};
  if (centred) pen = -0.5f * total;
  for (const char c : text) {
    FT_Load_Char(f, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    const FT_Glyph_Metrics& m = f->glyph->metrics;
    ink.left = std::min(ink.left, pen + static_cast<float>(m.horiBearingX) / em);
    ink.right = std::max(ink.right, pen + static_cast<float>(m.horiBearingX + m.width) / em);
    ink.top = std::max(ink.top, static_cast<float>(m.horiBearingY) / em);
    ink.bottom = std::min(ink.bottom, static_cast<float>(m.horiBearingY - m.height) / em);
    pen += face.advance(static_cast<unsigned char>(c));
  }
  return ink;
}

TEST_F(OutlineFontTest, TextInkLiesWhereTheFacesMetricsPutIt) {
  // Codes 228 and 196 must draw and advance as a-umlaut and A-umlaut, which
  // differ in height; a centred line straddles its origin by half its advance.
  const struct {
    const text::OutlineFont* font;
    std::string text;
    bool centred;
  } cases[] = {
      {&fonts_->corbelFilled, "\xE4", true},    {&fonts_->corbelFilled, "\xC4", true},
      {&fonts_->corbelFilled, "\xE4mp\xE4ri", true}, {&fonts_->corbelFilled, "Kiitos", true},
      {&fonts_->arialFilled, "Pulmo", false},   {&fonts_->arialLines, "Pulmo", false},
  };
  constexpr float kPixel = 1.0f / 64.0f;
  for (const auto& c : cases) {
    FreeTypeFace face(c.font->facePath());
    const Ink expected = expectedInk(face, c.text, c.centred);
    const Ink drawn = drawnInk(*c.font, c.text.c_str(), c.centred);
    EXPECT_NEAR(drawn.left, expected.left, 1.5f * kPixel) << c.text;
    EXPECT_NEAR(drawn.right, expected.right, 1.5f * kPixel) << c.text;
    EXPECT_NEAR(drawn.bottom, expected.bottom, 1.5f * kPixel) << c.text;
    EXPECT_NEAR(drawn.top, expected.top, 1.5f * kPixel) << c.text;
  }
}

// The file fontconfig's own configuration picks for a family.
std::string matchedFile(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  return path;
}

// Fontconfig's current configuration stands in for the machine's fonts: one
// with no fonts at all, or one whose only face was removed after fontconfig
// listed it (a font cache that outlived its package). Makes a font of
// `family` under it, prints the font's advance of 'A' and ends the process
// with status 0, as the show would go on.
[[noreturn]] void makeFontAndGoOn(const char* family, const std::string& listedThenRemoved) {
  FcConfig* config = FcConfigCreate();
  FcConfigSetCurrent(config);
  if (!listedThenRemoved.empty()) {
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(listedThenRemoved.c_str()));
    std::filesystem::remove(listedThenRemoved);
  }
  const text::OutlineFont font(family, text::GlyphStyle::Filled);
  std::fprintf(stderr, "advance of A: %g\n", static_cast<double>(font.metrics('A').cellIncX));
  platform::endProcess(0);
}

// Either way the font is made with empty glyphs after one warning line naming
// the family and its Debian package.
using MissingFaceDeathTest = GlTest;

TEST_F(MissingFaceDeathTest, AFaceThatIsNotFoundOrCannotBeOpenedIsOneWarningAndTheShowGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The show's warnings, as the show prints them.
  platform::setProgramName("show");
  const struct {
    const char* family;
    bool listedButGone;
    const char* output;
  } cases[] = {
      {"Corbel", false,
       "^show: warning: fontconfig finds no face for \"Corbel\", so the text drawn in it will not show "
       "\\(on Debian: install fonts-dejavu-core\\)\nadvance of A: 0\n$"},
      {"Arial", false, "^show: warning: fontconfig finds no face for \"Arial\",[^\n]*fonts-liberation2\\)\n"
                       "advance of A: 0\n$"},
      {"Arial", true,
       "^show: warning: FreeType cannot open [^\n]*/gone\\.ttf, the face fontconfig picks for \"Arial\", so the "
       "text drawn in it will not show \\(on Debian: install fonts-liberation2\\)\nadvance of A: 0\n$"},
      {"Corbel", true, "^show: warning: FreeType cannot open [^\n]*/gone\\.ttf, [^\n]*fonts-dejavu-core\\)\n"
                       "advance of A: 0\n$"},
  };
  const std::string face = matchedFile("Arial");
  ASSERT_FALSE(face.empty());
  const std::string gone = testing::TempDir() + "gone.ttf";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << (c.listedButGone ? ", file gone" : ", no face"));
    if (c.listedButGone) std::filesystem::copy_file(face, gone, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EXIT(makeFontAndGoOn(c.family, c.listedButGone ? gone : std::string()), ::testing::ExitedWithCode(0),
                c.output);
    std::filesystem::remove(gone);
  }
}

}  // namespace
