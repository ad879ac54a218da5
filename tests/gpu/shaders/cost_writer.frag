// Raises the cost-map cell of each pixel's 4 x 8 tile to the pixel's value,
// as the ray-march passes do; pixels in the tile column 1 write nothing.
layout(binding = 1, r32i) uniform iimage2D costMap;
layout(location = 0) out vec4 colour;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 cell = pixel / ivec2(4, 8);
  if (cell.x != 1) imageAtomicMax(costMap, cell, (pixel.x * 7 + pixel.y * 13) % 50 + 1);
  colour = vec4(0.0);
}
