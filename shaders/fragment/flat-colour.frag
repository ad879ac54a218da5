// Flat colour.
layout(location = 1) uniform vec4 flatColour = vec4(1.0, 0.0, 0.0, 0.5);
layout(location = 0) out vec4 result;

void main() { result = flatColour; }
