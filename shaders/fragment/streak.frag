#pragma library compact-header
// Directional streak: a squared tent of taps along one direction, summed
// without normalising, so only bright parts leave a visible line.
layout(binding = 1) uniform sampler2D image;
layout(location = 1) uniform float halfLength = 100.0;
layout(location = 2) uniform vec2 direction = vec2(1.0, 0.0);
layout(location = 809) uniform float strength = 1.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(image, texCoord);
  if (abs(strength) < 0.0001) {
    colour = c;
    return;
  }
  float L = halfLength;
  vec4 sum = vec4(0.0);
  for (float i = -L; i <= L; i += 1.0) {
    vec2 at = texCoord + direction * i * inverseResolution;
    if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0)))) continue;
    float tent = (L - abs(i)) / (L * L);
    sum += tent * tent * textureLod(image, at, 0.0);
  }
  if (isBad(sum.rgb)) sum = vec4(0.0);
  colour = vec4(sum.rgb, 1.0);
}
