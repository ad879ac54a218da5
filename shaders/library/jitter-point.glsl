// Point i of an n-point set in [-1, 1)^2; for n a power of two one period is
// a Hammersley set with each point centred in its cell.
vec2 jitterPoint(uint i, uint n) {
  uint k = (i * 1821870437u) % n;
  vec2 q = vec2(float(k) / float(n), float(bitfieldReverse(k)) * uintBitsToFloat(0x2F800000u));
  return q * 2.0 - 1.0 + 1.0 / float(n);
}
