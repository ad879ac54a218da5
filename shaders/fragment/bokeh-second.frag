#pragma library shared-macros
// Hexagonal depth of field, second pass: the third direction gathered from
// both outputs of the first pass closes the hexagon; then the particles are
// added and one line of a caption layer is laid over the picture.
layout(binding = 0) uniform sampler2D average;          // premultiplied by the radius, radius in alpha
layout(binding = 1) uniform sampler2D firstDirection;
layout(binding = 2) uniform sampler2D overlay;          // added after the blur
layout(binding = 30) uniform sampler2DArray captions;   // red: letter coverage
layout(location = 11) uniform float largestRadius = 1.0;
layout(location = 12) uniform float rejection = 2.0;
layout(location = 958) uniform float captionLayer = 0.0;
layout(location = 959) uniform float captionOpacity = 0.0;
layout(location = 960) uniform vec2 captionCentre = vec2(0.5, 0.5);
layout(location = 961) uniform float captionRotation = 0.0;
layout(location = 962) uniform float captionScale = 1.0;
layout(location = 963) uniform vec3 captionColour = vec3(1.0, 1.0, 1.0);
layout(location = 964) uniform float captionLine = 0.5;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

// Unnormalised gather; taps whose radius differs from the running mean by
// more than the rejection ratio either way are left out.
vec4 gather(sampler2D image, vec2 dir) {
  vec4 sum = vec4(0.0);
  float weightSum = 0.0;
  bool first = true;
  for (float t = 0.5; t < largestRadius; t += 1.0) {
    vec4 v = texture(image, texCoord + 0.98 * t * dir * inverseResolution);
    float g = v.a;
    float e = g >= t ? 1.0 / (g * g) : 0.0;
    if (!first) {
      float a = sum.a / weightSum;
      if (!(a / rejection <= g && g <= rejection * a)) e = 0.0;
    }
    if (t + 1.0 > g) e *= 2.0;
    sum += e * v;
    weightSum += e;
    first = false;
  }
  return sum;
}

void main() {
  ivec2 size = textureSize(average, 0);
  vec4 base = texelFetch(average, clamp(ivec2(floor(texCoord * vec2(size))), ivec2(0), size - 1), 0);
  vec4 extra = texture(overlay, texCoord);
  if (largestRadius > 1.0) {
    vec4 s = 0.5 * gather(firstDirection, vec2(-0.866025, -0.5)) + gather(average, vec2(0.0, 1.0));
    base.rgb = s.rgb / s.a;
  }
  colour = vec4(base.rgb + extra.rgb, base.a);

  // One unit of q is the screen's width both ways; the layer's lines are a
  // twelfth of its height each, and the band shows line `captionLine` at the
  // top twelfth of the caption's square whichever line is chosen.
  vec2 q = (texCoord - captionCentre) / captionScale;
  q.y *= inverseResolution.x / inverseResolution.y;
  q.y -= captionLine / 12.0;
  rotateBy(q, captionRotation);
  q = clamp(q + 0.5, 0.0, 1.0);
  float coverage = texture(captions, vec3(q, captionLayer)).r;
  if (11.0 / 12.0 - captionLine / 12.0 < q.y && q.y < 1.0 - captionLine / 12.0) {
    colour.rgb = mix(colour.rgb, captionColour, captionOpacity * coverage);
  }
}
