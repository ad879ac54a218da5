#pragma library compact-header
// Shows the bound values of four uniforms of one to four components.
layout(location = 3) uniform float one;
layout(location = 7) uniform vec2 two;
layout(location = 20) uniform vec3 three;
layout(location = 40) uniform vec4 four;
layout(location = 50) uniform float neverRead;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;

void main() {
  out0 = vec4(one, two, 0.0);
  out1 = vec4(three, 0.0);
  out2 = four;
}
