// The heat ramp made brighter towards its top. Needs heatRamp, from either
// copy of it, and saturate.
vec3 heatRampBright(float x) {
  float t = saturate(x);
  return heatRamp(sqrt(t)) * (0.5 + 2.0 * t);
}
