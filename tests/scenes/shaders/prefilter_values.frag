// Prefilter stand-in: shows the uniforms a level was filtered with.
layout(location = 0) uniform float roughness;
layout(location = 10) uniform float strength;
layout(location = 20) uniform float refine;
layout(location = 1000) uniform vec2 inverseResolution;
layout(binding = 0) uniform samplerCube source;
layout(location = 0) out vec4 colour;

void main() { colour = vec4(roughness, strength, refine, inverseResolution.x + 0.0 * texture(source, vec3(1.0)).x); }
