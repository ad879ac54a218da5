#pragma library parameter-accessor
// Reads setting i = pixel column through the parameter accessor.
layout(location = 0) out vec4 result;

void main() { result = vec4(paramAt(int(gl_FragCoord.x)), inverseResolution, 0.0); }
