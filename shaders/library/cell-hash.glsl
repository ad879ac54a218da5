#pragma library value-noise

// Constant over each unit cell, in [-0.5, 1.5): intHash reaches 2^31 and the
// divisor is 2^30, unless a block defines a divisor before pasting this one.
#ifndef CELL_HASH_DIVISOR
#define CELL_HASH_DIVISOR 1073741824.0
#endif
float cellHash(vec3 p) { return float(intHash(cellNumber(p))) / CELL_HASH_DIVISOR - 0.5; }
