#pragma library shared-macros value-noise

// Three octaves of value noise, the frame rotated between octaves. The sum
// of the weights is 7/8; a block may define the normalisation before pasting
// this one.
#ifndef NOISE_FBM_NORMALISATION
#define NOISE_FBM_NORMALISATION 1.142857
#endif
float noiseFbm3(vec3 p) {
  float r = 0.0;
  float scale = 0.06125;
  float weight = 0.5;
  for (int k = 0; k < 3; ++k) {
    r += valueNoise3D(p * scale) * weight;
    scale *= 2.0;
    weight *= 0.5;
    rotateBy(p.xy, 1.0);
    p = k == 0 ? p.xzy : p.zxy;
  }
  return r * NOISE_FBM_NORMALISATION;
}
