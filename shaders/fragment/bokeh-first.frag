// Hexagonal depth of field, first pass: two of the three directions of a
// hexagonal bokeh gathered as line blurs, each tap weighted by the area of
// its circle of confusion and rejected when it would bleed a sharper
// neighbour over a blurrier pixel (the separable hexagonal bokeh of White and
// Barre-Brisebois, SIGGRAPH 2011). Output 1 is the first direction, output 0
// the mean of both, colours premultiplied by their radius with the radius in
// alpha.
layout(binding = 0) uniform sampler2D colourDepth;  // scene depth in alpha
layout(location = 9) uniform float strength = 0.0;
layout(location = 10) uniform float focus = 2.0;
layout(location = 11) uniform float largestRadius = 1.0;
layout(location = 12) uniform float rejection = 2.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 average;
layout(location = 1) out vec4 firstDirection;

// Blur radius in texels for a depth: the strength is in texels of a 720-line
// picture, H / 720 texels each on H lines (the product over k squared,
// k = 720 / H exactly 1 at 720 lines).
float blurRadius(float z) {
  float k = 720.0 * inverseResolution.y;
  return clamp(abs((z - focus) / focus * strength) * 720.0 * inverseResolution.y / (k * k), 1.0, largestRadius);
}

// The texel under a point; points past the edge take the edge texel.
vec4 texelAt(vec2 uv) {
  ivec2 size = textureSize(colourDepth, 0);
  return texelFetch(colourDepth, clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1), 0);
}

vec4 gather(vec2 dir) {
  vec4 sum = vec4(0.0);
  float weightSum = 0.0;
  bool first = true;
  for (float t = 0.5; t < largestRadius; t += 1.0) {
    vec4 v = texelAt(texCoord + 0.98 * t * dir * inverseResolution);
    float g = blurRadius(v.a);
    float e = g >= t ? 1.0 / (g * g) : 0.0;
    if (!first && g > rejection * (sum.a / weightSum)) e = 0.0;
    if (t + 1.0 > g) e *= 2.0;
    sum += e * vec4(v.rgb * g, g);
    weightSum += e;
    first = false;
  }
  return sum / weightSum;
}

void main() {
  if (largestRadius <= 1.0) {
    average = texelAt(texCoord);
    return;
  }
  vec4 a = gather(vec2(0.866025, -0.5));
  vec4 b = gather(vec2(-0.866025, -0.5));
  firstDirection = a;
  average = (a + b) / 2.0;
}
