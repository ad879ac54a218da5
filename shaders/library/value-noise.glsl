// Lattice hashing and value noise.

// Integer hash after Hugo Elias' lattice noise; products wrap modulo 2^32.
int intHash(int n) {
  n = (n << 13) ^ n;
  return (n * (n * n * 15731 + 789221) + 1376312589) & 0x7fffffff;
}

int cellNumber(vec3 p) {
  ivec3 c = ivec3(floor(p));
  return c.x + 57 * c.y + 113 * c.z;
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
