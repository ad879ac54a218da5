#pragma library compact-header common-set-6digit
// Bright-pixel clamp against fireflies, texel exact: a pixel may not be
// brighter than the weighted mean of its diagonal neighbours. Mode below 1
// copies; mode 2 leaves the brightest neighbour out of the mean, mode 3 also
// the second brightest and caps the pixel at twice that one's largest
// component.
layout(binding = 0) uniform sampler2D source;
layout(location = 10) uniform float mode = 1.0;
layout(location = 0) out vec4 result;

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(source, p, 0);
  if (mode < 1.0) {
    result = c;
    return;
  }
  ivec2 last = textureSize(source, 0) - 1;
  const ivec2 diagonals[4] = ivec2[4](ivec2(1, 1), ivec2(-1, 1), ivec2(1, -1), ivec2(-1, -1));
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  // Brightest and second-brightest neighbour: value, weight, weighted colour.
  float brightest = -FAR_DISTANCE, second = -FAR_DISTANCE;
  float brightestWeight = 0.0, secondWeight = 0.0;
  vec3 brightestSum = vec3(0.0), secondSum = vec3(0.0);
  for (int k = 0; k < 4; ++k) {
    vec3 n = texelFetch(source, clamp(p + diagonals[k], ivec2(0), last), 0).rgb;
    float w = 1.0 / (1.0 + luminance(n));
    sum += w * n;
    weights += w;
    float m = maxComponent(n);
    if (m > brightest) {
      second = brightest;
      secondWeight = brightestWeight;
      secondSum = brightestSum;
      brightest = m;
      brightestWeight = w;
      brightestSum = w * n;
    } else if (m > second) {
      second = m;
      secondWeight = w;
      secondSum = w * n;
    }
  }
  if (mode >= 2.0) {
    sum -= brightestSum;
    weights -= brightestWeight;
  }
  if (mode >= 3.0) {
    sum -= secondSum;
    weights -= secondWeight;
    c.rgb = min(c.rgb, vec3(2.0 * second));
  }
  c.rgb = min(c.rgb, sum / weights);
  result = c;
}
