// Single-precision C++ reference of the closed-form parts of the ray-march
// shading model and sky, used only to check the GLSL operation by operation.
#pragma once

#include "tests/gpu/ShaderLibraryReference.h"

namespace reference {

// (A, B): the environment BRDF fit's scale and bias of F0.
Vec2 envBRDF(float roughness, float NoV);

struct AreaLight {
  Vec3 centre;
  Vec3 axis;
  float radius;
  float length;
  Vec3 colour;
  float intensity;
};
struct Surface {
  Vec3 p, n, v, diffuse, specular;
  float roughness, f0;
};
Vec3 areaLight(const Surface& s, const AreaLight& light);

float spot(float a);

// Sky model coefficients a to i (per channel), tint and the sun's turns.
struct Sky {
  Vec3 a, b, c, d, e, f, g, h, i;
  Vec3 tint;
  float turnXZ, turnZY, turnXY;
};
Sky defaultSky();
Vec3 sunDirection(const Sky& sky);
Vec3 skyRadiance(Vec3 d, const Sky& sky);

// The level coordinate sampleEnvironment reads for a roughness: levels
// floor(b) and floor(b) + 1 mixed by fract(b), with b clamped to [0, levels - 1].
float environmentLevel(float roughness, float levels);

struct FanRig {
  float tiltX = 0.0f, halfCount = 12.0f;
  Vec3 centre = {80.0f, 25.0f, 1.5f};
  float arcLength = 200.0f, spread = 1.0f, turnY = 0.0f, tiltXY = 0.0f;
  Vec3 aimPoint = {0.0f, 0.0f, 0.0f};
  float aimAmount = 0.0f;
};
struct FanLight {
  Vec3 centre;
  Vec3 direction;
  float weight;
};
FanLight fanLight(const FanRig& rig, int k);

}  // namespace reference
