// Feedback stand-in: shows the history it reads and writes the frame number
// plus one into the history.
layout(binding = 1) uniform sampler2D history;
layout(location = 0) uniform int frame;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 written;

void main() {
  colour = texture(history, texCoord);
  written = vec4(float(frame) + 1.0, 0.0, 0.0, 1.0);
}
