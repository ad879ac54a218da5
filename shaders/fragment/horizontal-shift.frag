// Shifts the picture right by a number of texels; what comes in from the
// left edge is black.
layout(binding = 0) uniform sampler2D source;
layout(location = 1) uniform float shift = 5.0;  // texels
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

void main() {
  vec2 uv = texCoord - vec2(shift * inverseResolution.x, 0.0);
  result = uv.x < 0.0 ? vec4(0.0) : texture(source, uv);
}
