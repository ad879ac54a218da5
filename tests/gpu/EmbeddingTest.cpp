// The build-time steps that turn the readable tables and the GLSL texts into
// embedded data: what they accept, what stops the build, and the embedded
// result the show starts from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "gpu/ProgramTable.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShaderSources.h"
#include "tools/codegen/GpuTables.h"
#include "tools/codegen/ShaderEmbedding.h"

namespace {

using namespace std::string_literals;

TEST(LibraryDirective, PastesBlocksBetweenLineMarkersAndResumesAtTheNextFileLine) {
  const shaders::embed::LibraryBlocks library = {{"a", "float a;\n"}, {"b", "float b;"}};
  const auto expansion =
      shaders::embed::expandLibraryDirectives("x.frag", "// one\n#pragma library a b\nvoid main() {}\n", library);
  ASSERT_EQ(expansion.error, "");
  EXPECT_EQ(expansion.text,
            "#line 1 0\n// one\n#line 1 145\nfloat a;\nfloat b;\n#line 3 0\nvoid main() {}\n");
}

TEST(LibraryDirective, NestedBlocksArePastedInPlaceOncePerTextWithOnlyTheOuterMarkers) {
  // b needs a; top needs a and b. The text names top and b, then a again.
  const shaders::embed::LibraryBlocks library = {
      {"a", "float a;\n"}, {"b", "#pragma library a\nfloat b;\n"}, {"top", "// top\n#pragma library b a\nfloat top;\n"}};
  const auto expansion = shaders::embed::expandLibraryDirectives(
      "x.frag", "// one\n#pragma library top b\nvoid main() {}\n#pragma library a\nfloat end;\n", library);
  ASSERT_EQ(expansion.error, "");
  EXPECT_EQ(expansion.text,
            "#line 1 0\n// one\n"
            "#line 1 145\n// top\nfloat a;\nfloat b;\nfloat top;\n#line 3 0\n"
            "void main() {}\n"
            "#line 1 145\n#line 5 0\n"
            "float end;\n");
}

TEST(LibraryDirective, FaultsNameTheFileAndLine) {
  // Faults inside a block are reported as "<block name>.glsl" with the line within that block, not
  // the line in x.frag.
  const shaders::embed::LibraryBlocks library = {{"a", "float a;\n#pragma library b\n"},
                                                 {"b", "#pragma library a\n"},
                                                 {"self", "#pragma library self\n"},
                                                 {"lost", "float lost;\n#pragma library nope\n"},
                                                 {"empty", "#pragma library\n"}};
  // An empty error string means the expansion is expected to succeed.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"\n\n#pragma library nope\n", "x.frag:3: unknown library block 'nope'"},
      {"#pragma library\n", "x.frag:1: #pragma library names no library block"},
      {"#pragma library lost\n", "lost.glsl:2: unknown library block 'nope'"},
      {"#pragma library empty\n", "empty.glsl:1: #pragma library names no library block"},
      {"\n#pragma library a\n", "b.glsl:1: library blocks name each other in a cycle: a -> b -> a"},
      {"#pragma library self\n", "self.glsl:1: library blocks name each other in a cycle: self -> self"},
  };
  // The text is streamed on failure so that a failing case can be told apart from the others.
  for (const auto& c : cases) {
    EXPECT_EQ(shaders::embed::expandLibraryDirectives("x.frag", c.text, library).error, c.error) << c.text;
  }
}

TEST(StageManifest, EntriesMustRunInOrderPerStage) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"vertex 0 a.vert\nfragment 0 a.frag\nvertex 1 b.vert\n", ""},
      {"vertex 1 a.vert\n", "m:1: expected vertex entry 0, found '1'"},
      {"vertex 0 a.vert\nvertex 0 b.vert\n", "m:2: expected vertex entry 1, found '0'"},
      {"pixel 0 a.frag\n", "m:1: unknown stage 'pixel'"},
      {"vertex 0\n", "m:1: expected 'stage entry file'"},
  };
  // The first argument is the name used as the file part of each error.
  for (const auto& c : cases) {
    EXPECT_EQ(shaders::embed::parseManifest("m", c.text).error, c.error) << c.text;
  }
}

