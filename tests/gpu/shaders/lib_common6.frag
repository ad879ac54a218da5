#pragma library compact-header common-set-6digit
// Evaluates the six-digit copy of the common function set at the points of the input textures.
layout(binding = 0) uniform sampler2D floatInput;
layout(binding = 1) uniform isampler2D intInput;
layout(location = 1) uniform int mode;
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
    result = vec4(valueNoise3D(v.xyz), noiseFbm3(v.xyz), 0.0, 0.0);
  } else if (mode == 3) {
    result = vec4(heatRamp(v.x), 0.0);
  } else if (mode == 4) {
    float p = v.x;
    float c = repeatAxis(p, v.y);
    result = vec4(p, c, 0.0, 0.0);
  } else if (mode == 5) {
    result = vec4(luminance(v.xyz), maxComponent(v.xyz), saturate(v.w), 0.0);
  }
}
