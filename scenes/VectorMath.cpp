/*
 * Implements the small vector and matrix helpers. Products and sums run in double, and each result
 * is narrowed to float once through toFloat. rotate builds an axis-angle matrix with
 * rotationMatrix and applies only its upper 3x3 through transformDirection, so a rotation never
 * picks up translation.
 */
#include "scenes/VectorMath.h"

#include <cmath>
#include <cstddef>

namespace scenes {

namespace {

float toFloat(double v) { return static_cast<float>(v); }

}  // namespace

// Index 0 gives x and any other index gives y, so an out-of-range index returns the last component
// rather than failing; the Vec3 and Vec4 overloads fall through the same way.
float component(const Vec2& v, int32_t i) { return i == 0 ? v.x : v.y; }

float component(const Vec3& v, int32_t i) {
  if (i == 0) return v.x;
  return i == 1 ? v.y : v.z;
}

float component(const Vec4& v, int32_t i) {
  if (i == 0) return v.x;
  if (i == 1) return v.y;
  return i == 2 ? v.z : v.w;
}

// Group i starts at offset i * 4; for example, i = 2 reads m[8] to m[11]. i must be 0 to 3 to stay
// inside the 16 values.
Vec4 storedRow(const Mat4& matrix, int32_t i) {
  const std::size_t b = static_cast<std::size_t>(i) * 4;
  return Vec4{matrix.m[b], matrix.m[b + 1], matrix.m[b + 2], matrix.m[b + 3]};
}

Vec2 inversePair(float s, const Vec2& v) { return Vec2{s / v.x, s / v.y}; }

Mat4 identityMatrix() {
  // Mat4 value-initialises all sixteen values to zero, so setting the four diagonal entries m[0],
  // m[5], m[10] and m[15] is enough for the identity.
  Mat4 result;
  result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0f;
  return result;
}

Mat4 zeroMatrix() { return Mat4{}; }

Vec4 scale(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }

Vec4 add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

Vec3 scale(const Vec3& v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }

Vec3 normalize(const Vec3& v) {
  const double x = v.x, y = v.y, z = v.z;
  // The length is taken in double and only its inverse is narrowed. For example, (3, 4, 0) gives 1
  // / 5 = 0.2 and so (0.6, 0.8, 0).
  const float inverseLength = toFloat(1.0 / std::sqrt(x * x + y * y + z * z));
  return scale(v, inverseLength);
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
  return Vec3{toFloat(ay * bz - az * by), toFloat(az * bx - ax * bz), toFloat(ax * by - ay * bx)};
}

Mat4 rotationMatrix(float degrees, const Vec3& axis) {
  // Degrees to radians. Trace 90 degrees about (0, 0, 1): c = 0, s = 1, t = 1, so m[1] = 1 and
  // m[4] = -1, and column 0 becomes (0, 1, 0), turning +X into +Y.
  const float radians = degrees * 0.017453293f;
  const Vec3 a = normalize(axis);
  const double c = std::cos(static_cast<double>(radians));
  const double s = std::sin(static_cast<double>(radians));
  const double t = 1.0 - c;
  const double x = a.x, y = a.y, z = a.z;

  // Starting from the identity leaves the fourth row and column as in the identity, so the result
  // has no translation.
  Mat4 r = identityMatrix();
  // Column 0.
  r.m[0] = toFloat(x * x * t + c);
  r.m[1] = toFloat(y * x * t + z * s);
  r.m[2] = toFloat(x * z * t - y * s);
  // Column 1.
  r.m[4] = toFloat(x * y * t - z * s);
  r.m[5] = toFloat(y * y * t + c);
  r.m[6] = toFloat(y * z * t + x * s);
  // Column 2.
  r.m[8] = toFloat(x * z * t + y * s);
  r.m[9] = toFloat(y * z * t - x * s);
  r.m[10] = toFloat(z * z * t + c);
  return r;
}

Vec3 transformDirection(const Mat4& matrix, const Vec3& v) {
  const auto& m = matrix.m;
  const double x = v.x, y = v.y, z = v.z;
  // Each output component reads one row across the three stored columns; m[12] to m[14] are never
  // read, so v is treated as a direction.
  return Vec3{toFloat(m[0] * x + m[4] * y + m[8] * z), toFloat(m[1] * x + m[5] * y + m[9] * z),
              toFloat(m[2] * x + m[6] * y + m[10] * z)};
}

Vec3 rotate(const Vec3& v, float degrees, const Vec3& axis) {
  return transformDirection(rotationMatrix(degrees, axis), v);
}

}  // namespace scenes
