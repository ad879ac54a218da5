// Common function set: hashes, value noise and small helpers, with the
// constants it needs.
#define PI 3.14159265
#define TAU 6.28318530718
#define FAR_DISTANCE 99999999.0
#define rotateBy(p, a) p = cos(a) * (p) + sin(a) * vec2((p).y, -(p).x)
const vec3 LUMA_WEIGHTS = vec3(0.2126, 0.7152, 0.0722);
layout(location = 999) uniform vec4 libraryControls;

float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
float maxComponent(vec3 v) { return max(v.x, max(v.y, v.z)); }
float luminance(vec3 c) { return max(0.0, dot(c, LUMA_WEIGHTS)); }

// Black to white through red and yellow, with a sine bump in blue.
vec3 heatRamp(float x) {
  float t = saturate(x);
  float t3 = t * t * t;
  float t12 = t3 * t3 * t3 * t3;
  return saturate(vec3(sqrt(t), t3, max(sin(3.1415 * 1.75 * t), t12)));
}

// Value noise in [-1, 1]: sin(cos(k) k) at lattice number k, cosine-faded.
float valueNoise3D(vec3 p) {
  vec3 i = floor(p);
  float base = dot(i, vec3(1.0, 57.0, 21.0));
  vec4 k = base + vec4(0.0, 57.0, 21.0, 78.0);
  vec3 f = 0.5 - 0.5 * cos(acos(-1.0) * (p - i));
  vec4 k1 = k + 1.0;
  vec4 x = mix(sin(cos(k) * k), sin(cos(k1) * k1), f.x);
  vec2 y = mix(x.xz, x.yw, f.y);
  return mix(y.x, y.y, f.z);
}

// Three octaves of value noise, the frame rotated between octaves.
float noiseFbm3(vec3 p) {
  float r = 0.0;
  float scale = 0.06125;
  float weight = 0.5;
  for (int k = 0; k < 3; ++k) {
    r += valueNoise3D(p * scale) * weight;
    scale *= 2.0;
    weight *= 0.5;
    rotateBy(p.xy, 1.0);
    p = k == 0 ? p.xzy : p.zxy;
  }
  return r * 1.142857;
}

// Integer hash after Hugo Elias' lattice noise; products wrap modulo 2^32.
int intHash(int n) {
  n = (n << 13) ^ n;
  return (n * (n * n * 15731 + 789221) + 1376312589) & 0x7fffffff;
}

int cellNumber(vec3 p) {
  ivec3 c = ivec3(floor(p));
  return c.x + 57 * c.y + 113 * c.z;
}

vec3 cellHash3(vec3 p) {
  float h = float(intHash(cellNumber(p)));
  return vec3(h / 1073741824.0 - 0.5, mod(h / 1073741.0, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}

float repeatAxis(inout float p, float size) {
  float half_ = size * 0.5;
  float c = floor((p + half_) / size);
  p = mod(p + half_, size) - half_;
  return c;
}
