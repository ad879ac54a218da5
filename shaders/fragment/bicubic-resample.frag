// Caption smoothing: a cubic B-spline resample on a fixed 1024 x 1024 lattice,
// whatever the source's size, from four bilinear fetches (Sigg and Hadwiger,
// "Fast Third-Order Texture Filtering", GPU Gems 2, chapter 20). A NaN in the
// result shows as opaque yellow.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

const float kLattice = 1024.0;

void main() {
  vec2 u = texCoord * kLattice;
  vec2 f = fract(u);
  vec2 i = u - f;
  vec2 f2 = f * f;
  vec2 f3 = f2 * f;
  vec2 w0 = (-f3 + 3.0 * f2 - 3.0 * f + 1.0) / 6.0;
  vec2 w1 = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
  vec2 w3 = f3 / 6.0;
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  // Each bilinear fetch sits between two lattice points where its own
  // weights split as the spline's do.
  vec2 h0 = (i - 0.5 + w1 / g0) / kLattice;
  vec2 h1 = (i + 1.5 + w3 / g1) / kLattice;
  vec4 s00 = texture(source, vec2(h0.x, h0.y));
  vec4 s10 = texture(source, vec2(h1.x, h0.y));
  vec4 s01 = texture(source, vec2(h0.x, h1.y));
  vec4 s11 = texture(source, vec2(h1.x, h1.y));
  vec4 c = mix(mix(s11, s01, g0.x), mix(s10, s00, g0.x), g0.y);
  colour = any(isnan(c)) ? vec4(1.0, 1.0, 0.0, 1.0) : c;
}
