#pragma library saturate cell-hash repeat-axis
// A printed look: tones posterised to 80 levels and squeezed into the range
// of ink on paper, paper grain and ink blots, a frame of ruled lines, and an
// overlay printed over it by its alpha. Locations 1, 2 and 3 switch the tone,
// the paper and the frame with overlay.
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler2D overlay;
layout(location = 1) uniform float toneOn = 1.0;
layout(location = 2) uniform float paperOn = 1.0;
layout(location = 3) uniform float frameOn = 1.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

// Two octaves of value noise without rotation: enough for paper fibres.
float paperNoise(vec3 p) { return (valueNoise3D(p) * 2.0 + valueNoise3D(p * 2.03)) / 3.0; }

void main() {
  vec3 c = texture(source, texCoord).rgb;
  if (toneOn > 0.5) {
    c = floor(saturate(c) * 80.0 + 0.5) / 80.0;
    c = pow(clamp(pow(c, vec3(1.0 / 2.2)), 0.12, 0.88), vec3(2.2));
  }
  vec2 pixel = texCoord / inverseResolution;
  if (paperOn > 0.5) {
    float grain = paperNoise(vec3(pixel * vec2(0.7, 2.5), 0.0));
    c *= 1.0 + 0.06 * grain;
    vec2 cell = pixel / 40.0;
    float blot = cellHash(vec3(floor(cell), 17.0));
    float blotSize = 0.15 + 0.1 * cellHash(vec3(floor(cell), 5.0));
    if (blot > 1.3 && length(fract(cell) - 0.5) < blotSize) c *= 0.25;
  }
  if (frameOn > 0.5) {
    vec2 border = min(texCoord, 1.0 - texCoord) / inverseResolution;
    float line = border.y;
    repeatAxis(line, 6.0);
    if (min(border.x, border.y) < 24.0 && abs(line) < 0.75) c *= 0.3;
    vec4 print = texture(overlay, texCoord);
    c = mix(c, print.rgb, saturate(print.a));
  }
  result = vec4(c, 1.0);
}
