#pragma library common-set parameter-accessor
// Warps the picture along the gradient of a band pattern made of two layers
// of noise: strength (element 0, in hundredths), frequency (element 1) and
// band threshold (element 3) come from the parameter block.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

float bands(vec2 uv) {
  vec3 p = vec3(uv * paramAt(1), 0.0);
  float v = noiseFbm3(p) + 0.5 * noiseFbm3(p * 2.0 + 17.0);
  float threshold = paramAt(3);
  return smoothstep(threshold - 0.1, threshold + 0.1, abs(v));
}

void main() {
  vec2 e = inverseResolution;
  vec2 gradient = vec2(bands(texCoord + vec2(e.x, 0.0)) - bands(texCoord - vec2(e.x, 0.0)),
                       bands(texCoord + vec2(0.0, e.y)) - bands(texCoord - vec2(0.0, e.y)));
  result = texture(source, texCoord + gradient * paramAt(0) / 100.0);
}
