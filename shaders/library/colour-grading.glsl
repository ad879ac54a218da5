// Colour grading of display-referred colours in [0, 1].
#pragma library shared-macros

// Lift/gamma/gain: gain scales, lift raises the blacks (a fifth of its value
// at black, none at white), gamma bends the mid-tones.
vec3 liftGammaGain(vec3 c, vec3 lift, vec3 gamma, vec3 gain) {
  vec3 l0 = 0.2 * lift;
  vec3 g = gain * c;
  return pow(clamp(g + l0 * (1.0 - g), 0.0, 1.0), 1.0 / gamma);
}

// Saturation around the luma, weighted per band of shadows, mid-tones and
// highlights; the three band weights add up to 1 at every luma.
vec3 bandSaturation(vec3 c, float saturation, vec3 bandWeights) {
  float y = dot(LUMA_WEIGHTS, c);
  vec3 bands = clamp(vec3(1.0 - 2.0 * y, 1.0 - 2.0 * abs(0.5 - y), 2.0 * y - 1.0), 0.0, 1.0);
  return y + saturation * dot(bandWeights, bands) * (c - y);
}

// Split tone across the screen: along the direction `angle` (radians) the tint
// runs from tintA to tintB and bends the colour by pow(c, 1 / tint); the sign
// of `amount` reverses the direction, its magnitude blends the effect in.
vec3 splitTone(vec3 c, vec2 uv, float angle, float amount, vec3 tintA, vec3 tintB) {
  c = clamp(c, 0.000001, 0.9999);
  float k = clamp(dot(vec2(cos(angle), sin(angle)), 2.0 * uv - 1.0) * sign(amount), -1.0, 1.0);
  vec3 tint = mix(tintA, tintB, 0.5 + 0.5 * k);
  return mix(c, pow(c, 1.0 / tint), abs(amount));
}

// The sRGB transfer function (IEC 61966-2-1) from linear values.
vec3 linearToSrgb(vec3 c) {
  vec3 curve = 1.055 * pow(abs(c), vec3(1.0 / 2.4)) - 0.055;
  return mix(curve, 12.92 * c, lessThan(c, vec3(0.0031308)));
}
