// Sorts pixels along a diagonal that cuts through the renderer's pixel
// blocks: discards those where x + y < threshold, and draws the rest with
// threshold / 100 in red.
layout(location = 5) uniform float threshold = 20.0;
layout(location = 0) out vec4 colour;

void main() {
  if (gl_FragCoord.x + gl_FragCoord.y < threshold) discard;
  colour = vec4(threshold / 100.0, 0.0, 1.0, 1.0);
}
