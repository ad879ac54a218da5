// One line per render-graph node, for show-capture --graphs.
#pragma once

#include <string>

#include "gpu/RenderGraph.h"

namespace capture {

// "post 3 kind=pass program=18 scale=1 outputs=2 mipmaps=no sendsIndex=no
// inputs=2.0,2.1,2.0": kind is entry, pass, programless, feedback, pyramid or
// particles; program is "march" for nodes that run the scene's ray-march
// program; inputs name node.output in texture-unit order, "-" for none.
std::string listGraph(const std::string& name, gpu::RenderGraph& graph);

}  // namespace capture
