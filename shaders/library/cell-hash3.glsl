#pragma library value-noise

// The divisor of the second component may be set by a block before pasting
// this one.
#ifndef CELL_HASH3_SECOND_DIVISOR
#define CELL_HASH3_SECOND_DIVISOR 1073741.0
#endif
vec3 cellHash3(vec3 p) {
  float h = float(intHash(cellNumber(p)));
  return vec3(h / 1073741824.0 - 0.5, mod(h / CELL_HASH3_SECOND_DIVISOR, 1.0) - 0.5, mod(h / 23456.0, 1.0) - 0.5);
}
