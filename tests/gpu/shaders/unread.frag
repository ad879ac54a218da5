// Declares the inverse resolution and the pass scale but reads neither.
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1002) uniform float passScale;
layout(location = 7) uniform float brightness = 0.25;
layout(location = 0) out vec4 colour;

void main() { colour = vec4(brightness, brightness, brightness, 1.0); }
