#pragma library common-set
// Particle sprite shading: the swept hexagon with a soft edge, hidden where
// the scene surface at the sprite's centre is nearer than the particle (except
// inside the debug rectangle when it is enabled), added over black.
layout(binding = 3) uniform sampler2D sceneColour;  // alpha: distance along the view ray
layout(location = 800) uniform vec3 tint = vec3(1.0);
layout(location = 801) uniform float brightness = 1.0;
layout(location = 902) uniform float debugRectEnabled = 0.0;
layout(location = 995) uniform vec2 debugRectMax = vec2(300.0);  // window pixels
layout(location = 996) uniform vec2 debugRectMin = vec2(200.0);
layout(location = 1000) uniform vec2 inverseResolution = vec2(1.0 / 1280.0, 1.0 / 720.0);
// Handed by the particle pass (gpu/ParticlePass.cpp); the sprites read
// neither.
layout(location = 0) uniform float time;
layout(location = 201) uniform float elapsed;
layout(location = 0) flat in vec2 spriteCentre;
layout(location = 1) flat in vec2 spriteMotion;
layout(location = 2) flat in vec4 spriteExtents;
layout(location = 3) flat in vec2 motionNormal;
layout(location = 4) flat in vec3 spriteColour;
layout(location = 5) flat in float spriteDistance;
layout(location = 6) flat in float spriteIntensity;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 unusedOutput;  // kept at its clear value

const float COS_30 = 0.8660254;

void main() {
  vec2 q = gl_FragCoord.xy - (spriteCentre - 0.5 * spriteMotion);
  vec4 offsets = abs(vec4(q.x, dot(q, vec2(0.5, COS_30)), dot(q, vec2(-0.5, COS_30)), dot(q, motionNormal)));
  vec4 inside = spriteExtents - offsets;
  float edge = min(min(inside.x, inside.y), min(inside.z, inside.w));
  if (edge < 0.0) discard;
  float shade = smoothstep(0.0, 1.0 + 0.25 * spriteExtents.x, edge);

  bool unoccluded = debugRectEnabled > 0.0 && all(greaterThanEqual(gl_FragCoord.xy, debugRectMin)) &&
                    all(lessThanEqual(gl_FragCoord.xy, debugRectMax));
  float sceneDistance = textureLod(sceneColour, spriteCentre * inverseResolution, 0.0).a;
  if (!unoccluded && !(spriteDistance < sceneDistance)) discard;

  vec3 c = clamp(tint * spriteColour * spriteIntensity * brightness * shade, -20000.0, 20000.0);
  colour = vec4(isBad(c) ? vec3(0.0) : c, 1.0);
  unusedOutput = vec4(0.0);
}
