#pragma library march-renderer
// Ray-march renderer, the first world: a block inside rings of glowing boxes
// and hoops along the x axis over a striped floor, lit by a ring of sphere
// lights.

layout(location = 220) uniform vec3 blockHalfSize = vec3(1.0);
layout(location = 221) uniform float blockMaterial = 0.0;
layout(location = 222) uniform vec3 blockCentre = vec3(0.0, 2.0, 0.0);
layout(location = 242) uniform float blockTurnXY = 0.0;
layout(location = 243) uniform float blockTurnXZ = 0.0;
layout(location = 223) uniform float boxRingCount = 10.0;
layout(location = 224) uniform vec3 boxRingOffset = vec3(0.0, 2.0, 0.0);
layout(location = 225) uniform vec3 boxRingHalfSize = vec3(0.3, 0.2, 0.2);
layout(location = 226) uniform vec3 boxRingLevelIndices = vec3(2.0, 3.0, 4.0);
layout(location = 227) uniform vec3 boxRingColourA = vec3(10.0, 0.0, 0.0);
layout(location = 228) uniform vec3 boxRingColourB = vec3(0.0, 10.0, 0.0);
layout(location = 229) uniform vec3 boxRingColourC = vec3(0.0, 0.0, 10.0);
layout(location = 234) uniform float ringPeriod = 5.0;
layout(location = 235) uniform float ringRadius = 4.0;
layout(location = 236) uniform float ringThickness = 0.3;
layout(location = 237) uniform vec3 ringColour = vec3(0.1, 1.1, 1.1);
layout(location = 238) uniform float stripePeriod = 0.4;
layout(location = 239) uniform float stripeWidth = 0.4;
layout(location = 240) uniform vec3 stripeColour = vec3(1.1, 0.1, 1.1);
layout(location = 241) uniform vec3 panelEmission = vec3(0.0, 2.0, 10.0);
layout(location = 230) uniform vec3 groundColour = vec3(0.1);
layout(location = 231) uniform float groundMetallic = 0.0;
layout(location = 232) uniform float groundRoughness = 0.6;
layout(location = 233) uniform float groundBump = 0.1;

void evaluateWorld(vec3 worldPoint) {
  vec3 p = worldPoint + vec3(0.0, 1.0, 0.0);
  offerBlock(p, blockCentre, vec2(blockTurnXY, blockTurnXZ), blockHalfSize, int(blockMaterial));
  offerBoxRing(p, boxRingCount, boxRingOffset, boxRingHalfSize, boxRingLevelIndices, boxRingColourA, boxRingColourB,
               boxRingColourC);
  offerRings(p, ringPeriod, ringRadius, ringThickness, ringColour);
}

MaterialInput groundInput(vec3 p) {
  float z = p.z;
  float c = repeatAxis(z, stripePeriod);
  vec3 colour = groundColour + stripeColour * sqrt(max(0.0, stripeWidth - abs(c)));
  return materialInput(7, colour, p, 1.0, vec4(groundMetallic, groundRoughness, groundBump, 0.0));
}

Material worldMaterial5(MaterialInput m, HitInfo hit) { return ringGrain(m); }
vec3 panelEmissionColour() { return panelEmission; }

vec3 lightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
              float coatF0, out vec3 coatLight) {
  return ringLightRig(p, n, nc, v, D, S, roughness, F0, coat, coatS, coatF0, coatLight);
}
vec4 lightRigTexel(ivec2 texel) { return vec4(0.0); }

void main() { marchPass(); }