// The result should skip the image declaration even though it has a binding, the out variable, and
// the commented-out line. The sampler's binding number is reported as its location with the
// sampler flag set. Line numbers count from 1 within the text.
TEST(UniformDeclarations, NameLocationsAndSamplerUnitsAreReadFromEachForm) {
  const std::string text =
      "layout(location = 3) uniform float a;\n"
      "  layout( location=40 ) uniform vec3 b = vec3(1.0);  // comment\n"
      "layout(location = 7) uniform vec2 c[4];\n"
      "layout(location = 9) uniform highp int d;\n"
      "layout(binding = 2) uniform sampler2DArray layers;\n"
      "layout(binding = 1, r32i) uniform coherent iimage2D notASampler;\n"
      "layout(location = 0) out vec4 notAUniform;\n"
      "// layout(location = 5) uniform float commentedOut;\n";
  // Each declaration is encoded as "name@location", plus "s" for a sampler, then ":line", so that
  // one string comparison checks all the fields.
  std::string found;
  for (const auto& d : shaders::embed::uniformDeclarations(text)) {
    found += d.name + "@" + std::to_string(d.location) + (d.sampler ? "s" : "") + ":" + std::to_string(d.line) + " ";
  }
  EXPECT_EQ(found, "a@3:1 b@40:2 c@7:3 d@9:4 layers@2s:5 ");
}

TEST(UniformDeclarations, OneNameAtTwoPlacesInOneProgramStopsTheBuild) {
  // Each program's texts are checked together. The same name at the same location is accepted; a
  // mismatch names both files and both lines.
  const shaders::embed::NamedText vertex{"v.vert", "layout(location = 1) uniform float eye;\n"};
  const shaders::embed::NamedText agrees{"a.frag", "layout(location = 1) uniform float eye;\n"};
  const shaders::embed::NamedText differs{"d.frag", "\nlayout(location = 2) uniform float eye;\n"};
  // The check also applies within one text and to sampler units, not only across stages.
  const shaders::embed::NamedText twice{"t.frag",
                                        "layout(binding = 0) uniform sampler2D s;\nlayout(binding = 1) uniform sampler2D s;\n"};
  // Uniform names become C++ identifiers in the generated header, so a C++ keyword is refused even
  // though GLSL accepts it.
  const shaders::embed::NamedText keyword{"k.frag", "layout(location = 1) uniform float delete;\n"};
  const struct {
    std::vector<const shaders::embed::NamedText*> texts;
    std::string error;
  } cases[] = {
      {{&vertex, &agrees}, ""},
      {{&vertex, &differs},
       "program p: uniform 'eye' is at location 1 in v.vert (line 1 of its expansion) but at location 2 in d.frag "
       "(line 2 of its expansion)"},
      {{&twice},
       "program p: uniform 's' is at unit 0 in t.frag (line 1 of its expansion) but at unit 1 in t.frag (line 2 of "
       "its expansion)"},
      {{&keyword}, "program p: uniform name 'delete' in k.frag (line 1 of its expansion) cannot be a C++ identifier"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shaders::embed::collectUniforms({"p", c.texts}).error, c.error) << c.error;
  }
  // The name declared in both texts is collected once.
  const auto collected = shaders::embed::collectUniforms({"p", {&vertex, &agrees}});
  EXPECT_EQ(collected.uniforms.locations, (std::map<std::string, int>{{"eye", 1}}));
}

TEST(UniformDeclarations, TheHeaderNamesEachProgramsLocationsUnitsAndThePassKinds) {
  const shaders::embed::LibraryBlocks library = {
      {"passes", "#define MARCH_PASS_FINAL_MASK 10  // sorts\n#define MARCH_PASS_X 1.5\n#define OTHER 3\n"}};
  // Only integer defines with the MARCH_PASS_ prefix are taken, with the prefix stripped and
  // trailing comments ignored. MARCH_PASS_X is dropped because 1.5 is not an integer, and OTHER
  // because it lacks the prefix.
  const auto kinds = shaders::embed::marchPassKinds(library);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{{"FINAL_MASK", 10}}));
  // The arguments are the namespace, then each program with its uniform locations and sampler
  // units, then the pass kinds.
  const std::string header =
      shaders::embed::emitUniformsHeader("ns", {{"composite", {{"time", 0}}, {{"streak", 0}}}}, kinds);
  // Samplers go in a separate samplers namespace with one nested namespace per program. FINAL_MASK
  // is written as finalMask.
  for (const char* line : {"namespace composite {\ninline constexpr int time = 0;\n",
                           "namespace samplers {\n\nnamespace composite {\ninline constexpr int streak = 0;\n",
                           "namespace march_pass {\ninline constexpr int finalMask = 10;\n"}) {
    EXPECT_NE(header.find(line), std::string::npos) << line;
  }
}

