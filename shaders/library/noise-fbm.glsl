#pragma library shared-macros value-noise

// Three octaves of value noise, the frame rotated between octaves.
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
  return r * 1.142857;
}
