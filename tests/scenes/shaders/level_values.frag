// Pyramid level stand-in: shows the source level (location 1001) and the
// inverse resolution (times 1000) on both pyramid textures.
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1001) uniform float sourceLevel = -1.0;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 normalWeight;

void main() {
  colour = vec4(sourceLevel, inverseResolution * 1000.0, 1.0);
  normalWeight = colour;
}
