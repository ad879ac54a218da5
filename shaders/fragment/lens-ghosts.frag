// Lens ghosts: the bright parts of two blurred images mirrored through the
// centre at five steps towards it, each ghost tinted by a spectrum that
// changes with its distance from the centre.
layout(binding = 0) uniform sampler2D coarse;   // 1/32 of the screen in the show
layout(binding = 2) uniform sampler2D fine;     // 1/8 of the screen in the show
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

vec4 spectrum(float x) {
  return 0.5 + 0.5 * vec4(sin(x), sin(x + 3.1415 * 2.0 / 3.0), sin(x + 3.1415 * 4.0 / 3.0), 1.0);
}

void main() {
  vec2 v = (0.5 - texCoord) * vec2(1.0, inverseResolution.x / inverseResolution.y);
  vec2 stepToCentre = 0.2 * v;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 5; ++i) {
    // 1 - fract: wrap into [0, 1), then mirror through the centre.
    vec2 a = 1.0 - fract(texCoord + stepToCentre * float(i));
    vec2 a2 = 1.0 - fract(texCoord + stepToCentre * 0.99 * float(i));
    sum += max(vec4(0.0), texture(fine, a) - 0.15) * spectrum(20.0 * length(a - 0.5));
    sum += max(vec4(0.0), texture(coarse, a) - 0.15) * spectrum(10.0 * length(a2 - 0.5) + float(i));
  }
  colour = vec4(sum.rgb, 1.0);
}
