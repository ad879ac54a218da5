// Feedback pass: a plain copy of input 0. The history attachment is written
// zero, so the texture it swaps in never holds undefined content.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 history;

void main() {
  colour = texture(source, texCoord);
  history = vec4(0.0);
}
