#pragma library compact-header common-set-6digit
// Occlusion upsampling: a 4 x 4 blur of the half-resolution occlusion whose
// taps are weighted by how close their normal and depth are to the centre's,
// so occlusion does not bleed across edges. Where the centre has no normal
// (sky) the result is 1: the sky is never occluded.
layout(binding = 0) uniform sampler2D occlusion;
layout(binding = 1) uniform sampler2D colourDepth;  // at twice this resolution, depth in alpha
layout(binding = 2) uniform sampler2D normals;      // at twice this resolution
layout(location = 0) out vec4 result;

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  float z = texelFetch(colourDepth, 2 * p, 0).a;
  vec3 n = texelFetch(normals, 2 * p, 0).xyz;
  if (dot(n, n) < 0.2) {
    result = vec4(1.0);
    return;
  }
  ivec2 size = textureSize(occlusion, 0);
  float sum = 0.0;
  float weights = 0.0;
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      ivec2 q = p + ivec2(x, y);
      if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size))) continue;
      vec3 m = texelFetch(normals, 2 * q, 0).xyz;
      if (dot(m, m) <= 0.001) continue;
      float zq = texelFetch(colourDepth, 2 * q, 0).a;
      float w = 1.0 / (1.0 + 5.0 * distance(n, m)) / (1.0 + 50.0 * abs(zq - z) / z);
      sum += w * texelFetch(occlusion, q, 0).r;
      weights += w;
    }
  }
  float a = sum / weights;
  result = vec4(a, a, a, 1.0);
}
