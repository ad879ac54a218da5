/*
 * Single-precision C++ copies of the shader library's hashing, noise, colour, domain-repetition
 * and distance functions, so tests can compare GPU output with values computed on the CPU. Most
 * functions are pure and independent. The hash, fbm and heat-ramp functions take a
 * CommonConstants, so the same input can be checked against either constant set. Helpers such as
 * glslMod, repeatAxis and heatRamp are reused inside the larger functions, so a change to one
 * moves several results.
 */
#include "tests/gpu/ShaderLibraryReference.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace reference {

namespace {

constexpr float kDistancePi = 3.141592653589f;

float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
float length2(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

// The result takes the sign of y: glslMod(-1, 3) = -1 - 3 * floor(-1/3) = -1 + 3 = 2. A y of zero
// gives a non-finite result.
float glslMod(float x, float y) { return x - y * std::floor(x / y); }

// Works in uint32_t so the shift and multiplies wrap instead of overflowing a signed int. The
// final mask clears the top bit, so the result is in [0, 2^31 - 1].
int32_t intHash(int32_t n) {
  uint32_t u = static_cast<uint32_t>(n);
  u = (u << 13) ^ u;
  return static_cast<int32_t>((u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7fffffffu);
}

int32_t cellNumber(Vec3 p) {
  // Each coordinate is floored to a signed cell, then reinterpreted as unsigned so that the
  // weighted sum wraps modulo 2^32 even for negative cells.
  const auto cell = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(v))); };
  return static_cast<int32_t>(cell(p[0]) + 57u * cell(p[1]) + 113u * cell(p[2]));
}

float cellHash(Vec3 p, const CommonConstants& c) {
  // intHash is never negative, so with kExactConstants the quotient lies in [0, 2) before the 0.5
  // is subtracted.
  return static_cast<float>(intHash(cellNumber(p))) / c.cellHashDivisor - 0.5f;
}

Vec3 cellHash3(Vec3 p, const CommonConstants& c) {
  const float h = static_cast<float>(intHash(cellNumber(p)));
  return {h / 1073741824.0f - 0.5f, glslMod(h / c.cellHash3SecondDivisor, 1.0f) - 0.5f,
          glslMod(h / 23456.0f, 1.0f) - 0.5f};
}

float latticeValue(float k) { return std::sin(std::cos(k) * k); }

float valueNoise3D(Vec3 p) {
  const Vec3 i = {std::floor(p[0]), std::floor(p[1]), std::floor(p[2])};
  // The lattice number steps by 1 in x, 57 in y and 21 in z. The four offsets in k below are the
  // (y, z) corners 00, 10, 01 and 11.
  const float base = i[0] * 1.0f + i[1] * 57.0f + i[2] * 21.0f;
  const float pi = std::acos(-1.0f);
  Vec3 f{};
  // Cosine easing of the fractional part: a fraction of 0, 0.5 or 1 gives a weight of 0, 0.5 or 1,
  // with zero slope at both ends.
  for (int a = 0; a < 3; ++a) f[a] = 0.5f - 0.5f * std::cos(pi * (p[a] - i[a]));
  const Vec4 k = {base, base + 57.0f, base + 21.0f, base + 78.0f};
  Vec4 x{};
  // Interpolates each corner pair along x (k and k + 1), then along y, then along z.
  for (int c = 0; c < 4; ++c) x[c] = mix(latticeValue(k[c]), latticeValue(k[c] + 1.0f), f[0]);
  const float y0 = mix(x[0], x[1], f[1]);
  const float y1 = mix(x[2], x[3], f[1]);
  return mix(y0, y1, f[2]);
}

// Three octaves: the scale starts at 0.06125 and doubles, and the weight starts at 0.5 and halves.
// The weights sum to 0.875, and 0.875 × 1.142857 ≈ 1.
float noiseFbm3(Vec3 p, const CommonConstants& c) {
  float r = 0.0f;
  float scale = 0.06125f;
  float weight = 0.5f;
  for (int k = 0; k < 3; ++k) {
    r += valueNoise3D({p[0] * scale, p[1] * scale, p[2] * scale}) * weight;
    scale *= 2.0f;
    weight *= 0.5f;
    // x and y are saved first so that both rotated components are computed from the unrotated
    // point.
    const float x = p[0], y = p[1];
    p[0] = std::cos(1.0f) * x + std::sin(1.0f) * y;
    p[1] = std::cos(1.0f) * y + std::sin(1.0f) * -x;
    // The first octave swaps y and z. Later octaves rotate the components to (z, x, y).
    p = k == 0 ? Vec3{p[0], p[2], p[1]} : Vec3{p[2], p[0], p[1]};
  }
  return r * c.fbmNormaliser;
}

