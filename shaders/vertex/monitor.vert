// Colour monitor: each vertex is one sample of the texture on unit 0, taken on
// a square grid of 256 x 256 by vertex index. The clip position carries the
// sample's place in the picture; the geometry stage plots it.
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) out vec4 sampleColour;

const int GRID = 256;

void main() {
  vec2 uv = (vec2(gl_VertexID % GRID, gl_VertexID / GRID) + 0.5) / float(GRID);
  sampleColour = textureLod(picture, uv, 0.0);
  gl_Position = vec4(uv, 0.0, 1.0);
}
