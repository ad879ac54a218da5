#pragma library compact-header
// Radial blur: a Gaussian along the line to the centre whose width grows with
// the square of the distance from it, read from a coarser mip level as it
// widens.
layout(binding = 0) uniform sampler2D image;
layout(location = 3) uniform float strength = 0.0;
#ifdef FIXED_STRENGTH
// The same for the whole show: at 0 the pass is a copy and costs one.
#define strength FIXED_STRENGTH
#endif
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(image, texCoord);
  if (strength == 0.0) {
    colour = c;
    return;
  }
  vec2 size = 1.0 / inverseResolution;
  vec2 d = (texCoord - 0.5) * size / size.y;  // offset from the centre in screen heights
  float r = length(d);
  float shifted = r * (1.0 - 0.12 * strength * r);
  float sigma = 5.0 * abs(r - shifted);
  // At the exact centre there is no direction and nothing to spread.
  if (sigma == 0.0) {
    colour = vec4(c.rgb, 0.0);
    return;
  }
  vec2 dir = d / r;
  float extent = 2.5 * sigma;
  float taps = clamp(extent * size.y * 0.0005, 1.0, 40.0);
  float stepLength = extent / taps;
  int n = int(taps);
  float level = log2(0.1 * sigma);
  vec3 sum = vec3(0.0);
  float weightSum = 0.0;
  for (int i = -n; i <= n; ++i) {
    float o = float(i) * stepLength;
    vec2 at = texCoord + dir * o * inverseResolution;
    if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0)))) continue;
    float weight = exp(-o * o / (2.0 * sigma * sigma)) * min(1.0, taps - abs(float(i)));
    sum += weight * textureLod(image, at, level).rgb;
    weightSum += weight;
  }
  colour = vec4(sum / weightSum, 0.0);
}
