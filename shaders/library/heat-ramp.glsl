// Black to white through red and yellow, with a sine bump in blue. Needs
// saturate, as the functions or as the macro. A block may define the sine's
// rate before pasting this one.
#ifndef HEAT_RAMP_RATE
#define HEAT_RAMP_RATE (3.1415 * 1.75)
#endif
vec3 heatRamp(float x) {
  float t = saturate(x);
  float t3 = t * t * t;
  float t12 = t3 * t3 * t3 * t3;
  return saturate(vec3(sqrt(t), t3, max(sin(HEAT_RAMP_RATE * t), t12)));
}
