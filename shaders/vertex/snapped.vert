// Snapped fullscreen rectangle: only the sign of each corner counts, so the
// oversized rectangle becomes exactly the viewport square.
layout(location = 0) in vec4 position;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 screenPosition;

void main() {
  screenPosition = sign(position.xy);
  texCoord = screenPosition * 0.5 + 0.5;
  gl_Position = vec4(screenPosition, 0.0, 1.0);
}