// A well-formed record line for program p, named pP.
std::string programLine(int p, const std::string& mask = "0x11", const std::string& geometry = "-") {
  // The fields are program, name, stage mask and six source indices in the stage order vertex,
  // tess-control, tess-evaluation, geometry, fragment, compute. The vertex and fragment indices
  // equal p, and "-" marks an absent stage. Mask 0x11 sets the vertex bit 0x01 and the fragment
  // bit 0x10.
  return std::to_string(p) + " p" + std::to_string(p) + " " + mask + " " + std::to_string(p) + " - - " + geometry +
         " " + std::to_string(p) + " -\n";
}

std::string showProgramText(int replace = -1, const std::string& line = "") {
  std::string text = "# comment\n";
  for (int p = 0; p < gpu::kProgramCount; ++p) {
    // Passing an empty line drops program `replace` from the table altogether.
    if (p == replace) {
      text += line;
    } else {
      // Programs 0 and 30 also set the geometry bit 0x08 and use geometry entries 0 and 1, the
      // only two that table holds.
      text += programLine(p, p == 0 || p == 30 ? "0x19" : "0x11", p == 0 ? "0" : p == 30 ? "1" : "-");
    }
  }
  return text;
}

TEST(ProgramTable, FaultsStopTheBuild) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {showProgramText(), ""},
      {showProgramText(3, programLine(4)), "t:5: expected program 3, found '4'"},
      {showProgramText(3, "3 p3 0x11 3 - - - 3\n"), "t:5: expected program, name, mask and six source indices"},
      {showProgramText(3, "3 0x11 3 - - - 3 -\n"), "t:5: expected program, name, mask and six source indices"},
      {showProgramText(3, "3 p3 17 3 - - - 3 -\n"),
       "t:5: stage mask '17' is not a hexadecimal mask of bits 0x01 to 0x20"},
      {showProgramText(3, "3 p3 0x11 3 - - 1 3 -\n"), "t:5: geometry index given for a stage outside the mask"},
      {showProgramText(3, "3 p3 0x19 3 - - - 3 -\n"), "t:5: the mask has the geometry stage but its index is '-'"},
      {showProgramText(3, "3 p3 0x19 3 - - 2 3 -\n"),
       "t:5: geometry index 2 is beyond the 2 entries of its stage source table"},
      {showProgramText(3, "3 p3 0x13 3 0 - - 3 -\n"),
       "t:5: tess-control index 0 is beyond the 0 entries of its stage source table"},
      {showProgramText(3, "3 p3 0x11 37 - - - 3 -\n"),
       "t:5: vertex index 37 is beyond the 37 entries of its stage source table"},
      // Names become C++ identifiers in the generated header.
      {showProgramText(3, "3 p1 0x11 3 - - - 3 -\n"), "t:5: program name 'p1' is already taken"},
      {showProgramText(3, "3 3d 0x11 3 - - - 3 -\n"), "t:5: program name '3d' is not an identifier"},
      {showProgramText(3, "3 bright-pass 0x11 3 - - - 3 -\n"), "t:5: program name 'bright-pass' is not an identifier"},
      {showProgramText(3, "3 float 0x11 3 - - - 3 -\n"), "t:5: program name 'float' is not an identifier"},
  };
  // Each case's line for program 3 is checked in turn: the index order, the field count, a mask
  // written without 0x, a geometry index outside the mask or past the two geometry entries, the
  // empty tess-control table, and vertex index 37 against 37 entries. Name faults are checked too.
  for (const auto& c : cases) {
    EXPECT_EQ(gpu::embed::parseProgramTable("t", c.text).error, c.error) << c.error;
  }
}

TEST(ProgramTable, ShowRulesHold) {
  // Parsing must succeed first. Only then are the show's own rules applied to the records.
  const auto check = [](const std::string& text) {
    const auto table = gpu::embed::parseProgramTable("t", text);
    EXPECT_EQ(table.error, "");
    return gpu::embed::checkShowProgramTable(table.records);
  };
  EXPECT_EQ(check(showProgramText()), "");
  // Replacing the last program with an empty line leaves 36 records.
  EXPECT_EQ(check(showProgramText(36, "")), "the table has 36 programs, the show has 37");
  // Program 30 must keep the geometry stage; a plain 0x11 line is refused.
  EXPECT_EQ(check(showProgramText(30, programLine(30))), "program 30: stage mask must be 0x19");
  EXPECT_EQ(check(showProgramText(5, "5 p5 0x11 5 - - - 4 -\n")),
            "program 5: vertex and fragment indices must equal the program");
  // Program 0 must use geometry entry 0. Program 30 uses entry 1.
  EXPECT_EQ(check(showProgramText(0, programLine(0, "0x19", "1"))), "program 0: geometry index must be 0");
}

