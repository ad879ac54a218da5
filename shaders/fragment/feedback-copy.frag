// Feedback pass: a copy of input 0, which has the pass's own size, read
// texel by texel so that it is exact. The history attachment is written
// zero, so the texture it swaps in never holds undefined content.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 history;

void main() {
  colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  history = vec4(0.0);
}
