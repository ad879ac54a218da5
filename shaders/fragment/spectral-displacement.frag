#pragma library compact-header
// Spectral displacement: twelve copies of the image scaled about the centre
// by growing amounts, each tinted by three overlapping bands of a spectrum,
// so that red is pulled furthest towards the centre and blue stays put.
layout(binding = 1) uniform sampler2D image;
layout(location = 1) uniform float strength = 0.0;
#ifdef FIXED_STRENGTH
// The same for the whole show: at 0 the pass is a copy and costs one.
#define strength FIXED_STRENGTH
#endif
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

// Smooth band of half-width 0.1 around `centre`.
float band(float centre, float z) {
  float s = abs(z - centre) / 0.1;
  return s > 1.0 ? 0.0 : 1.0 - s * s * (3.0 - 2.0 * s);
}

void main() {
  vec4 c = texture(image, texCoord, 0.0);
  if (strength == 0.0) {
    colour = c;
    return;
  }
  vec2 aspect = vec2(inverseResolution.y / inverseResolution.x, 1.0);
  vec2 d = (texCoord - 0.5) * aspect;
  float r = length(d);
  vec3 sum = vec3(0.0);
  for (int i = 1; i <= 12; ++i) {
    float z = 0.4 * float(i) / 13.0 + 0.35;
    vec3 w = 4.0 * vec3(band(0.65, z), band(0.55, z), band(0.45, z));
    float k = -float(i - 1) / 12.0 * strength;
    sum += w * texture(image, 0.5 + d * (1.0 + 0.01 * k * r) / aspect, 0.0).rgb;
  }
  colour = vec4(sum / 12.0, c.a);
}
