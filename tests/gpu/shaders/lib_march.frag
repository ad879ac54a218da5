#pragma library march-shading march-sky
// Evaluates the closed-form parts of the ray-march shading model and sky at
// the points of the input texture.
layout(binding = 0) uniform sampler2D floatInput;
layout(location = 1) uniform int mode;
// Area light: centre and radius, axis and length, colour and intensity.
layout(location = 2) uniform vec4 lightCentre;
layout(location = 3) uniform vec4 lightAxis;
layout(location = 4) uniform vec4 lightColour;
// Surface: normal and roughness, view direction and F0.
layout(location = 5) uniform vec4 surfaceNormal;
layout(location = 6) uniform vec4 surfaceView;
layout(location = 0) out vec4 result;

void main() {
  vec4 v = texelFetch(floatInput, ivec2(gl_FragCoord.xy), 0);
  result = vec4(0.0);
  if (mode == 0) {
    result = vec4(envBRDF(v.x, v.y), 0.0, 0.0);
  } else if (mode == 1) {
    // Diffuse in red, specular in green.
    result = vec4(areaLight(v.xyz, surfaceNormal.xyz, surfaceView.xyz, vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
                            surfaceNormal.w, surfaceView.w, lightCentre.xyz, lightAxis.xyz, lightCentre.w, lightAxis.w,
                            lightColour.rgb, lightColour.a),
                  0.0);
  } else if (mode == 2) {
    result = vec4(spot(v.x), 0.0, 0.0, 0.0);
  } else if (mode == 3) {
    result = vec4(skyRadiance(v.xyz), 0.0);
  } else if (mode == 4) {
    result = vec4(sampleEnvironment(v.xyz, v.w), 0.0);
  } else if (mode == 5) {
    FanLight light = fanLight(int(v.x));
    result = vec4(light.centre, light.weight);
  } else if (mode == 6) {
    result = vec4(fanLight(int(v.x)).direction, 0.0);
  }
}

vec3 lightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
              float coatF0, out vec3 coatLight) {
  return fanLightRig(p, n, nc, v, D, S, roughness, F0, coat, coatS, coatF0, coatLight);
}
vec4 lightRigTexel(ivec2 texel) { return fanRigTexel(texel); }
