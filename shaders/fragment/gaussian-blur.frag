#pragma library compact-header gaussian-blur
// Separable Gaussian blur, one direction per pass: gaussianBlur and the six
// bloom programs share this text, the scene setting the vertical direction
// on the bloom...Y ones.
layout(binding = 0) uniform sampler2D image;
layout(location = 2) uniform vec2 direction = vec2(1.0, 0.0);
layout(location = 700) uniform float radius = 12.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1002) uniform float scale = 1.0;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

void main() {
  int n = gaussianTapsPerSide(radius, inverseResolution.y, scale);
#ifdef ALIGNED_TAPS
  // Built for a pass whose image has the target's size.
  colour = gaussianBlurTexels(image, ivec2(gl_FragCoord.xy), ivec2(direction), n);
#else
  colour = gaussianBlur(image, texCoord, direction * inverseResolution, n);
#endif
  if (isBad(colour)) colour = vec4(0.0, 0.0, 0.0, 1.0);
}
