// Small float vectors and column-major 4x4 matrices for the camera and passes.
#pragma once

#include <array>
#include <cstdint>

namespace scenes {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct Vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};

// Sixteen values as the GL stores them: group i of four is column i.
struct Mat4 {
  std::array<float, 16> m{};
};

inline Vec2 vec2(float x, float y) { return Vec2{x, y}; }
inline Vec3 vec3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec4 vec4(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

// Component i; i must be below the vector's size.
float component(const Vec2& v, int32_t i);
float component(const Vec3& v, int32_t i);
float component(const Vec4& v, int32_t i);
// Stored group i of four, that is column i of the mathematical matrix.
Vec4 storedRow(const Mat4& matrix, int32_t i);

// (s / v.x, s / v.y); with s = 1 turns a size into an inverse resolution.
Vec2 inversePair(float s, const Vec2& v);

Mat4 identityMatrix();
Mat4 zeroMatrix();

Vec4 scale(const Vec4& v, float s);
Vec4 add(const Vec4& a, const Vec4& b);
Vec3 scale(const Vec3& v, float s);

// v times 1 / |v|; a zero vector gives non-finite components.
Vec3 normalize(const Vec3& v);
Vec3 cross(const Vec3& a, const Vec3& b);

// Right-handed rotation about `axis` (any length) by `degrees`, as the
// classic axis-angle matrix.
Mat4 rotationMatrix(float degrees, const Vec3& axis);
// The upper 3x3 part of `matrix` applied to v.
Vec3 transformDirection(const Mat4& matrix, const Vec3& v);
// `transformDirection(rotationMatrix(degrees, axis), v)`.
Vec3 rotate(const Vec3& v, float degrees, const Vec3& axis);

}  // namespace scenes
