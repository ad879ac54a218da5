// Parametric filmic tone curve after John Hable's operator ("Filmic
// Tonemapping Operators", 2010): shoulder strength A, linear strength B,
// linear angle C, toe strength D, toe numerator E, toe denominator F.

vec3 filmicCurve(vec3 v, vec3 abc, vec3 def) {
  float A = abc.x, B = abc.y, C = abc.z;
  float D = def.x, E = def.y, F = def.z;
  return (v * (A * v + C * B) + D * E) / (v * (A * v + B) + D * F) - E / F;
}

// x raised to `exponent` per channel, through the curve, normalised so that
// the white point maps to 1.
vec3 filmicToneMap(vec3 x, float exponent, vec3 abc, vec3 def, float whitePoint) {
  return filmicCurve(pow(x, vec3(exponent)), abc, def) / filmicCurve(vec3(whitePoint), abc, def);
}
