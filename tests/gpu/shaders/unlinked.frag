#pragma library compact-header
// Compiles on its own, but no stage defines glow(): the program cannot link.
layout(location = 0) out vec4 colour;

vec4 glow(vec2 at);

void main() {
  colour = glow(gl_FragCoord.xy);
}
