// Keeps, per 4 x 8 tile, the largest pixel column in the shared cost map.
layout(binding = 1, r32i) uniform coherent iimage2D costMap;
layout(location = 0) out vec4 colour;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  imageAtomicMax(costMap, pixel / ivec2(4, 8), pixel.x);
  colour = vec4(1.0);
}
