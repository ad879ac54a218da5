#pragma library value-noise parameter-accessor
// Fills the picture with noise at the scale of element 0 of the parameter
// block, which also picks the slice of the noise.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

// Three octaves of value noise at doubling frequencies, without the frame
// rotation of noiseFbm3.
float layeredNoise(vec3 p) {
  float r = 0.0;
  float weight = 0.5;
  for (int k = 0; k < 3; ++k) {
    r += valueNoise3D(p) * weight;
    p *= 2.0;
    weight *= 0.5;
  }
  return r / 0.875;
}

void main() {
  float scale = paramAt(0);
  float v = layeredNoise(vec3(texCoord * scale, scale));
  result = vec4(vec3(0.5 + 0.5 * v), 1.0);
}
