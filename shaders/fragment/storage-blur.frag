#pragma library compact-header parameter-accessor
// Horizontal Gaussian blur read from the parameter block: radius (element 0)
// and colour gains (elements 1 to 3).
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

void main() {
  float radius = max(paramAt(0), 1.0);
  float sigma = radius / 3.0;
  vec3 sum = vec3(0.0);
  for (int i = -int(radius); i <= int(radius); ++i) {
    float x = float(i);
    sum += exp(-x * x / (2.0 * sigma * sigma)) * texture(source, texCoord + vec2(x * inverseResolution.x, 0.0)).rgb;
  }
  vec3 gains = vec3(paramAt(1), paramAt(2), paramAt(3));
  result = vec4(sum / (sigma * sqrt(TAU)) * gains, 1.0);
}
