// Shows what a pass wrote to the conventional locations.
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1001) uniform float passFlag = -1.0;
layout(location = 1002) uniform float passScale = -1.0;
layout(location = 1023) uniform float nodeIndex = -1.0;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 resolution;

void main() {
  colour = vec4(passFlag, passScale, nodeIndex, 1.0);
  resolution = vec4(inverseResolution, 0.0, 1.0);
}
