#pragma library distance-functions noise-colour
// Evaluates the distance-function and noise and colour libraries at the
// points of the input textures.
layout(binding = 0) uniform sampler2D floatInput;
layout(binding = 1) uniform isampler2D intInput;
layout(location = 1) uniform int mode;
layout(location = 2) uniform vec4 extra;
layout(location = 0) out vec4 result;

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 v = texelFetch(floatInput, at, 0);
  ivec4 n = texelFetch(intInput, at, 0);
  result = vec4(0.0);
  if (mode == 0) {
    int h = intHash(n.x);
    result = vec4(float(h & 0xffff), float(h >> 16), 0.0, 0.0);
  } else if (mode == 1) {
    result = vec4(cellHash3(v.xyz), cellHash(v.xyz));
  } else if (mode == 2) {
    result = vec4(valueNoise3D(v.xyz), noiseFbm3(v.xyz), sin(cos(v.w) * v.w), 0.0);
  } else if (mode == 3) {
    result = vec4(heatRamp(v.x), 0.0);
  } else if (mode == 4) {
    result = vec4(heatRampBright(v.x), 0.0);
  } else if (mode == 5) {
    result = vec4(rgbToHsv(v.xyz), 0.0);
  } else if (mode == 6) {
    result = vec4(jitterPoint(uint(n.x), uint(n.y)), 0.0, 0.0);
  } else if (mode == 7) {
    vec2 p = v.xy;
    float c = repeatPolar(p, v.z);
    result = vec4(p, c, 0.0);
  } else if (mode == 8) {
    float p = v.x;
    float c = repeatAxisLimited(p, v.y, v.z, v.w);
    result = vec4(p, c, 0.0, 0.0);
  } else if (mode == 9) {
    result = vec4(unionColumns(v.x, v.y, v.z, v.w), 0.0, 0.0, 0.0);
  } else if (mode == 10) {
    result = vec4(sdCone(v.xyz, extra.x, extra.y), 0.0, 0.0, 0.0);
  } else if (mode == 11) {
    result = vec4(valueNoiseVec3(v.xyz), 0.0);
  } else if (mode == 12) {
    result = vec4(sdBox(v.xyz, extra.xyz), sdBox2D(v.xy, extra.xy), sdTorus(v.xyz, extra.x, extra.y),
                  sdCappedCylinder(v.xyz, extra.x, extra.y));
  } else if (mode == 13) {
    result = vec4(linearStep(extra.x, extra.y, v.x), square(v.y), dot2(v.xyz), signNonZero(v.w));
  } else if (mode == 14) {
    vec2 p = v.xy;
    vec2 c = repeatCell2(p, extra.xy);
    result = vec4(p, c);
  } else if (mode == 15) {
    result = vec4(luminance(v.xyz), maxComponent(v), saturate(v.w), 0.0);
  }
}
