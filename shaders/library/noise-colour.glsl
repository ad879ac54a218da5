// Noise and colour library of the ray-march and composite programs. Uses PI
// and saturate from the distance-function library.
#pragma library distance-functions shared-macros
#define TAU (2.0 * PI)

#pragma library linear-step

#pragma library value-noise noise-fbm

vec3 valueNoiseVec3(vec3 p) {
  return vec3(valueNoise3D(p), valueNoise3D(p + 1234.0), valueNoise3D(p + 4.0 * 1234.0));
}

#pragma library cell-hash cell-hash3

// Branch-free RGB to HSV after Sam Hocevar's formulation.
vec3 rgbToHsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 P = c.g < c.b ? vec4(c.b, c.g, K.w, K.z) : vec4(c.g, c.b, K.x, K.y);
  vec4 Q = c.r < P.x ? vec4(P.x, P.y, P.w, c.r) : vec4(c.r, P.y, P.z, P.x);
  float d = Q.x - min(Q.w, Q.y);
  float e = 1.0e-10;
  return vec3(abs(Q.z + (Q.w - Q.y) / (6.0 * d + e)), d / (Q.x + e), Q.x);
}

#pragma library luminance

#pragma library jitter-point

#pragma library heat-ramp heat-ramp-bright
