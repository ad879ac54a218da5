// Samples the base level that the texture's level limits allow.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

void main() { colour = textureLod(source, texCoord, 0.0) + vec4(0.0, 0.0, 0.5, 0.0); }
