// Distance functions of the ray-marched world: the closest-object
// bookkeeping and the objects both worlds are built from. Each program's
// text places the objects with its own uniforms.
#pragma library distance-functions noise-colour march-materials

// The caption layers; alpha holds a signed distance to the letters in units
// of the layer's half-width. Name 0 until captions are built.
layout(binding = 30) uniform sampler2DArray captionLayers;

// One evaluation of the world: the closest distance so far and, when
// recording, the closest object's material input.
float worldClosest;
bool worldRecording;
MaterialInput worldRecorded;

void beginWorld(bool recording) {
  worldClosest = 10000000.0;
  worldRecording = recording;
  worldRecorded = defaultMaterialInput();
}

// The program's world: offers each of its objects at the world point.
void evaluateWorld(vec3 worldPoint);

// Every evaluation of the world inlines all of its objects, so callers keep
// the number of call sites small.
float worldDistance(vec3 p) {
  beginWorld(false);
  evaluateWorld(p);
  return worldClosest;
}

// The distance and the closest object's material input.
float worldRecord(vec3 p, out MaterialInput m) {
  beginWorld(true);
  evaluateWorld(p);
  m = worldRecorded;
  return worldClosest;
}

// An object takes the place of the closest one only when strictly closer.
void offer(float d, MaterialInput m) {
  if (d < worldClosest) {
    worldClosest = d;
    if (worldRecording) worldRecorded = m;
  }
}

// Objects that cost more than a box are first checked against a cheap bound
// that never exceeds their distance: while the bound is no nearer than the
// closest object so far, the object could not take its place, so it is
// skipped and every distance and record stays exactly as without the bound.
bool beyondClosest(float bound) { return bound >= worldClosest; }

// Two facing walls, each a box around |p| - offset, and a third one across
// them.
void offerWalls(vec3 p, vec3 offset, float turn, vec3 halfSize, int id, vec4 params) {
  vec3 a = abs(p) - offset;
  rotateBy(a.xy, turn);
  offer(sdBox(a, halfSize), materialInput(id, vec3(1.0), 0.6 * a, 0.6, params));
  a = p.zyx - offset;
  a.x += 10.0;
  rotateBy(a.xy, -turn);
  offer(sdBox(a, halfSize), materialInput(id, vec3(1.0), 0.6 * a, 0.6, params));
}

// A hollow truncated cone with a rim of columns at its base and a ring at its
// top: a lamp shade.
void offerShade(vec3 p, vec3 position, float height, float radius, float coneHeight, float thickness, vec2 turns,
                int id, vec3 colour) {
  vec3 a = p - position - height / 2.0;
  // Around the turning point: a ball holding the whole cone (its part above
  // the cut too, which the distance still measures) and the rims. The
  // columns between cone and base rim lie within 5 thicknesses of both and
  // pull the distance at most a few thicknesses below either: the margin of
  // 10 covers them.
  float margin = 10.0 * abs(thickness);
  float reach = max(length(vec2(abs(radius) + margin, abs(height) / 2.0 + margin)), abs(coneHeight - height / 2.0) + margin);
  if (beyondClosest(length(a) - reach)) return;
  rotateBy(a.zy, turns.x);
  rotateBy(a.xy, turns.y);
  a.y = height / 2.0 - a.y;
  // The cut cylinder around the axis that holds the same.
  if (beyondClosest(max(max(length(a.xz) - abs(radius) - margin, -a.y - margin), a.y - height))) return;
  float s = sdCone(a, radius, coneHeight);
  float inner = sdCone(a + vec3(0.0, 0.1, 0.0), radius - thickness, coneHeight);
  inner = max(inner, a.y - height + 0.05);
  s = max(s, -inner);
  float r1 = sdTorus(a, 2.0 * thickness, radius);
  s = unionColumns(s, r1, 5.0 * thickness, 3.0);
  float r2 = sdTorus(a - vec3(0.0, height, 0.0), 2.0 * thickness, (1.0 - height / coneHeight) * radius);
  s = min(s, r2);
  s = max(s, a.y - height);
  offer(s, materialInput(id, colour, a, 1.0, vec4(1.0, 0.0, 0.0, 0.0)));
}

