// Particle update stand-in: counts updates since the last reset in red and
// shows the reset flag, the time and the elapsed time it was given.
layout(binding = 0) uniform sampler2D positions;
layout(location = 0) uniform float time;
layout(location = 200) uniform float resetFlag;
layout(location = 201) uniform float elapsed = -1.0;
layout(location = 0) out vec4 position;
layout(location = 1) out vec4 velocity;
layout(location = 2) out vec4 tint;

void main() {
  float count = resetFlag > 0.5 ? 0.0 : texelFetch(positions, ivec2(gl_FragCoord.xy), 0).x + 1.0;
  position = vec4(count, resetFlag, time, elapsed);
  velocity = vec4(0.0);
  tint = vec4(1.0);
}
