// Trowbridge-Reitz (GGX) microfacet distribution without its 1/pi factor, for
// the cosine between the normal and the half vector and the roughness alpha.
float ggxDistribution(float cosine, float alpha) {
  float a2 = alpha * alpha;
  float d = cosine * cosine * (a2 - 1.0) + 1.0;
  return a2 / (d * d);
}
