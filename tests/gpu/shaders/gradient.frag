// A picture to look at: texture coordinate in red and green, the node index
// in blue.
layout(location = 1023) uniform float nodeIndex = 0.0;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 screenPosition;
layout(location = 0) out vec4 colour;

void main() {
  float ring = step(0.9, length(screenPosition));
  colour = vec4(texCoord, nodeIndex / 8.0, 1.0) * (1.0 - ring) + ring * vec4(1.0);
}
