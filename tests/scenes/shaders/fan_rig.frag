#pragma library march-shading
// The fan rig placed once per frame against the rig placed per pixel. The
// rig pass (MARCH_PASS_LIGHT_RIG) writes the rig image; otherwise each pixel lights
// the point of the input texture with normal and view from uniforms, mode 0
// and 2 from the rig image (base layer, clear coat), mode 1 and 3 from
// fanLight evaluated at the pixel for every light.
layout(binding = 0) uniform sampler2D points;
layout(location = 1) uniform int mode;
layout(location = 2) uniform vec3 surfaceNormal;
layout(location = 3) uniform vec3 coatNormal;
layout(location = 4) uniform vec3 viewDirection;
layout(location = 1023) uniform float passIndex;
layout(location = 0) out vec4 result;

vec3 lightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
              float coatF0, out vec3 coatLight) {
  return fanLightRig(p, n, nc, v, D, S, roughness, F0, coat, coatS, coatF0, coatLight);
}
vec4 lightRigTexel(ivec2 texel) { return fanRigTexel(texel); }

vec3 rigPerPixel(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float roughness, float F0) {
  int h = int(fanHalfCount);
  vec3 sum = vec3(0.0);
  for (int k = -h; k <= h; ++k) {
    FanLight light = fanLight(k);
    float u = spot(dot(normalize(p - light.centre), light.direction)) * fanIntensity * light.weight;
    if (u > 0.0) {
      sum += 0.01 * areaLight(p, n, v, D, S, roughness, F0, light.centre, vec3(1.0, 0.0, 0.0), 0.0, 0.0,
                              fanColour * 100.0, u);
    }
  }
  return sum;
}

void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  if (int(passIndex + 0.5) == MARCH_PASS_LIGHT_RIG) {
    result = lightRigTexel(texel);
    return;
  }
  vec3 p = texelFetch(points, texel, 0).xyz;
  vec3 D = vec3(0.6, 0.3, 0.1);
  vec3 S = vec3(0.8);
  vec3 coatS = vec3(0.5);
  vec3 coat;
  vec3 base = lightRig(p, surfaceNormal, coatNormal, viewDirection, D, S, 0.4, 0.2, mode >= 2, coatS, 0.1, coat);
  if (mode == 0) result = vec4(base, 0.0);
  if (mode == 1) result = vec4(rigPerPixel(p, surfaceNormal, viewDirection, D, S, 0.4, 0.2), 0.0);
  if (mode == 2) result = vec4(coat, 0.0);
  if (mode == 3) result = vec4(rigPerPixel(p, coatNormal, viewDirection, vec3(0.0), coatS, 0.08, 0.1), 0.0);
}
