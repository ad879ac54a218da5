// Distance-function library: signed distance primitives and domain
// repetition for the ray-marched world, after Inigo Quilez's distance
// functions and the hg_sdf operator set.
#define PI 3.141592653589
#define saturate(x) clamp(x, 0.0, 1.0)
layout(location = 999) uniform vec4 libraryControls;

float signNonZero(float x) { return x < 0.0 ? -1.0 : 1.0; }
vec2 signNonZero(vec2 v) { return vec2(signNonZero(v.x), signNonZero(v.y)); }
vec3 signNonZero(vec3 v) { return vec3(signNonZero(v.x), signNonZero(v.y), signNonZero(v.z)); }
#pragma library square
float dot2(vec2 v) { return dot(v, v); }
float dot2(vec3 v) { return dot(v, v); }
float maxComponent(vec2 v) { return max(v.x, v.y); }
#pragma library max-component
float maxComponent(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }

float sdBox(vec3 p, vec3 b) {
  vec3 k = abs(p) - b;
  return length(max(k, vec3(0.0))) + maxComponent(min(k, vec3(0.0)));
}

float sdBox2D(vec2 p, vec2 b) {
  vec2 k = abs(p) - b;
  return length(max(k, vec2(0.0))) + maxComponent(min(k, vec2(0.0)));
}

float sdCappedCylinder(vec3 p, float r, float h) { return max(length(p.xz) - r, abs(p.y) - h); }

// Tube radius r around a ring of radius R in the xz plane.
float sdTorus(vec3 p, float r, float R) { return length(vec2(length(p.xz) - R, p.y)) - r; }

// Upright cone: base disc of `radius` on y = 0, apex at y = `height`.
float sdCone(vec3 p, float radius, float height) {
  vec2 q = vec2(length(p.xz), p.y);
  vec2 tip = q - vec2(0.0, height);
  vec2 dir = normalize(vec2(height, radius));
  float d = max(dot(tip, dir), -q.y);
  float s = dot(tip, vec2(dir.y, -dir.x));
  if (q.y > height && s < 0.0) d = max(d, length(tip));
  if (q.x > radius && s > length(vec2(height, radius))) d = max(d, length(q - vec2(radius, 0.0)));
  return d;
}

#pragma library repeat-axis

// Cells beyond [start, stop] repeat the outermost cell.
float repeatAxisLimited(inout float p, float size, float start, float stop) {
  float half_ = size * 0.5;
  float c = floor((p + half_) / size);
  p = mod(p + half_, size) - half_;
  if (c > stop) {
    p += size * (c - stop);
    c = stop;
  }
  if (c < start) {
    p += size * (c - start);
    c = start;
  }
  return c;
}

float repeatPolar(inout vec2 p, float n) {
  float sector = 2.0 * PI / n;
  float a = atan(p.y, p.x) + sector / 2.0;
  float r = length(p);
  float c = floor(a / sector);
  a = mod(a, sector) - sector / 2.0;
  p = vec2(cos(a), sin(a)) * r;
  if (abs(c) >= n / 2.0) c = abs(c);
  return c;
}

vec2 repeatCell2(inout vec2 p, vec2 size) {
  vec2 c = floor((p + size / 2.0) / size);
  p = mod(p + size / 2.0, size) - size / 2.0;
  return c;
}

vec3 repeatCell3(inout vec3 p, vec3 size) {
  vec3 c = floor((p + size / 2.0) / size);
  p = mod(p + size / 2.0, size) - size / 2.0;
  return c;
}

void rotate45(inout vec2 p) { p = (p + vec2(p.y, -p.x)) * sqrt(0.5); }

// Union of two distances whose seam is filled with n round columns.
float unionColumns(float a, float b, float r, float n) {
  if (!(a < r && b < r)) return min(a, b);
  vec2 p = vec2(a, b);
  float s = r * sqrt(2.0) / ((n - 1.0) * 2.0 + sqrt(2.0));
  rotate45(p);
  p.x -= sqrt(2.0) / 2.0 * r;
  p.x += s * sqrt(2.0);
  if (mod(n, 2.0) == 1.0) p.y += s;
  repeatAxis(p.y, s * 2.0);
  float l = length(p) - s;
  l = min(l, p.x);
  l = min(l, a);
  return min(l, b);
}
