// Shows what a pass received: pass flag, node index and inverse resolution
// (scaled by 1000 to keep it within half-float precision), on every output.
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1001) uniform float passFlag = -1.0;
layout(location = 1023) uniform float nodeIndex = -1.0;
layout(location = 0) out vec4 output0;
layout(location = 1) out vec4 output1;
layout(location = 2) out vec4 output2;
layout(location = 3) out vec4 output3;

void main() {
  vec4 values = vec4(passFlag, nodeIndex, inverseResolution.x * 1000.0, 1.0);
  output0 = values;
  output1 = values;
  output2 = values;
  output3 = values;
}
