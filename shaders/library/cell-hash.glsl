#pragma library value-noise

// Constant over each unit cell, in [-0.5, 1.5): intHash reaches 2^31 and the
// divisor is 2^30.
float cellHash(vec3 p) { return float(intHash(cellNumber(p))) / 1073741824.0 - 0.5; }
