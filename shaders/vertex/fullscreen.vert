#pragma library compact-header
// Fullscreen rectangle: the corner is already in clip space.
layout(location = 0) in vec4 position;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 screenPosition;

void main() {
  texCoord = position.xy * 0.5 + 0.5;
  screenPosition = position.xy;
  gl_Position = position;
}