Vec3 valueNoiseVec3(Vec3 p) {
  const auto shifted = [&](float d) { return valueNoise3D({p[0] + d, p[1] + d, p[2] + d}); };
  return {valueNoise3D(p), shifted(1234.0f), shifted(4.0f * 1234.0f)};
}

Vec3 heatRamp(float x, const CommonConstants& c) {
  const float t = saturate(x);
  const float t3 = t * t * t;
  const float t12 = t3 * t3 * t3 * t3;
  // Worked example at t = 0.5 with kExactConstants: r = sqrt(0.5) ≈ 0.707, g = 0.125, b =
  // max(sin(2.749), 0.5^12) ≈ 0.383.
  return {saturate(std::sqrt(t)), saturate(t3), saturate(std::max(std::sin(c.heatSineFactor * t), t12))};
}

Vec3 heatRampBright(float x) {
  const float t = saturate(x);
  Vec3 ramp = heatRamp(std::sqrt(t));
  // The ramp is scaled by up to 2.5 at t = 1, so channels can exceed 1. It always uses
  // kExactConstants.
  for (float& v : ramp) v *= 0.5f + 2.0f * t;
  return ramp;
}

Vec3 rgbToHsv(Vec3 c) {
  const Vec4 k = {0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f};
  // Branch-light max/min selection. For red (1,0,0), q = {1, 0, 0, 0} and d = 1, giving hue 0,
  // saturation ≈ 1 and value 1.
  const Vec4 p = c[1] < c[2] ? Vec4{c[2], c[1], k[3], k[2]} : Vec4{c[1], c[2], k[0], k[1]};
  const Vec4 q = c[0] < p[0] ? Vec4{p[0], p[1], p[3], c[0]} : Vec4{c[0], p[1], p[2], p[0]};
  const float d = q[0] - std::min(q[3], q[1]);
  // Keeps grey (d = 0) and black (q[0] = 0) finite: black gives saturation 0/e = 0.
  const float e = 1.0e-10f;
  return {std::fabs(q[2] + (q[3] - q[1]) / (6.0f * d + e)), d / (q[0] + e), q[0]};
}

float luminance(Vec3 c) { return std::max(0.0f, c[0] * 0.2126f + c[1] * 0.7152f + c[2] * 0.0722f); }

Vec2 jitterPoint(uint32_t i, uint32_t n) {
  // The multiply wraps in uint32_t before the modulo. n must be non-zero.
  const uint32_t k = (i * 1821870437u) % n;
  uint32_t reversed = 0;
  // Mirrors k's 32 bits, so the y coordinate comes from k's bits read in reverse order.
  for (int b = 0; b < 32; ++b) reversed |= ((k >> b) & 1u) << (31 - b);
  const float x = static_cast<float>(k) / static_cast<float>(n);
  const float y = static_cast<float>(reversed) * std::bit_cast<float>(0x2F800000u);
  const float offset = 1.0f / static_cast<float>(n);
  // Maps both coordinates from [0, 1) to [-1, 1), then shifts them by 1/n.
  return {x * 2.0f - 1.0f + offset, y * 2.0f - 1.0f + offset};
}

Vec2 repeatAxis(float p, float size) {
  const float half = size * 0.5f;
  // The half-size shift centres cell 0 on zero. For p = 2.6 and size = 2: c = floor(3.6/2) = 1 and
  // the local coordinate is mod(3.6, 2) - 1 = 0.6.
  const float c = std::floor((p + half) / size);
  return {glslMod(p + half, size) - half, c};
}

Vec2 repeatAxisLimited(float p, float size, float start, float stop) {
  auto [q, c] = repeatAxis(p, size);
  // Past the last cell, the local coordinate keeps growing instead of wrapping. For p = 6.6, size
  // = 2, stop = 1: c = 3, q = 0.6 + 2 * 2 = 4.6, which is p minus cell 1's centre at 2.
  if (c > stop) {
    q += size * (c - stop);
    c = stop;
  }
  if (c < start) {
    q += size * (c - start);
    c = start;
  }
  return {q, c};
}

