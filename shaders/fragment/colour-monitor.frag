// Colour monitor: each point shows the colour the geometry stage gave it.
layout(location = 0) in vec4 pointColour;
layout(location = 0) out vec4 result;

void main() { result = pointColour; }
