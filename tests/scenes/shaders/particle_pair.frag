// Particle update stand-in: particle 0 bright at (1, 1, -5), particle 1 at
// (1.5, 1, -5) with a colour of length 0.0085, every other one black.
layout(location = 0) out vec4 position;
layout(location = 1) out vec4 velocity;
layout(location = 2) out vec4 tint;

void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  velocity = vec4(0.0);
  position = vec4(1.0 + 0.5 * float(at.x), 1.0, -5.0, 1.0);
  tint = at == ivec2(0, 0) ? vec4(1.0) : at == ivec2(1, 0) ? vec4(0.006, 0.006, 0.0, 1.0) : vec4(0.0);
}
