// Adds a little red where the draw saw an elapsed time of 0, green otherwise.
layout(location = 201) uniform float elapsed = -1.0;
layout(location = 0) out vec4 colour;

void main() { colour = elapsed == 0.0 ? vec4(1e-3, 0.0, 0.0, 1.0) : vec4(0.0, 1e-3, 0.0, 1.0); }
