// Programs for scene tests: a set of the show's size in which the programs a
// test names are small stand-ins (tests/scenes/shaders) and the others are
// never built, so nodes and scenes run with the show's program indices.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "gpu/ProgramTable.h"
#include "shaders/ShaderSources.h"
#include "tests/support/GlTest.h"

namespace scenetestshaders {
std::span<const shaders::EmbeddedText> embeddedTexts();
}

namespace scenetest {

// The named stand-in text ("history.frag"); fails the test when missing.
inline const char* text(const char* name) {
  const char* found = shaders::findText(scenetestshaders::embeddedTexts(), name);
  EXPECT_NE(found, nullptr) << name << " is not embedded";
  return found;
}

// A fullscreen program from a stand-in fragment text.
inline testsupport::TestProgram fullscreen(const char* fragment) {
  return {testsupport::showText("vertex/fullscreen.vert"), text(fragment)};
}

class StandInPrograms {
 public:
  explicit StandInPrograms(const std::map<int, testsupport::TestProgram>& programs) {
    std::vector<testsupport::TestProgram> all(gpu::kProgramCount, fullscreen("copy_unit0.frag"));
    for (const auto& [index, program] : programs) all[static_cast<size_t>(index)] = program;
    set_ = std::make_unique<testsupport::TestProgramSet>(all);
    library_ = std::make_unique<gpu::ProgramLibrary>(set_->programSet());
    for (const auto& [index, program] : programs) {
      EXPECT_TRUE(testsupport::built(library_->buildProgram(index)));
      library_->scanActiveLocations(index);
    }
    library_->createSharedImages();
  }

  gpu::ProgramLibrary& library() { return *library_; }

 private:
  std::unique_ptr<testsupport::TestProgramSet> set_;
  std::unique_ptr<gpu::ProgramLibrary> library_;
};

}  // namespace scenetest
