// Separable Gaussian blur along one direction, sigma a third of the reach.

// Taps on each side for a radius given in texels of the pass on a 720-line
// screen: inverseHeight is 1 / the target's height, scale the target's size
// divisor. On a screen of H lines the pass has H / 720 times the rows, so the
// reach is the same share of the screen at every screen height and scale.
// The small bias keeps a whole count whole where the division lands just
// below it.
int gaussianTapsPerSide(float radius, float inverseHeight, float scale) {
  float linesPer720 = scale / (720.0 * inverseHeight);
  return int(radius * linesPer720 + 1e-3);
}

// Weighted mean of 2n + 1 level-0 taps spaced texelStep apart (in uv) around
// uv; alpha is 1.
vec4 gaussianBlur(sampler2D image, vec2 uv, vec2 texelStep, int n) {
  // With no taps beside the centre sigma is 0 and the weight 0 / 0: the
  // narrowing Gaussian's limit is the centre tap alone.
  if (n == 0) return vec4(textureLod(image, uv, 0.0).rgb, 1.0);
  float sigma = float(n) / 3.0;
  vec3 sum = vec3(0.0);
  float weightSum = 0.0;
  for (int i = -n; i <= n; ++i) {
    float weight = exp(-float(i * i) / (2.0 * sigma * sigma));
    sum += textureLod(image, uv + texelStep * float(i), 0.0).rgb * weight;
    weightSum += weight;
  }
  return vec4(sum / weightSum, 1.0);
}

// Texel x of an image `size` texels wide read with mirrored repeat, as the
// render targets' samplers wrap.
int mirroredTexel(int x, int size) {
  int period = 2 * size;
  int m = x - period * int(floor(float(x) / float(period)));
  return m < size ? m : period - 1 - m;
}

// gaussianBlur where the image has the target's size, so that every tap lies
// on a texel centre: the taps are read directly instead of filtered.
vec4 gaussianBlurTexels(sampler2D image, ivec2 pixel, ivec2 step, int n) {
  if (n == 0) return vec4(texelFetch(image, pixel, 0).rgb, 1.0);
  ivec2 size = textureSize(image, 0);
  float sigma = float(n) / 3.0;
  vec3 sum = vec3(0.0);
  float weightSum = 0.0;
  for (int i = -n; i <= n; ++i) {
    float weight = exp(-float(i * i) / (2.0 * sigma * sigma));
    ivec2 at = pixel + step * i;
    at = ivec2(mirroredTexel(at.x, size.x), mirroredTexel(at.y, size.y));
    sum += texelFetch(image, at, 0).rgb * weight;
    weightSum += weight;
  }
  return vec4(sum / weightSum, 1.0);
}
