// Feedback pass: a copy of input 0, which has the pass's own size, read
// texel by texel so that it is exact. The history attachment is written
// zero, so the texture it swaps in never holds undefined content.
layout(binding = 0) uniform sampler2D source;
// What the feedback pass hands its program for temporal reprojection
// (gpu/FeedbackPass.cpp); this copy reads none of it.
layout(location = 0) uniform int frame;
layout(location = 4) uniform mat4 projection;
layout(location = 11) uniform vec3 previousEye;
layout(location = 12) uniform vec3 previousDirection;
layout(location = 13) uniform vec3 previousUp;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 history;

void main() {
  colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  history = vec4(0.0);
}
