#pragma library compact-header common-set-6digit
// Particle state update, one texel per particle. With the reset flag every
// particle is scattered over a 20-unit cube around (0, 20, 0) and nearly at
// rest; otherwise the state is carried over unchanged. The colour is
// recomputed every time: a few very bright particles among dim ones.
layout(binding = 0) uniform sampler2D positions;
layout(binding = 1) uniform sampler2D velocities;
layout(location = 100) uniform float stateSize = 256.0;
layout(location = 200) uniform float resetFlag = 0.0;
// Handed by the particle pass (gpu/ParticlePass.cpp); this update reads
// neither.
layout(location = 0) uniform float time;
layout(location = 201) uniform float elapsed;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outPosition;
layout(location = 1) out vec4 outVelocity;
layout(location = 2) out vec4 outColour;

void main() {
  vec2 uv = floor(texCoord * stateSize);
  ivec2 at = ivec2(uv);
  vec3 position = texelFetch(positions, at, 0).xyz;
  vec3 velocity = texelFetch(velocities, at, 0).xyz;
  vec3 h = vec3(cellHash(uv.xxy * 1439.0), cellHash(uv.yxx * 131.0), cellHash(uv.yyx * 1090.0));
  if (resetFlag > 0.5) {
    position = mod(h * 10.0 - 3.0 + 10.0, 20.0) - 10.0 + vec3(0.0, 20.0, 0.0);
    velocity = vec3(0.001);
  }
  outPosition = vec4(position, 1.0);
  outVelocity = vec4(velocity, 1.0);
  outColour = vec4(pow(max(h, 0.0), vec3(12.0)), 1.0);
}
