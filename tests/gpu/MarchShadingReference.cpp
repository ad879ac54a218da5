/*
 * Single-precision reference functions for the ray-march shading model: an environment BRDF fit,
 * point, sphere and tube light shading, a spot profile, a sky radiance with its sun direction, the
 * environment level chosen for a roughness, and the placement of a fan of lights. Small vector
 * helpers in the anonymous namespace mirror the GLSL built-ins the functions use. The functions
 * keep no state of their own and read only their arguments and defaultSky's constants.
 */
#include "tests/gpu/MarchShadingReference.h"

#include <algorithm>
#include <cmath>

namespace reference {

namespace {

constexpr float kPi = 3.141592653589f;

float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
float square(float x) { return x * x; }

Vec3 add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 mul(Vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 mul(Vec3 a, Vec3 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
float dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalize(Vec3 a) { return mul(a, 1.0f / length(a)); }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 reflect(Vec3 i, Vec3 n) { return sub(i, mul(n, 2.0f * dot(n, i))); }
Vec3 mix(Vec3 a, Vec3 b, float t) { return {mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t)}; }
float schlick(float f0, float f90, float u) { return f0 + (f90 - f0) * std::pow(1.0f - u, 5.0f); }
float smoothstep(float e0, float e1, float x) {
  const float t = saturate((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// rotateBy on the pair (x, y): a turn by -angle.
void rotateBy(float& x, float& y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = c * x + s * y;
  const float ny = c * y - s * x;
  x = nx;
  y = ny;
}

}  // namespace

// Both outputs share the term a, so A + B = r[2] + r[3] = 1 - 0.55 * roughness; at roughness 0, A
// is about 0.994 and B about 0.006.
Vec2 envBRDF(float roughness, float NoV) {
  const Vec4 c0 = {-1.0f, -0.0275f, -0.572f, 0.022f};
  const Vec4 c1 = {1.0f, 0.0425f, 1.04f, -0.04f};
  Vec4 r{};
  for (size_t i = 0; i < 4; ++i) r[i] = roughness * c0[i] + c1[i];
  const float a = std::min(r[0] * r[0], std::exp2(-9.28f * NoV)) * r[0] + r[1];
  return {-1.04f * a + r[2], 1.04f * a + r[3]};
}

// Roughness is clamped to [0.07, 1] before use. With length > 0 the light is a segment, NoL
// becomes the cosine integrated along it and K comes from its end points; with radius > 0, L is
// moved towards the reflection ray. The result is (diffuse + specular) * colour * intensity * K *
// NoL / pi.
Vec3 areaLight(const Surface& s, const AreaLight& light) {
  Vec3 L = sub(light.centre, s.p);
  const float d = length(L);
  float NoL = saturate(dot(s.n, mul(L, 1.0f / d)));
  const Vec3 r = normalize(reflect(s.v, s.n));
  const float roughness = std::clamp(s.roughness, 0.07f, 1.0f);
  const float alpha = roughness * roughness;
  float norm = 1.0f;
  float K = 1.0f;
  const float len = light.length;
  const float radius = light.radius;
  if (len > 0.0f) {
    const Vec3 u = mul(light.axis, len);
    const Vec3 L0 = sub(L, mul(u, 0.5f));
    const Vec3 L1 = add(L, mul(u, 0.5f));
    const float m = dot(r, u);
    // t is the point of the segment nearest the reflection ray, clamped to its ends at 0 and 1.
    const float t = saturate(dot(L0, sub(mul(r, m), u)) / (len * len - m * m));
    L = add(mul(u, t), L0);
    norm *= saturate(alpha / saturate(saturate(len / d) * 0.5f + alpha));
    // o is the fraction along the segment where it crosses the surface's plane; t0 and t1 keep
    // only the part above the surface.
    const float o = saturate(dot(s.n, mul(L0, -1.0f)) / dot(s.n, u));
    const float t0 = dot(s.n, L0) > 0.0f ? 0.0f : o;
    const float t1 = dot(s.n, L1) > 0.0f ? 1.0f : o;
    const float q = dot(u, u);
    const auto integral = [&](float at) {
      const float l = length(add(L0, mul(u, at)));
      return l * dot(s.n, u) / q +
             std::log(std::sqrt(q) * l + at * q + dot(L0, u)) * dot(cross(cross(u, L0), u), s.n) / std::pow(q, 1.5f);
    };
    NoL = saturate(integral(t1) - integral(t0));
    K = 1.0f / ((length(L0) * length(L1) + dot(L0, L1)) / 2.0f + 1.0f);
  }
  if (radius > 0.0f) {
    const Vec3 c = sub(mul(r, dot(L, r)), L);
    L = add(L, mul(c, saturate(radius / length(c))));
    // The energy term is squared for a sphere, against a single factor for a tube.
    norm *= square(saturate(alpha / saturate(saturate(radius / d) * 0.5f + alpha)));
    // A tube keeps its own K; a sphere alone gives 1 / (d / radius + 1)^2.
    if (!(len > 0.0f)) K = 1.0f / square(d / radius + 1.0f);
  } else if (!(len > 0.0f)) {
    // Point light: inverse square, so moving from d = 1 to d = 2 divides the result by 4.
    K = 1.0f / (d * d);
  }
  const Vec3 l = normalize(L);
  const Vec3 h = normalize(add(s.v, l));
  const float NoV = saturate(dot(s.n, s.v));
  const float NoLr = saturate(dot(s.n, l));
  const float NoH = saturate(dot(s.n, h));
  const float VoH = saturate(dot(s.v, h));
  const float k = alpha / 2.0f;
  const float vis = 0.25f / ((NoLr * (1.0f - k) + k) * (NoV * (1.0f - k) + k));
  const float a2 = alpha * alpha;
  const float ggx = a2 / square((NoH * a2 - NoH) * NoH + 1.0f);
  const float fresnel = schlick(s.f0, saturate(50.0f * s.f0), VoH);
  const float f90 = mix(0.0f, 0.5f, roughness) + 2.0f * square(dot(l, h)) * roughness;
  const float burley = schlick(1.0f, f90, NoLr) * schlick(1.0f, f90, NoV) * mix(1.0f, 1.0f / 1.51f, roughness);
  // Burley is faded in between 4 and 6 times the light's size; a distance of 5 with length +
  // radius = 1 gives 0.5.
  const float burleyAmount = saturate((length(L) / (len + radius) - 4.0f) / 2.0f);
  const Vec3 diffuse = mul(s.diffuse, mix(1.0f, burley, burleyAmount));
  const Vec3 specular = mul(s.specular, fresnel * vis * ggx * norm);
  return mul(mul(add(diffuse, specular), light.colour), light.intensity * K * NoL / kPi);
}

// Three smoothstep lobes weighted 5, 5/8 and 5/27 build the peak from the clamped input; b keeps
// the sign for the spill term, which is zero at b = -1.
float spot(float a) {
  const float b = a;
  a = saturate(a);
  float j = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float fi = static_cast<float>(i);
    j += square(smoothstep(0.9f - 0.1f * fi, 0.99f, a * a + 0.1f * fi * fi)) * 5.0f * std::pow(fi + 1.0f, -3.0f);
  }
  const float x = (std::pow(std::fabs(b), 5.0f) + 0.5f * std::fabs(b)) * 5.0f;
  float q = 0.6f + 0.4f * valueNoise3D({x, x, x});
  j *= 0.5f + 0.5f * q;
  q = q * q;
  return j + std::pow(a, 10.0f) * q + 0.01f * q * square(b + 1.0f);
}

Sky defaultSky() {
  return Sky{{0.82f, 0.82f, 0.7f},    {0.78f, 0.75f, 0.52f},   {0.6f, 0.55f, 0.1f},
             {0.7f, 0.45f, 0.47f},    {0.2f, 0.3f, 0.95f},     {0.522f, 0.520f, 0.498f},
             {0.250f, 0.142f, 0.033f}, {0.4f, 0.07f, 0.08f},   {0.684f, 0.682f, 0.673f},
             {1.0f, 1.0f, 1.0f},      0.0f,                    -0.5f,
             0.8f};
}

// The sun starts on -X and is turned in the order XY, ZY, XZ; the order matters because the turns
// share the y component.
Vec3 sunDirection(const Sky& sky) {
  Vec3 s = {-1.0f, 0.0f, 0.0f};
  rotateBy(s[0], s[1], sky.turnXY);
  rotateBy(s[2], s[1], sky.turnZY);
  rotateBy(s[0], s[2], sky.turnXZ);
  return s;
}

Vec3 skyRadiance(Vec3 d, const Sky& sky) {
  // x is the elevation; below 0.1 it becomes 0.01 / (0.2 - x), which equals 0.1 at 0.1 and 0.01 at
  // -0.8, so cosTheta = sin(x) stays positive for the square root.
  float x = 3.14159f / 2.0f - std::acos(std::clamp(d[1], -1.0f, 1.0f));
  if (x < 0.1f) x = 0.01f / (0.2f - x);
  const float cosTheta = std::cos(3.14159f / 2.0f - x);
  const float cosGamma = std::clamp(dot(d, sunDirection(sky)), -1.0f, 1.0f);
  const float gamma = std::acos(cosGamma);
  Vec3 result{};
  for (size_t c = 0; c < 3; ++c) {
    const float A = sky.a[c] - 2.0f, B = sky.b[c] - 1.0f, C = 2.0f * sky.c[c] - 1.0f, D = 2.0f * sky.d[c];
    const float E = 3.0f * sky.e[c] - 3.0f, F = sky.f[c], G = sky.g[c], H = 3.0f * (1.0f - sky.h[c]), I = sky.i[c];
    const float chi = (1.0f + cosGamma * cosGamma) / std::pow(1.0f + H * H - 2.0f * H * cosGamma, 1.5f);
    const float f = (1.0f + A * std::exp(B / (cosTheta + 0.01f))) *
                    (C + D * std::exp(E * gamma) + F * cosGamma * cosGamma + G * chi + I * std::sqrt(cosTheta));
    // Negative values are clamped to zero before the 2.2 power.
    result[c] = std::pow(std::max(f, 0.0f) * sky.tint[c], 2.2f);
  }
  return result;
}

// With 11 levels, roughness 0.02 (or below) gives 0.2, and roughness 1 gives b = 10, kept as 9 + 1
// so the mix stays between levels 9 and 10.
float environmentLevel(float roughness, float levels) {
  const float b = std::clamp(roughness, 0.02f, 1.0f) * (levels - 1.0f);
  return b < 9.0f ? b : 9.0f + saturate(b - 9.0f);
}

// The outermost pair's angle is pulled in by saturate(|k| + 0.5 - n); for n = 12.2 and k = 12 that
// is 0.3, so phi = 11.7 / 11.7 * pi * s. Its weight is the squared fraction of n: 0.04 for 12.2,
// 0.25 for 12.5, 0 for 12.
FanLight fanLight(const FanRig& rig, int k) {
  const float n = rig.halfCount;
  const float s = std::max(0.0001f, rig.spread);
  const float r0 = rig.arcLength / kPi;
  const float radius = r0 / s;
  const float fk = static_cast<float>(k);
  const float sign = fk < 0.0f ? -1.0f : 1.0f;
  const float phi = ((fk - sign * saturate(std::fabs(fk) + 0.5f - n)) / (n - 0.5f)) * kPi * s;
  Vec3 c = rig.centre;
  c[2] -= radius - r0 * rig.spread;
  c[0] += std::sin(phi) * radius;
  c[2] += std::cos(phi) * radius;
  Vec3 dir = {0.0f, -1.0f, 0.0f};
  rotateBy(dir[1], dir[2], rig.tiltX);
  rotateBy(dir[1], dir[0], rig.tiltXY);
  rotateBy(dir[0], dir[2], rig.turnY + phi);
  // The direction, first tilted and turned by turnY + phi, is blended towards the aim point by
  // aimAmount.
  dir = normalize(mix(dir, normalize(sub(rig.aimPoint, c)), rig.aimAmount));
  const int h = static_cast<int>(n);
  const float weight = std::abs(k) == h ? square(n - std::floor(n)) : 1.0f;
  return {c, normalize(dir), weight};
}

}  // namespace reference