Vec3 repeatPolar(Vec2 p, float n) {
  const float sector = 2.0f * kDistancePi / n;
  float a = std::atan2(p[1], p[0]) + sector / 2.0f;
  const float r = length2(p[0], p[1]);
  float c = std::floor(a / sector);
  a = glslMod(a, sector) - sector / 2.0f;
  // Folds the two sides of the negative x axis into one index. With n = 4, angles just below π
  // give c = 2 and angles just above -π give c = -2, which becomes 2.
  if (std::fabs(c) >= n / 2.0f) c = std::fabs(c);
  return {std::cos(a) * r, std::sin(a) * r, c};
}

Vec4 repeatCell2(Vec2 p, Vec2 size) {
  Vec4 result{};
  for (int a = 0; a < 2; ++a) {
    // The z and w components receive the cell indices; x and y receive the wrapped coordinates,
    // computed per axis as in repeatAxis.
    result[2 + a] = std::floor((p[a] + size[a] / 2.0f) / size[a]);
    result[a] = glslMod(p[a] + size[a] / 2.0f, size[a]) - size[a] / 2.0f;
  }
  return result;
}

float unionColumns(float a, float b, float r, float n) {
  // Outside the blend radius on either input, the result is a plain union. Because of the last two
  // mins, the result is never above min(a, b).
  if (!(a < r && b < r)) return std::min(a, b);
  const float root2 = std::sqrt(2.0f);
  float px = a, py = b;
  const float s = r * root2 / ((n - 1.0f) * 2.0f + root2);
  const float half = std::sqrt(0.5f);
  // Rotates (a, b) by 45 degrees, so the columns, of size s, repeat along the diagonal. An odd n
  // shifts them by s.
  const float rx = (px + py) * half, ry = (py - px) * half;
  px = rx;
  py = ry;
  px -= root2 / 2.0f * r;
  px += s * root2;
  if (glslMod(n, 2.0f) == 1.0f) py += s;
  py = repeatAxis(py, s * 2.0f)[0];
  float l = length2(px, py) - s;
  l = std::min(l, px);
  l = std::min(l, a);
  return std::min(l, b);
}

float sdCone(Vec3 p, float radius, float height) {
  const float qx = length2(p[0], p[2]), qy = p[1];
  const float tx = qx, ty = qy - height;
  const float norm = length2(height, radius);
  const float dx = height / norm, dy = radius / norm;
  // The larger of the distance to the slanted side and the distance below the base plane at y = 0.
  float d = std::max(tx * dx + ty * dy, -qy);
  const float s = tx * dy - ty * dx;
  if (qy > height && s < 0.0f) d = std::max(d, length2(tx, ty));
  if (qx > radius && s > length2(height, radius)) d = std::max(d, length2(qx - radius, qy));
  return d;
}

float sdBox(Vec3 p, Vec3 b) {
  float outside = 0.0f, inside = -INFINITY;
  for (int a = 0; a < 3; ++a) {
    const float k = std::fabs(p[a]) - b[a];
    outside += std::max(k, 0.0f) * std::max(k, 0.0f);
    // inside stays 0 when any axis is outside. For b = (1,1,1): p = (2,0,0) gives 1 + 0 = 1, and p
    // = (0,0,0) gives 0 + (-1) = -1.
    inside = std::max(inside, std::min(k, 0.0f));
  }
  return std::sqrt(outside) + inside;
}

float sdBox2D(Vec2 p, Vec2 b) {
  const float kx = std::fabs(p[0]) - b[0], ky = std::fabs(p[1]) - b[1];
  return length2(std::max(kx, 0.0f), std::max(ky, 0.0f)) + std::max(std::min(kx, 0.0f), std::min(ky, 0.0f));
}

// A ring of radius bigR in the xz plane with tube radius r.
float sdTorus(Vec3 p, float r, float bigR) { return length2(length2(p[0], p[2]) - bigR, p[1]) - r; }

float sdCappedCylinder(Vec3 p, float r, float h) {
  // The axis lies along y, with radius r and half-height h.
  return std::max(length2(p[0], p[2]) - r, std::fabs(p[1]) - h);
}

// For linearStep(2, 4, 3), the result is 0.5. When a equals b, the division has a zero
// denominator.
float linearStep(float a, float b, float x) { return saturate((x - a) / (b - a)); }

}  // namespace reference
