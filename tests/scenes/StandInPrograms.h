// Programs for scene tests: a set of the show's size in which the programs a
// test names are small stand-ins (tests/scenes/shaders) and the others are
// never built, so nodes and scenes run with the show's program indices.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gpu/ParticlePass.h"
#include "gpu/ProgramLibrary.h"
#include "gpu/ProgramTable.h"
#include "gpu/RenderGraph.h"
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

// Where a node of `graph` runs a program with a sampler on a unit that none
// of its inputs feeds and that `boundElsewhere` does not list either: "node
// N program P unit U" for each. Particle passes bind their own state and are
// left out. A ProgramPass is checked with the program it runs now and its
// pixel classes' programs, other kinds with the table programs they draw;
// `programs` must have built all of them.
inline std::vector<std::string> uncoveredSamplers(gpu::RenderGraph& graph, gpu::ProgramLibrary& programs,
                                                  const std::set<int>& boundElsewhere) {
  std::vector<std::string> faults;
  for (int index = 1; index < graph.nodeCount(); ++index) {
    gpu::PassNode& node = graph.node(index);
    if (dynamic_cast<gpu::ParticlePass*>(&node) != nullptr) continue;
    std::vector<int> run = node.programsDrawn();
    if (auto* pass = dynamic_cast<gpu::ProgramPass*>(&node)) {
      run = {pass->programIndex()};
      if (const auto& classes = pass->pixelClasses()) {
        run.insert(run.end(), classes->classifiers.begin(), classes->classifiers.end());
        run.insert(run.end(), classes->programs.begin(), classes->programs.end());
      }
    }
    for (int program : run) {
      for (int unit : testsupport::sampledUnits(programs.programName(program))) {
        if (unit < static_cast<int>(node.inputs().size()) || boundElsewhere.count(unit) != 0) continue;
        faults.push_back("node " + std::to_string(index) + " program " + std::to_string(program) + " unit " +
                         std::to_string(unit));
      }
    }
  }
  return faults;
}

}  // namespace scenetest
