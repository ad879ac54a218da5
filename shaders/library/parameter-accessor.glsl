// Settings read from a storage block at a per-program offset.
layout(std430, binding = 0) buffer ParameterBlock { float parameterData[11024]; };
layout(location = 685) uniform int parameterOffset;
layout(location = 1000) uniform vec2 inverseResolution;

float paramAt(int i) { return parameterData[parameterOffset + i]; }
