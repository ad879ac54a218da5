#include "text/OutlineFont.h"

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/Process.h"

namespace text {

namespace {

// Largest distance, in em units, between a curve and the chords that stand in
// for it: a fifth of a pixel on an em of 427 pixels (a caption line drawn at
// four times its size), a tenth at the loading screen's 152.
constexpr double kFlatness = 0.0005;

struct Point {
  double x, y;
};

using Contour = std::vector<Point>;

// Flattens a FreeType outline, given in font units, into closed contours in
// em units.
class OutlineFlattener {
 public:
  explicit OutlineFlattener(double unitsPerEm) : scale_(1.0 / unitsPerEm) {}

  std::vector<Contour> flatten(FT_Outline& outline) {
    contours_.clear();
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* self) {
      static_cast<OutlineFlattener*>(self)->moveTo(to);
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* self) {
      static_cast<OutlineFlattener*>(self)->lineTo(to);
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* self) {
      static_cast<OutlineFlattener*>(self)->conicTo(control, to);
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
      static_cast<OutlineFlattener*>(self)->cubicTo(c1, c2, to);
      return 0;
    };
    FT_Outline_Decompose(&outline, &funcs, this);
    closeContour();
    return std::move(contours_);
  }

 private:
  Point em(const FT_Vector* v) const {
    return {static_cast<double>(v->x) * scale_, static_cast<double>(v->y) * scale_};
  }

  void closeContour() {
    if (contours_.empty()) return;
    Contour& contour = contours_.back();
    // The decomposition returns to the first point; the loop closes itself.
    if (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y) {
      contour.pop_back();
    }
    if (contour.size() < 2) contours_.pop_back();
  }

  void moveTo(const FT_Vector* to) {
    closeContour();
    contours_.emplace_back();
    current_ = em(to);
    contours_.back().push_back(current_);
  }

  void lineTo(const FT_Vector* to) {
    current_ = em(to);
    contours_.back().push_back(current_);
  }

  // A curve whose second differences reach `bend` deviates from its chords by
  // at most bend / (8 n^2) (quadratic) or 3 bend / (4 n^2) (cubic) with n
  // equal steps of its parameter.
  static int steps(double bend, double factor) {
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(factor * bend / kFlatness))), 1, 256);
  }

  void conicTo(const FT_Vector* control, const FT_Vector* to) {
    const Point p0 = current_, p1 = em(control), p2 = em(to);
    const double bend = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    const int n = steps(bend, 0.25);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      contours_.back().push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                                  u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    current_ = p2;
  }

  void cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to) {
    const Point p0 = current_, p1 = em(c1), p2 = em(c2), p3 = em(to);
    const double bend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                 std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    const int n = steps(bend, 0.75);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      contours_.back().push_back(
          {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    current_ = p3;
  }

  double scale_;
  Point current_{};
  std::vector<Contour> contours_;
};

// Turns contours into triangles with the GLU tessellator.
class Tessellator {
 public:
  Tessellator() : tess_(gluNewTess()) {
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess_, 0.0, 0.0, 1.0);
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&begin));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&vertex));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&combine));
    // An edge-flag callback makes the tessellator emit independent triangles
    // only, never fans or strips.
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&edgeFlag));
  }
  ~Tessellator() { gluDeleteTess(tess_); }
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // Triangle corners, three x, y pairs per triangle.
  std::vector<float> triangles(const std::vector<Contour>& contours) {
    triangles_.clear();
    points_.clear();
    gluTessBeginPolygon(tess_, this);
    for (const Contour& contour : contours) {
      gluTessBeginContour(tess_);
      for (const Point& p : contour) {
        points_.push_back({p.x, p.y, 0.0});
        gluTessVertex(tess_, points_.back().data(), points_.back().data());
      }
      gluTessEndContour(tess_);
    }
    gluTessEndPolygon(tess_);
    return std::move(triangles_);
  }

 private:
  static void begin(GLenum, void*) {}
  static void edgeFlag(GLboolean, void*) {}
  static void vertex(void* data, void* self) {
    const double* p = static_cast<const double*>(data);
    std::vector<float>& out = static_cast<Tessellator*>(self)->triangles_;
    out.push_back(static_cast<float>(p[0]));
    out.push_back(static_cast<float>(p[1]));
  }
  static void combine(const GLdouble coords[3], void*[4], const GLfloat[4], void** out, void* self) {
    std::deque<std::array<double, 3>>& points = static_cast<Tessellator*>(self)->points_;
    points.push_back({coords[0], coords[1], coords[2]});
    *out = points.back().data();
  }

  GLUtesselator* tess_;
  // A deque keeps the addresses the tessellator holds while points are added.
  std::deque<std::array<double, 3>> points_;
  std::vector<float> triangles_;
};

