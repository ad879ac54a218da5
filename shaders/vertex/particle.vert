#pragma library common-set
// Particle sprites, one vertex per particle: fetches the particle's state by
// vertex index and hands on its current view-space position (as the clip
// position) and the position one motion step back, seen from the previous
// frame's camera, for the streak the geometry stage draws between them.
layout(binding = 0) uniform sampler2D positions;
layout(binding = 1) uniform sampler2D velocities;
layout(binding = 2) uniform sampler2D colours;
layout(location = 1) uniform vec3 eye = vec3(1.0);
layout(location = 2) uniform vec3 viewDirection = vec3(0.0, 0.0, -1.0);
layout(location = 3) uniform vec3 viewUp = vec3(0.0, 1.0, 0.0);
layout(location = 10) uniform float fieldOfView = 60.0;  // vertical, degrees
layout(location = 11) uniform vec3 previousEye = vec3(1.0);
layout(location = 12) uniform vec3 previousDirection = vec3(0.0, 0.0, -1.0);
layout(location = 13) uniform vec3 previousUp = vec3(0.0, 1.0, 0.0);
layout(location = 100) uniform float stateSize = 256.0;
layout(location = 809) uniform float aperture = 0.0;
layout(location = 810) uniform float focusDistance = 2.0;
layout(location = 811) uniform float maxBlurRadius = 1.0;  // pixels
layout(location = 812) uniform float motionScale = 1.0;
layout(location = 1000) uniform vec2 inverseResolution = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = 0) out vec3 previousViewPosition;
layout(location = 1) out vec3 particleColour;
layout(location = 2) out float blurRadius;  // pixels
layout(location = 3) out float viewDistance;
layout(location = 4) out float intensity;

// Rows right, up and -direction: the camera's view basis.
vec3 toView(vec3 p, vec3 at, vec3 direction, vec3 up) {
  vec3 right = normalize(cross(normalize(direction), up));
  vec3 q = p - at;
  return vec3(dot(right, q), dot(up, q), -dot(direction, q));
}

void main() {
  int size = int(stateSize);
  ivec2 at = ivec2(gl_VertexID % size, gl_VertexID / size);
  vec4 position = texelFetch(positions, at, 0);
  vec3 velocity = texelFetch(velocities, at, 0).xyz;
  particleColour = texelFetch(colours, at, 0).rgb;

  gl_Position = vec4(toView(position.xyz, eye, viewDirection, viewUp), position.w);
  vec3 previous = position.xyz - velocity / 25.0 * motionScale;
  previousViewPosition = toView(previous, mix(eye, previousEye, motionScale), previousDirection, previousUp);

  float depth = dot(position.xyz - eye, viewDirection);
  viewDistance = distance(position.xyz, eye);
  // Thin-lens circle of confusion in pixels: the aperture is in pixels of a
  // 720-line picture, H / 720 pixels each on H lines (the product over k
  // squared, k = 720 / H exactly 1 at 720 lines). The lower bound 2 wins over
  // a smaller maximum, as a clamp made of max then min does.
  float k = 720.0 * inverseResolution.y;
  float confusion = abs((depth - focusDistance) / focusDistance * aperture) * 720.0 * inverseResolution.y / (k * k);
  blurRadius = min(max(max(confusion, 1.5), 2.0), maxBlurRadius);
  intensity = 1.0 / (depth * depth + 10.0) / tan(fieldOfView * 3.14159 / 180.0 / 2.0);
}
