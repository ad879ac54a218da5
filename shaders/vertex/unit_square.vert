// Unit square: corners given in 0..1 cover the viewport.
layout(location = 0) in vec4 position;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 screenPosition;

void main() {
  texCoord = position.xy;
  screenPosition = position.xy * 2.0 - 1.0;
  gl_Position = vec4(screenPosition, 0.0, 1.0);
}