// The file and face index fontconfig picks for a family at a heavy weight.
bool matchFace(const std::string& family, std::string& path, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_HEAVY);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (found) path = reinterpret_cast<const char*>(file);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcPatternDestroy(match);
  return found;
}

// Where the faces the show asks for come from on Debian (see README, fonts).
const char* debianPackageFor(const std::string& family) {
  if (family == "Arial") return "fonts-liberation2";
  if (family == "Corbel") return "fonts-dejavu-core";
  return nullptr;
}

// Without a face every glyph stays empty and the text drawn with the font
// vanishes without a trace; one line says why and what to install.
void warnFaceMissing(const std::string& family, const std::string& why) {
  std::string line = why + ", so the text drawn in it will not show";
  if (const char* package = debianPackageFor(family)) line += std::string(" (on Debian: install ") + package + ")";
  platform::warning(line);
}

FT_Library freeType() {
  // Kept for the life of the process, like the fonts.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

}  // namespace

OutlineFont::OutlineFont(const std::string& family, GlyphStyle style) : style_(style) {
  listBase_ = glGenLists(kGlyphCodes);
  int faceIndex = 0;
  FT_Face face = nullptr;
  if (!matchFace(family, facePath_, faceIndex)) {
    warnFaceMissing(family, "fontconfig finds no face for \"" + family + "\"");
  } else if (freeType() == nullptr || FT_New_Face(freeType(), facePath_.c_str(), faceIndex, &face) != 0) {
    face = nullptr;
    warnFaceMissing(family, "FreeType cannot open " + facePath_ + ", the face fontconfig picks for \"" + family + "\"");
  }
  const double unitsPerEm = face != nullptr && face->units_per_EM > 0 ? face->units_per_EM : 1.0;
  OutlineFlattener flattener(unitsPerEm);
  Tessellator tessellator;
  const auto em = [unitsPerEm](FT_Pos v) { return static_cast<float>(static_cast<double>(v) / unitsPerEm); };

  for (int code = 0; code < kGlyphCodes; ++code) {
    glNewList(listBase_ + static_cast<GLuint>(code), GL_COMPILE);
    // Latin-1 codes are the first 256 Unicode code points.
    const bool mapped = face != nullptr && code < kGlyphCodes - 1;
    const FT_UInt glyph = mapped ? FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) : 0;
    if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      metrics_[static_cast<size_t>(code)] = {em(m.width), em(m.height), em(m.horiBearingX), em(m.horiBearingY),
                                             em(face->glyph->advance.x), 0.0f};
      const std::vector<Contour> contours = flattener.flatten(face->glyph->outline);
      if (style == GlyphStyle::Filled) {
        const std::vector<float> corners = tessellator.triangles(contours);
        glBegin(GL_TRIANGLES);
        for (size_t i = 0; i + 1 < corners.size(); i += 2) glVertex2f(corners[i], corners[i + 1]);
        glEnd();
      } else {
        for (const Contour& contour : contours) {
          glBegin(GL_LINE_LOOP);
          for (const Point& p : contour) glVertex2f(static_cast<float>(p.x), static_cast<float>(p.y));
          glEnd();
        }
      }
      glTranslatef(metrics_[static_cast<size_t>(code)].cellIncX, 0.0f, 0.0f);
    }
    glEndList();
  }
  if (face != nullptr) FT_Done_Face(face);
}

float textAdvance(const OutlineFont& font, const char* text) {
  float sum = 0.0f;
  for (const char* c = text; *c != '\0'; ++c) sum += font.metrics(static_cast<unsigned char>(*c)).cellIncX;
  return sum;
}

void drawText(const OutlineFont& font, const char* text, bool centred) {
  if (text == nullptr) return;
  glPushMatrix();
  if (centred) glTranslatef(-0.5f * textAdvance(font, text), 0.0f, 0.0f);
  glPushAttrib(GL_LIST_BIT);
  glListBase(font.listBase());
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
  glPopMatrix();
}

}  // namespace text
