// saturate as functions, for texts without the distance-function library's
// saturate macro.
float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
