// Single-precision C++ reference of the shared shader library, used only to
// check the GLSL: each function follows the GLSL text operation by operation
// (GLSL's mod is x - y floor(x / y), mix is a (1 - t) + b t).
#pragma once

#include <array>
#include <cstdint>

namespace reference {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

// The constants in which the six-digit copy of the common set differs.
struct CommonConstants {
  float cellHashDivisor;
  float cellHash3SecondDivisor;
  float fbmNormaliser;
  float heatSineFactor;
};
inline constexpr CommonConstants kExactConstants{1073741824.0f, 1073741.0f, 1.142857f, 3.1415f * 1.75f};
inline constexpr CommonConstants kSixDigitConstants{1.07374e+09f, 1.07374e+06f, 1.14286f, 5.49763f};

float glslMod(float x, float y);
// Half of a vertical field of view in degrees, in radians (half-field-of-view).
inline float halfFieldOfView(float degrees) { return 1.57075f * degrees / 180.0f; }
int32_t intHash(int32_t n);
int32_t cellNumber(Vec3 p);
float cellHash(Vec3 p, const CommonConstants& c = kExactConstants);
Vec3 cellHash3(Vec3 p, const CommonConstants& c = kExactConstants);
// sin(cos(k) k): the noise value at lattice number k.
float latticeValue(float k);
float valueNoise3D(Vec3 p);
float noiseFbm3(Vec3 p, const CommonConstants& c = kExactConstants);
Vec3 valueNoiseVec3(Vec3 p);
Vec3 heatRamp(float x, const CommonConstants& c = kExactConstants);
Vec3 heatRampBright(float x);
Vec3 rgbToHsv(Vec3 c);
float luminance(Vec3 c);
Vec2 jitterPoint(uint32_t i, uint32_t n);
// The results: (p after the call, the returned cell).
Vec2 repeatAxis(float p, float size);
Vec2 repeatAxisLimited(float p, float size, float start, float stop);
Vec3 repeatPolar(Vec2 p, float n);
Vec4 repeatCell2(Vec2 p, Vec2 size);
float unionColumns(float a, float b, float r, float n);
float sdCone(Vec3 p, float radius, float height);
float sdBox(Vec3 p, Vec3 b);
float sdBox2D(Vec2 p, Vec2 b);
float sdTorus(Vec3 p, float r, float bigR);
float sdCappedCylinder(Vec3 p, float r, float h);
float linearStep(float a, float b, float x);

}  // namespace reference
