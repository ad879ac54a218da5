/*
 * Builds the --graphs listing. kindOf classifies each node by its dynamic type and names the
 * programs it runs. inputName maps each input texture back to the node.output pair that produces
 * it by searching every node's outputs. listGraph joins these into one line per node, in node
 * order.
 */
#include "tools/capture/GraphListing.h"

#include <cstdio>

#include "gpu/FeedbackPass.h"
#include "gpu/ParticlePass.h"
#include "gpu/ReflectionPyramidPass.h"

namespace capture {

namespace {

struct Kind {
  const char* name;
  std::string program;
};

Kind kindOf(gpu::RenderGraph& graph, int index) {
  gpu::PassNode& node = graph.node(index);
  // Node 0 is listed as the entry whatever its type, before any type test is made.
  if (index == 0) return {"entry", std::to_string(node.programIndex())};
  if (dynamic_cast<gpu::FeedbackPass*>(&node)) return {"feedback", std::to_string(gpu::kFeedbackProgram)};
  if (dynamic_cast<gpu::ReflectionPyramidPass*>(&node)) {
    return {"pyramid", std::to_string(gpu::kPyramidLevelProgram) + "," + std::to_string(gpu::kPyramidResolveProgram)};
  }
  if (dynamic_cast<gpu::ParticlePass*>(&node)) return {"particles", std::to_string(gpu::kParticleDrawProgram)};
  // Any node that is not the entry and not one of the three specialised passes is treated as a
  // ProgramPass.
  auto& pass = static_cast<gpu::ProgramPass&>(node);
  if (pass.programless) return {"programless", "march"};
  return {"pass", std::to_string(pass.programIndex())};
}

std::string inputName(gpu::RenderGraph& graph, GLuint texture) {
  for (int n = 0; n < graph.nodeCount(); ++n) {
    for (int k = 0; k < graph.node(n).outputCount(); ++k) {
      // The first producer in node and output order wins; a texture that no node of this graph
      // outputs is listed as "?".
      if (graph.node(n).output(k) == texture) return std::to_string(n) + "." + std::to_string(k);
    }
  }
  return "?";
}

}  // namespace

std::string listGraph(const std::string& name, gpu::RenderGraph& graph) {
  std::string text;
  for (int i = 0; i < graph.nodeCount(); ++i) {
    gpu::PassNode& node = graph.node(i);
    const Kind kind = kindOf(graph, i);
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", static_cast<double>(node.scale()));
    std::string inputs;
    for (GLuint texture : node.inputs()) inputs += (inputs.empty() ? "" : ",") + inputName(graph, texture);
    text += name + " " + std::to_string(i) + " kind=" + kind.name + " program=" + kind.program + " scale=" + scale +
            " outputs=" + std::to_string(node.outputCount()) + " mipmaps=" + (node.mipmaps() ? "yes" : "no") +
            " sendsIndex=" + (node.passIndex ? "yes" : "no") + " inputs=" + (inputs.empty() ? "-" : inputs) +
            "\n";
  }
  return text;
}

}  // namespace capture
