// Material 5 is wet rock, which shares its noise lookups with painted metal.
#define WET_ROCK_MATERIAL5
#pragma library march-renderer
// Ray-march renderer, the show's world: two walls and a cross wall, a lamp
// shade, extruded caption letters and an arrow over wet rock, lit by a fan
// of spot lights.

layout(location = 234) uniform vec3 wallOffset = vec3(5.0, 0.0, 0.0);
layout(location = 235) uniform float wallTurn = 0.0;
layout(location = 236) uniform vec3 wallHalfSize = vec3(2.0, 5.0, 1000.0);
layout(location = 237) uniform float wallMaterial = 0.0;
layout(location = 250) uniform vec4 wallParams = vec4(1.0, 0.0, 0.0, 0.0);
layout(location = 238) uniform float shadeHeight = 0.3;
layout(location = 239) uniform float shadeBaseRadius = 0.3;
layout(location = 240) uniform float shadeConeHeight = 3.0;
layout(location = 241) uniform float shadeThickness = 0.001;
layout(location = 242) uniform float shadeMaterial = 1.0;
layout(location = 243) uniform vec3 shadeColour = vec3(0.3);
layout(location = 244) uniform vec3 shadePosition = vec3(0.0);
layout(location = 251) uniform vec2 shadeTurns = vec2(0.0);
layout(location = 245) uniform vec3 letteringPosition = vec3(0.0);
layout(location = 246) uniform vec3 letteringHalfSize = vec3(10.0);
layout(location = 247) uniform float letteringTurn = 0.0;
layout(location = 248) uniform float letteringMaterial = 1.0;
layout(location = 249) uniform vec3 letteringColour = vec3(0.3);
layout(location = 514) uniform float letteringLayer = 0.0;
layout(location = 253) uniform vec3 arrowPosition = vec3(0.0);
layout(location = 254) uniform vec2 arrowTurns = vec2(0.0);
layout(location = 255) uniform float arrowMaterial = 1.0;
layout(location = 256) uniform vec3 arrowColour = vec3(0.3);
layout(location = 230) uniform vec3 groundColour = vec3(0.1);
layout(location = 231) uniform float groundMetallic = 0.0;
layout(location = 232) uniform float groundRoughness = 0.6;
layout(location = 233) uniform float groundBump = 0.1;

void evaluateWorld(vec3 worldPoint) {
  vec3 p = worldPoint + vec3(0.0, 1.0, 0.0);
  offerWalls(p, wallOffset, wallTurn, wallHalfSize, int(wallMaterial), wallParams);
  offerShade(p, shadePosition, shadeHeight, shadeBaseRadius, shadeConeHeight, shadeThickness, shadeTurns,
             int(shadeMaterial), shadeColour);
  offerLettering(p, letteringPosition, letteringHalfSize, letteringTurn, letteringLayer, int(letteringMaterial),
                 letteringColour);
  offerArrow(p, arrowPosition, arrowTurns, int(arrowMaterial), arrowColour);
}

MaterialInput groundInput(vec3 p) {
  return materialInput(5, groundColour, 0.4 * p, 0.4, vec4(groundMetallic, groundRoughness, groundBump, 0.0));
}

Material worldMaterial5(MaterialInput m, HitInfo hit) { return wetRock(m, hit); }
vec3 panelEmissionColour() { return vec3(0.0, 0.0, 1.0); }

vec3 lightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
              float coatF0, out vec3 coatLight) {
  return fanLightRig(p, n, nc, v, D, S, roughness, F0, coat, coatS, coatF0, coatLight);
}
vec4 lightRigTexel(ivec2 texel) { return fanRigTexel(texel); }

void main() { marchPass(); }