// Caption alpha at uv with the cubic B-spline filter in four bilinear
// fetches (Sigg and Hadwiger, "Fast Third-Order Texture Filtering", 2005).
float captionDistance(vec2 uv, float layer) {
  const float size = 1280.0;
  vec2 j = uv * size;
  vec2 f = fract(j);
  j -= f;
  vec2 f2 = f * f;
  vec2 f3 = f2 * f;
  vec2 w0 = (1.0 - f) * (1.0 - f) * (1.0 - f) / 6.0;
  vec2 w1 = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
  vec2 w3 = f3 / 6.0;
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  vec2 low = (j - 0.5 + w1 / g0) / size;
  vec2 high = (j + 1.5 + w3 / g1) / size;
  vec2 toLow = g0 / (g0 + g1);
  float a00 = textureLod(captionLayers, vec3(low.x, low.y, layer), 0.0).a;
  float a10 = textureLod(captionLayers, vec3(high.x, low.y, layer), 0.0).a;
  float a01 = textureLod(captionLayers, vec3(low.x, high.y, layer), 0.0).a;
  float a11 = textureLod(captionLayers, vec3(high.x, high.y, layer), 0.0).a;
  return mix(mix(a11, a01, toLow.x), mix(a10, a00, toLow.x), toLow.y);
}

// Letters of a caption layer extruded through the box of half-size h.
float lettering(vec3 a, vec3 h, float layer) {
  float b = sdBox(a, h);
  if (b > length(h)) return b;
  vec2 uv = a.xy / h.xy * 0.5 + 0.5;
  float f = h.x * captionDistance(uv, layer);
  float z = max(abs(a.z) - abs(h.z), 0.0);
  return max(b, sqrt(square(max(f, 0.0)) + z * z));
}

void offerLettering(vec3 p, vec3 position, vec3 halfSize, float turn, float layer, int id, vec3 colour) {
  if (length(halfSize) == 0.0) return;
  vec3 a = p - position;
  // The letters lie inside their box, and the box inside its ball.
  if (beyondClosest(length(a) - length(halfSize))) return;
  rotateBy(a.yz, turn);
  if (beyondClosest(sdBox(a, halfSize))) return;
  offer(lettering(a, halfSize, layer), materialInput(id, colour, a, 1.0, vec4(1.0, 0.0, 0.0, 0.0)));
}

void offerArrow(vec3 p, vec3 position, vec2 turns, int id, vec3 colour) {
  vec3 a = p - position;
  // Shaft and head reach at most 1.72 from the turning point.
  if (beyondClosest(length(a) - 1.75)) return;
  rotateBy(a.xy, turns.x);
  rotateBy(a.xz, turns.y);
  a.x += 0.5;
  float shaft = sdBox(a + vec3(0.6, 0.0, 0.0), vec3(0.6, 0.2, 0.1));
  vec3 e = a - vec3(0.1, 0.0, 0.0);
  rotateQuarterPi(e.xy);
  float head = max(sdBox(e, vec3(0.3, 0.3, 0.1)), -a.x);
  offer(min(shaft, head), materialInput(id, colour, a, 1.0, vec4(1.0, 0.0, 0.0, 0.0)));
}

void offerBlock(vec3 p, vec3 centre, vec2 turns, vec3 halfSize, int id) {
  vec3 a = p - centre;
  rotateBy(a.xy, turns.x);
  rotateBy(a.xz, turns.y);
  offer(sdBox(a, halfSize), materialInput(id, vec3(1.0), 0.5 * a, 0.5, vec4(1.0, 0.0, 0.0, 0.0)));
}

// Boxes on rings around the x axis, jittered by the built-in noise3 (which
// Mesa and most drivers implement as 0), lit by three band levels.
void offerBoxRing(vec3 p, float count, vec3 offset, vec3 halfSize, vec3 levelIndices, vec3 colourA, vec3 colourB,
                  vec3 colourC) {
  vec3 a = p;
  float c = repeatPolar(a.yz, count);
  float x = repeatAxis(a.x, 2.0);
  float k = 1.5 + 1.5 * sin(1237.0 * c + 47929.0 * x);
  a += 0.5 * halfSize * noise3(vec3(c, x, k));
  a -= offset + vec3(0.0, 0.3 * k, 0.0);
  float d = sdBox(a, halfSize);
  int i = min(int(k), 2);
  vec3 colour = i == 0 ? colourA : i == 1 ? colourB : colourC;
  int band = clamp(int(levelIndices[i]), 0, 12);
  colour = max(colour * bandLevel[band] * 0.3 * (2.5 - abs(a / halfSize)), 0.0);
  offer(d, materialInput(7, colour, a, 1.0, vec4(1.0, 0.0, 0.0, 1.0)));
}

// Hollow rings around the x axis, repeated along it.
void offerRings(vec3 p, float period, float radius, float thickness, vec3 colour) {
  vec3 a = p;
  float c = repeatAxis(a.x, period);
  float d = max(sdCappedCylinder(a.yxz, radius, thickness), -sdCappedCylinder(a.yxz, radius - thickness, thickness + 1.0));
  vec3 tint = max(colour * bandLevel[6] * saturate(mod(float(bandIndex[6]) + c, 4.0) - 2.0), 0.0);
  offer(d, materialInput(7, tint, a, 1.0, vec4(1.0, 0.0, 0.0, 0.0)));
}
