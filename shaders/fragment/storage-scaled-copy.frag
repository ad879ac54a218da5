#pragma library parameter-accessor
// Copies the picture scaled by element 0 of the parameter block.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

void main() { result = texture(source, texCoord * paramAt(0)); }
