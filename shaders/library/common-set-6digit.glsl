// Common function set as carried after the compact header, constants written
// with six significant digits.
#pragma library compact-header saturate max-component luminance value-noise repeat-axis

// Black to white through red and yellow, with a sine bump in blue.
vec3 heatRamp(float x) {
  float t = saturate(x);
  float t3 = t * t * t;
  float t12 = t3 * t3 * t3 * t3;
  return saturate(vec3(sqrt(t), t3, max(sin(5.49763 * t), t12)));
}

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
  return r * 1.14286;
}

float cellHash(vec3 p) { return float(intHash(cellNumber(p))) / 1.07374e+09 - 0.5; }

vec3 cellHash3(vec3 p) {
  float h = float(intHash(cellNumber(p)));
  return vec3(h / 1073741824.0 - 0.5, mod(h / 1.07374e+06, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}
