#pragma library compact-header common-set-6digit square linear-step heat-ramp-bright
// Reflection pyramid resolve: picks a pyramid level from the roughness and
// how far the reflected ray travelled, and gathers thirteen taps of it whose
// weights follow the normal similarity. The alpha says how much of the
// blurred reflection to use: little where the taps found few matching
// samples, for very rough surfaces and for far reflections.
layout(binding = 0) uniform sampler2D colourPyramid;  // alpha: reflection distance
layout(binding = 1) uniform sampler2D normalPyramid;  // normal, weight / 6
layout(binding = 2) uniform sampler2D distances;      // alpha: distance along the view ray
layout(binding = 3) uniform sampler2D roughnesses;    // alpha: surface roughness
layout(location = 11) uniform float fadeDistance = 1000.0;
layout(location = 24) uniform float viewMode = 0.0;  // 5.x: pyramid level 10 x as a debug view
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;

struct Tap {
  vec2 offset;
  float count;
};

void main() {
  if (int(viewMode) == 5) {
    float level = fract(viewMode) * 10.0;
    result = texCoord.x < 0.5 ? textureLod(colourPyramid, texCoord, level)
                              : vec4(heatRampBright(textureLod(normalPyramid, texCoord, level).w), 1.0);
    return;
  }
  float roughness = texture(roughnesses, texCoord).a;
  float viewDistance = texture(distances, texCoord).a;
  float reflectionDistance = textureLod(colourPyramid, texCoord, 0.0).a;
  float t = clamp(roughness * reflectionDistance / viewDistance, 0.0, roughness);
  t = mix(t, roughness, roughness);
  float level = pow(atan(0.75 * square(t) / 0.25), 0.25) * 8.0 - 0.5;
  float spread = exp2(level);

  vec4 centre = textureLod(normalPyramid, texCoord, 0.0);
  float w0 = centre.w;
  vec4 colourSum = 6.0 * w0 * (w0 * textureLod(colourPyramid, texCoord, level));
  float weightSum = 6.0 * w0;
  const Tap taps[12] = Tap[12](Tap(vec2(0.5, 0.0), 4.0), Tap(vec2(-0.5, 0.0), 4.0), Tap(vec2(0.0, 0.5), 4.0),
                               Tap(vec2(0.0, -0.5), 4.0), Tap(vec2(1.0, 0.0), 1.0), Tap(vec2(-1.0, 0.0), 1.0),
                               Tap(vec2(0.0, 1.0), 1.0), Tap(vec2(0.0, -1.0), 1.0), Tap(vec2(0.5, 0.5), 1.0),
                               Tap(vec2(-0.5, 0.5), 1.0), Tap(vec2(0.5, -0.5), 1.0), Tap(vec2(-0.5, -0.5), 1.0));
  for (int k = 0; k < 12; ++k) {
    vec4 tap = textureLod(normalPyramid, texCoord + taps[k].offset * inverseResolution, level);
    float w = taps[k].count * tap.w * clamp(dot(tap.xyz, centre.xyz), 0.0, 1.0);
    colourSum += w * textureLod(colourPyramid, texCoord + taps[k].offset * spread * inverseResolution, level);
    weightSum += w;
  }
  weightSum = max(weightSum, 0.001);
  // 1 - smoothstep(a, b, x) for the falling edges: smoothstep needs its
  // edges in increasing order.
  float alpha = linearStep(0.0, 30.0, weightSum) * (1.0 - smoothstep(0.6, 0.9, t)) *
                (1.0 - smoothstep(0.1 * fadeDistance, 0.8 * fadeDistance, reflectionDistance));
  result = vec4(colourSum.rgb / weightSum, alpha);
}
