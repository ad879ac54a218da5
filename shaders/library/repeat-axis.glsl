float repeatAxis(inout float p, float size) {
  float half_ = size * 0.5;
  float c = floor((p + half_) / size);
  p = mod(p + half_, size) - half_;
  return c;
}
