// Noise and colour library of the ray-march and composite programs. Uses PI
// and saturate from the distance-function library.
#define isBad(x) (any(isinf(x)) || any(isnan(x)))
#define FAR_DISTANCE 99999999.0
#define TAU (2.0 * PI)
#define rotateBy(p, a) p = cos(a) * (p) + sin(a) * vec2((p).y, -(p).x)
#define rotateQuarterPi(p) p = 0.7071 * (p) + 0.7071 * vec2((p).y, -(p).x)
const vec3 LUMA_WEIGHTS = vec3(0.2126, 0.7152, 0.0722);

float linearStep(float a, float b, float x) { return saturate((x - a) / (b - a)); }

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

vec3 valueNoiseVec3(vec3 p) {
  return vec3(valueNoise3D(p), valueNoise3D(p + 1234.0), valueNoise3D(p + 4.0 * 1234.0));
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

float cellHash(vec3 p) { return float(intHash(cellNumber(p))) / 1073741824.0 - 0.5; }

vec3 cellHash3(vec3 p) {
  float h = float(intHash(cellNumber(p)));
  return vec3(h / 1073741824.0 - 0.5, mod(h / 1073741.0, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}

// Branch-free RGB to HSV after Sam Hocevar's formulation.
vec3 rgbToHsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 P = c.g < c.b ? vec4(c.b, c.g, K.w, K.z) : vec4(c.g, c.b, K.x, K.y);
  vec4 Q = c.r < P.x ? vec4(P.x, P.y, P.w, c.r) : vec4(c.r, P.y, P.z, P.x);
  float d = Q.x - min(Q.w, Q.y);
  float e = 1.0e-10;
  return vec3(abs(Q.z + (Q.w - Q.y) / (6.0 * d + e)), d / (Q.x + e), Q.x);
}

float luminance(vec3 c) { return max(0.0, dot(c, LUMA_WEIGHTS)); }

// Point i of an n-point set in [-1, 1)^2; for n a power of two one period is
// a Hammersley set with each point centred in its cell.
vec2 jitterPoint(uint i, uint n) {
  uint k = (i * 1821870437u) % n;
  vec2 q = vec2(float(k) / float(n), float(bitfieldReverse(k)) * uintBitsToFloat(0x2F800000u));
  return q * 2.0 - 1.0 + 1.0 / float(n);
}

// Black to white through red and yellow, with a sine bump in blue.
vec3 heatRamp(float x) {
  float t = saturate(x);
  float t3 = t * t * t;
  float t12 = t3 * t3 * t3 * t3;
  return saturate(vec3(sqrt(t), t3, max(sin(3.1415 * 1.75 * t), t12)));
}

vec3 heatRampBright(float x) {
  float t = saturate(x);
  return heatRamp(sqrt(t)) * (0.5 + 2.0 * t);
}