TEST(BindingTable, RowsAreGroupedCountedAndChecked) {
  // Rows are "program location slot components", and text after # is ignored. The last argument is
  // the program count, which sizes firstRow and rowCount.
  const auto table = gpu::embed::parseBindingTable("b", "0 1 1 3\n0 999 15 4\n2 1 28 1  # comment\n", 4);
  ASSERT_EQ(table.error, "");
  // A program with no rows still gets firstRow set to the next row's index. Program 1 has 2 and
  // program 3 has 3, the total row count.
  EXPECT_EQ(table.firstRow, (std::vector<uint32_t>{0, 2, 2, 3}));
  EXPECT_EQ(table.rowCount, (std::vector<uint32_t>{2, 0, 1, 0}));

  const struct {
    std::string text;
    std::string error;
  } faults[] = {
      {"1 1 1 1\n0 1 1 1\n", "b:2: rows of program 0 follow rows of program 1; rows must be grouped in program order"},
      {"4 1 1 1\n", "b:1: program 4 is not a program index"},
      {"0 1 1 5\n", "b:1: component count 5 is not 1 to 4"},
      {"0 1 1 0\n", "b:1: component count 0 is not 1 to 4"},
      {"0 -1 1 1\n", "b:1: location and slot must be non-negative 32-bit values"},
      {"0 1 x 1\n", "b:1: expected four integers: program, location, slot, components"},
  };
  // Rows must stay grouped in program order, and components must be between 1 and 4.
  for (const auto& c : faults) EXPECT_EQ(gpu::embed::parseBindingTable("b", c.text, 4).error, c.error);
}

TEST(EmbeddedTables, MatchTheShowsProgramsAndBindings) {
  const auto programs = gpu::showProgramTable();
  ASSERT_EQ(programs.size(), 37u);
  // The embedded table must pass the same show rules that the build applies to the readable table.
  EXPECT_EQ(gpu::embed::checkShowProgramTable({programs.begin(), programs.end()}), "");

  const gpu::UniformBindingTable bindings = gpu::showUniformBindings();
  ASSERT_EQ(bindings.rows.size(), 332u);
  // Spot checks against the published rows: program 0 has 14 rows starting
  // with 1 <- 1 x 3; programs 31 and 32 have 98 and 114; 34 ends the table.
  EXPECT_EQ(bindings.rowCount[0], 14u);
  EXPECT_EQ(bindings.rows[0].location, 1);
  EXPECT_EQ(bindings.rows[0].components, 3);
  EXPECT_EQ(bindings.rowCount[31], 98u);
  EXPECT_EQ(bindings.rowCount[32], 114u);
  // Program 34's rows end at row 332, the table's total. The programs listed below it have no
  // rows.
  EXPECT_EQ(bindings.firstRow[34] + bindings.rowCount[34], 332u);
  for (int p : {20, 23, 24, 27, 28, 29, 30, 33, 35, 36}) EXPECT_EQ(bindings.rowCount[p], 0u) << p;
}

TEST(EmbeddedTexts, StageTablesHaveTheShowsSizesAndNameKnownFiles) {
  const shaders::StageSourceTables tables = shaders::stageSourceTables();
  EXPECT_EQ(tables.vertex.size(), 37u);
  EXPECT_EQ(tables.geometry.size(), 2u);
  EXPECT_EQ(tables.fragment.size(), 37u);
  EXPECT_TRUE(tables.tessControl.empty() && tables.tessEvaluation.empty() && tables.compute.empty());
  // Entries that share a text share the pointer: F for most programs.
  EXPECT_NE(tables.vertex[1].text, nullptr);
  // Vertex entries 1 and 26 point at one embedded text rather than holding two copies.
  EXPECT_EQ(tables.vertex[1].text, tables.vertex[26].text);
  EXPECT_STREQ(tables.fragment[gpu::program::bloomThirtySecondY].file, "fragment/gaussian-blur.frag");
  EXPECT_STREQ(gpu::kProgramNames[gpu::program::marchWorld], "marchWorld");
  // Every present entry is one of the embedded texts, starting with the line
  // directive that numbers its own lines.
  for (const auto* table : {&tables.vertex, &tables.geometry, &tables.fragment}) {
    for (const shaders::StageSource& entry : *table) {
      // A null text marks a table slot with no source, and it is skipped.
      if (entry.text == nullptr) continue;
      EXPECT_EQ(shaders::findText(shaders::embeddedTexts(), entry.file), entry.text) << entry.file;
      // rfind with position 0 can only match at the start, so this checks that the text begins
      // with the directive.
      EXPECT_EQ(std::string(entry.text).rfind("#line 1 0\n", 0), 0u) << entry.file;
    }
  }
}

}  // namespace
