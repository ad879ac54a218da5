#pragma library march-world
// The show's world at the points of the input texture. Mode -1: red the
// distance of the world as the march passes evaluate it, green the smallest
// distance of its objects measured each on its own (where no bound can skip
// anything), blue and alpha the material ids the two ways record. Mode k:
// object k alone in green, and in red what it leaves as the closest when the
// closest so far lies just above its own distance; a bound above the
// distance would skip it there.
layout(binding = 0) uniform sampler2D points;
layout(location = 1) uniform int mode;
layout(location = 0) out vec4 result;

layout(location = 234) uniform vec3 wallOffset;
layout(location = 235) uniform float wallTurn;
layout(location = 236) uniform vec3 wallHalfSize;
layout(location = 238) uniform float shadeHeight;
layout(location = 239) uniform float shadeBaseRadius;
layout(location = 240) uniform float shadeConeHeight;
layout(location = 241) uniform float shadeThickness;
layout(location = 244) uniform vec3 shadePosition;
layout(location = 251) uniform vec2 shadeTurns;
layout(location = 245) uniform vec3 letteringPosition;
layout(location = 246) uniform vec3 letteringHalfSize;
layout(location = 247) uniform float letteringTurn;
layout(location = 253) uniform vec3 arrowPosition;
layout(location = 254) uniform vec2 arrowTurns;

void offerObject(int k, vec3 p) {
  if (k == 0) offerWalls(p, wallOffset, wallTurn, wallHalfSize, 1, vec4(0.0));
  if (k == 1) offerShade(p, shadePosition, shadeHeight, shadeBaseRadius, shadeConeHeight, shadeThickness, shadeTurns, 2, vec3(1.0));
  if (k == 2) offerLettering(p, letteringPosition, letteringHalfSize, letteringTurn, 1.0, 3, vec3(1.0));
  if (k == 3) offerArrow(p, arrowPosition, arrowTurns, 4, vec3(1.0));
}

void evaluateWorld(vec3 p) {
  for (int k = 0; k < 4; ++k) offerObject(k, p);
}

Material worldMaterial5(MaterialInput m, HitInfo hit) { return defaultMaterial(); }
vec3 panelEmissionColour() { return vec3(0.0); }

float alone(int k, vec3 p) {
  beginWorld(false);
  offerObject(k, p);
  return worldClosest;
}

// The largest difference between two materials' values.
float materialDifference(Material a, Material b) {
  vec3 d = max(max(abs(a.colour - b.colour), abs(a.emission - b.emission)), abs(a.subsurface - b.subsurface));
  float s = max(max(abs(a.metallic - b.metallic), abs(a.roughness - b.roughness)),
                max(abs(a.clearcoat - b.clearcoat), abs(a.height - b.height)));
  return max(max(d.x, d.y), max(d.z, s));
}

void main() {
  vec3 p = texelFetch(points, ivec2(gl_FragCoord.xy), 0).xyz;
  if (mode == 10) {
    // Painted metal and wet rock from their shared lookups against each
    // alone, at a point with a normal that turns with it.
    HitInfo hit = HitInfo(p, normalize(vec3(sin(p.x), 1.0, cos(p.z))), vec3(0.0, 0.0, 1.0), 0.0, 1.0, 0.001);
    vec4 params = vec4(fract(p.y), 0.3, 1.0, 0.0);
    MaterialInput painted = materialInput(1, vec3(0.2, 0.4, 0.8), p, 0.6, params);
    MaterialInput rock = materialInput(5, vec3(1.0), p * 0.4, 0.4, params);
    result = vec4(materialDifference(paintedMetal(painted), paintedMetalOrWetRock(painted, hit)),
                  materialDifference(wetRock(rock, hit), paintedMetalOrWetRock(rock, hit)),
                  paintedMetal(painted).roughness, wetRock(rock, hit).roughness);
    return;
  }
  if (mode == 11) {
    // The plain materials and glow from their shared lookup against each alone.
    vec4 params = vec4(fract(p.y), 0.3, 1.0, 1.0 + fract(p.x));
    MaterialInput plain0 = materialInput(0, vec3(0.2, 0.4, 0.8), p, 0.6, params);
    MaterialInput glow = materialInput(3, vec3(1.0, 0.5, 0.1), p, 0.3, params);
    MaterialInput plain7 = materialInput(7, vec3(0.7), p * 0.5, 1.0, params);
    result = vec4(materialDifference(plainMaterial(plain0, max(0.0, params.w - 1.0) * plain0.colour),
                                     plainOrGlowMaterial(plain0)),
                  materialDifference(glowMaterial(glow), plainOrGlowMaterial(glow)),
                  materialDifference(plainMaterial(plain7, plain7.colour), plainOrGlowMaterial(plain7)),
                  glowMaterial(glow).emission.r + plainMaterial(plain7, plain7.colour).height);
    return;
  }
  if (mode >= 0) {
    float d = alone(mode, p);
    beginWorld(false);
    worldClosest = d + 0.0001 * max(1.0, abs(d));
    offerObject(mode, p);
    result = vec4(worldClosest, d, 0.0, 0.0);
    return;
  }
  MaterialInput recorded;
  float bounded = worldRecord(p, recorded);
  float alone = 10000000.0;
  int aloneId = -1;
  for (int k = 0; k < 4; ++k) {
    beginWorld(true);
    offerObject(k, p);
    if (worldClosest < alone) {
      alone = worldClosest;
      aloneId = worldRecorded.id;
    }
  }
  result = vec4(bounded, alone, float(recorded.id), float(aloneId));
}
