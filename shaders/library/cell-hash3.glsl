#pragma library value-noise

vec3 cellHash3(vec3 p) {
  float h = float(intHash(cellNumber(p)));
  return vec3(h / 1073741824.0 - 0.5, mod(h / 1073741.0, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}
