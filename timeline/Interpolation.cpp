/*
 * Evaluates keyframe tracks at a local time and builds a smooth noise signal from hashed lattice
 * points. locateSegment finds the two keys around the time, one neighbour on each side and the
 * interpolation kind actually used. evaluateSegment then reads one component's four key values and
 * dispatches on that kind. evaluateTrack locates once and evaluates every component through
 * evaluateComponents. On the noise side, latticeHash gives a value per integer point, valueNoise
 * eases between a cell's corners with cosineMix, and shakeNoise sums three scaled octaves.
 */
#include "timeline/Interpolation.h"

#include <cmath>
#include <cstddef>

namespace timeline {

namespace {

// kPi is a float; cosineBlend and cosineMix multiply it by u or f in double and round the product
// to float before taking the cosine.
constexpr float kPi = 3.1415927f;

// Intermediate sums and products are carried in double; each named rounding
// is a conversion to float.
float toFloat(double v) { return static_cast<float>(v); }

float keyValue(const Track& track, int32_t key, int32_t component) {
  return track.keys[static_cast<std::size_t>(key)].values[static_cast<std::size_t>(component)];
}

float keyTime(const Track& track, int32_t key) { return track.keys[static_cast<std::size_t>(key)].time; }

// Flags are an 8-bit value compared as a signed byte.
int8_t keyFlags(const Track& track, int32_t key) {
  // Masking and then reinterpreting keeps 0 to 127 as they are and maps 128 to 255 onto -128 to
  // -1, so a stored 255 reads as -1 and equals neither 1 nor 2 below.
  return static_cast<int8_t>(static_cast<uint8_t>(track.keys[static_cast<std::size_t>(key)].flags & 0xFF));
}

// At u = 0 only a0 = y0 remains, and at u = 1 the coefficients add to y1. The ym terms cancel
// (-0.5 + 1 - 0.5), the yp terms cancel, y0 gets 1 - 2.5 + 1.5 = 0 and y1 gets 0.5 + 2 - 1.5 = 1.
float catmullRom(float ym, float y0, float y1, float yp, float u) {
  auto coefficient = [](double v) {
    const float c = toFloat(v);
    // A NaN coefficient becomes 0, so that power of u drops out of the sum.
    return std::isnan(c) ? 0.0f : c;
  };
  const double dm = ym, d0 = y0, d1 = y1, dp = yp;
  const float a0 = coefficient(d0);
  const float a1 = coefficient(0.5 * d1 - 0.5 * dm);
  const float a2 = coefficient(dm - 2.5 * d0 + 2.0 * d1 - 0.5 * dp);
  const float a3 = coefficient(0.5 * dp + 1.5 * d0 - 0.5 * dm - 1.5 * d1);
  const double du = u;
  const double u2 = du * du;
  const double u3 = u2 * du;
  return toFloat(a3 * u3 + a2 * u2 + a1 * du + a0);
}

// A u outside [0, 1] extrapolates along the same line; locateSegment produces such u before the
// first key and after the last.
double line(double u, float a, float b) { return (1.0 - u) * a + u * b; }

// At u = 0, w = 0 and ub = 1, giving 0.5 * (y0 + y0) = y0. At u = 1, w is 1 up to rounding and ua
// = 0, giving y1. Between the keys it averages the segment's line with a cosine-weighted mix of
// the neighbouring lines extended to x.
float cosineBlend(const TrackSegment& s, float x, float ym, float y0, float y1, float yp) {
  const float piU = toFloat(static_cast<double>(kPi) * s.u);
  const float w = toFloat((1.0 - std::cos(static_cast<double>(piU))) / 2.0);
  const double segment = line(s.u, y0, y1);
  // The denominators are nonzero because neighbour times are either strictly increasing key times
  // or one unit beyond an end.
  const float ub = toFloat((static_cast<double>(x) - s.tm) / (static_cast<double>(s.t0) - s.tm));
  const double before = line(ub, ym, y0);
  const float ua = toFloat((static_cast<double>(x) - s.t1) / (static_cast<double>(s.tp) - s.t1));
  const double after = line(ua, y1, yp);
  const float oneMinusW = toFloat(1.0 - w);
  return toFloat(0.5 * (w * after + segment + oneMinusW * before));
}

// Cubic Hermite written as the segment's line plus a correction for each end
// whose tangent flag is on; an end with its flag off keeps the line's slope.
float flaggedHermite(const Track& track, const TrackSegment& s, float ym, float y0, float y1, float yp) {
  const double d = static_cast<double>(s.t1) - s.t0;
  const float slopeBefore = toFloat((static_cast<double>(y0) - ym) / (static_cast<double>(s.t0) - s.tm));
  const float slopeSegment = toFloat((static_cast<double>(y1) - y0) / d);
  const float slopeAfter = toFloat((static_cast<double>(yp) - y1) / (static_cast<double>(s.tp) - s.t1));

  const int8_t startFlags = keyFlags(track, s.i0);
  const int8_t endFlags = keyFlags(track, s.i1);
  const double meanStart = (static_cast<double>(slopeBefore) + slopeSegment) / 2.0;
  // m0 is used only when bit 1 of startFlags is set. Then flag 2 takes the previous segment's
  // slope, and any other such value (3, -1, ...) takes the mean slope around key i0.
  const double m0 = startFlags == 1 ? slopeSegment : startFlags == 2 ? slopeBefore : meanStart;
  const double meanEnd = (static_cast<double>(slopeSegment) + slopeAfter) / 2.0;
  // m1 is used only when bit 0 of endFlags is set. Then flag 1 takes the next segment's slope, and
  // other odd values take the mean slope around key i1.
  const double m1 = endFlags == 1 ? slopeAfter : endFlags == 2 ? slopeSegment : meanEnd;

  const double u = s.u;
  const double u2 = u * u;
  const double u3 = u2 * u;
  double result = line(u, y0, y1);
  // Hermite with both tangents equal to slopeSegment is exactly the line, so each enabled end adds
  // only its basis (u^3 - 2u^2 + u, or u^3 - u^2) times its tangent's excess over that slope and
  // d. Both bases are 0 at u = 0 and u = 1, so the keys are still hit.
  if ((startFlags & 2) != 0) result += (u3 - 2.0 * u2 + u) * (m0 - slopeSegment) * d;
  if ((endFlags & 1) != 0) result += (u3 - u2) * (m1 - slopeSegment) * d;
  return toFloat(result);
}

// Float to int32 with ties to even; NaN and out-of-range values give INT32_MIN
// as the x86 conversion instruction does, instead of undefined behaviour.
int32_t toInt32(float v) {
  // The negated test also catches NaN, for which every comparison is false; 2147483648.0f is
  // exactly 2^31, the first value past INT32_MAX.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(v));
}

}  // namespace

TrackSegment locateSegment(const Track& track, float x, int32_t kind) {
  const int32_t last = static_cast<int32_t>(track.keys.size()) - 1;
  TrackSegment s;

  s.i1 = last;
  // i1 becomes the first key strictly after x, or the last key if there is none. For example, keys
  // at 0, 1 and 2 with x = 1 give i1 = 2, because a key exactly at x counts as before it.
  for (int32_t k = 0; k <= last; ++k) {
    if (keyTime(track, k) > x) {
      s.i1 = k;
      break;
    }
  }
  s.t1 = keyTime(track, s.i1);
  int32_t real = 1;

  // Each neighbour either exists and raises real, the count of keys found, or is clamped to the
  // end index at a time one unit further out. This keeps every index valid and every time
  // difference nonzero.
  s.i0 = s.i1 - 1;
  if (s.i0 >= 0) {
    s.t0 = keyTime(track, s.i0);
    ++real;
  } else {
    s.i0 = 0;
    s.t0 = s.t1 - 1.0f;
  }
  s.im = s.i0 - 1;
  if (s.im >= 0) {
    s.tm = keyTime(track, s.im);
    ++real;
  } else {
    s.im = 0;
    s.tm = s.t0 - 1.0f;
  }
  s.ip = s.i1 + 1;
  if (s.ip <= last) {
    s.tp = keyTime(track, s.ip);
    ++real;
  } else {
    s.ip = last;
    s.tp = s.t1 + 1.0f;
  }

  // A single key gives step, and since i0 and i1 then both point at it, its values hold
  // everywhere.
  if (real == 1) {
    s.kind = kStep;
  } else if (real >= 3) {
    s.kind = kind;
  } else if (kind < kLinear) {
    s.kind = kind;
  } else {
    // Two real keys: always a straight line, moved onto keys 0 and 1 when the
    // time lies before the first key.
    s.kind = kLinear;
    // i1 differs from ip only when x lies before the first key, with ip = 1. For example, x = -0.5
    // over keys at 0 and 1 shifts to i0 = 0, i1 = 1, giving u = -0.5. With exactly two keys and x
    // past the second, the pair is already 0 and 1 and u exceeds 1.
    if (s.i1 != s.ip) {
      s.i0 = s.i1;
      s.t0 = s.t1;
      s.i1 = s.ip;
      s.t1 = s.tp;
    }
  }

  // For example, t0 = 2, t1 = 4 and x = 3 give u = 0.5.
  s.u = toFloat((static_cast<double>(x) - s.t0) / (static_cast<double>(s.t1) - s.t0));
  return s;
}

float evaluateSegment(const Track& track, const TrackSegment& s, float x, int32_t component) {
  // All four keys are read for every kind; locateSegment keeps im, i0, i1 and ip inside the track.
  const float ym = keyValue(track, s.im, component);
  const float y0 = keyValue(track, s.i0, component);
  const float y1 = keyValue(track, s.i1, component);
  const float yp = keyValue(track, s.ip, component);
  switch (s.kind) {
    case kStep:
      return x < s.t1 ? y0 : y1;
    case kLinear:
      return toFloat(line(s.u, y0, y1));
    case kCatmullRom:
      return catmullRom(ym, y0, y1, yp, s.u);
    case kCosine:
      return cosineBlend(s, x, ym, y0, y1, yp);
    case kHermite:
      return flaggedHermite(track, s, ym, y0, y1, yp);
    // An unrecognised kind yields 0 for every component.
    default:
      return 0.0f;
  }
}

std::vector<float> evaluateTrack(const Track& track, float x, int32_t kind, const ParameterStore& store) {
  const ParameterInfo& info = store.parameterInfo(track.parameter);
  // track.parameter must index a parameter in store; the callback fills each component's slot in
  // place.
  std::vector<float> result(static_cast<std::size_t>(info.componentCount));
  evaluateComponents(track, x, kind, info,
                     [&](int32_t c, float value) { result[static_cast<std::size_t>(c)] = value; });
  return result;
}

float latticeHash(float x, float y) {
  // Wrapping 32-bit arithmetic, done unsigned to keep it defined.
  const uint32_t ix = static_cast<uint32_t>(toInt32(x));
  const uint32_t iy = static_cast<uint32_t>(toInt32(y));
  uint32_t n = ix + 57u * iy;
  n ^= n << 13;
  // Masking with 0x7FFFFFFF clears the top bit, so m lies in [0, 2^31 - 1].
  const uint32_t m = (n * (n * n * 60493u + 19990303u) - 771171059u) & 0x7FFFFFFFu;
  // 0x1p-30 is 2^-30, so the float-rounded m scaled by it lies in [0, 2] and the result in [-1,
  // 1]; m = 0 gives exactly 1.
  return toFloat(1.0 - static_cast<double>(static_cast<float>(m)) * 0x1p-30);
}

float cosineMix(float a, float b, float f) {
  const float piF = toFloat(static_cast<double>(kPi) * f);
  const float w = toFloat((1.0 - std::cos(static_cast<double>(piF))) / 2.0);
  return toFloat((1.0 - w) * a + static_cast<double>(w) * b);
}

float valueNoise(float x, float y) {
  // floor picks the cell's lower corner, so fx and fy lie in [0, 1); for example, x = -1.25 gives
  // ix = -2 and fx = 0.75.
  const float ix = std::floor(x);
  const float iy = std::floor(y);
  const float fx = x - ix;
  const float fy = y - iy;
  // cosineMix weights lie in [0, 1] and sum to 1, so each blend stays between its inputs and the
  // result stays within the range of the four corner hashes.
  const float r0 = cosineMix(latticeHash(ix, iy), latticeHash(ix + 1.0f, iy), fx);
  const float r1 = cosineMix(latticeHash(ix, iy + 1.0f), latticeHash(ix + 1.0f, iy + 1.0f), fx);
  return cosineMix(r0, r1, fy);
}

float shakeNoise(float x) {
  // The octaves sample at 2.07, 1 and 4.09 times x in separate lattice rows. With each within [-1,
  // 1], the sum stays within about 0.51 + 1 + 0.2503 = 1.76 in magnitude.
  const double coarse = valueNoise(2.07f * x, 0.0f);
  const double base = valueNoise(x, 1234.0f);
  const double fine = valueNoise(4.09f * x, -123.0f);
  return toFloat(0.51f * coarse + base + 0.2503f * fine);
}

}  // namespace timeline
