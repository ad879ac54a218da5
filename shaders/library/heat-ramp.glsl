// Black to white through red and yellow, with a sine bump in blue. Needs
// saturate, as the functions or as the macro.
vec3 heatRamp(float x) {
  float t = saturate(x);
  float t3 = t * t * t;
  float t12 = t3 * t3 * t3 * t3;
  return saturate(vec3(sqrt(t), t3, max(sin(3.1415 * 1.75 * t), t12)));
}
