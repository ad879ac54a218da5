#pragma library distance-functions noise-colour filmic-curve colour-grading
// Final composite to the screen: the blurred, streaked and ghosted images are
// added to the main image, exposed and tone-mapped, grained and graded, split
// toned, vignetted, faded and encoded as sRGB. Two debugging aids: the
// ray-march cost map (view 9) and a rectangle added to red.
layout(binding = 0) uniform sampler2D streak;
layout(binding = 2) uniform sampler2D mainImage;
layout(binding = 3) uniform sampler2D bloomFull;
layout(binding = 4) uniform sampler2D bloomEighth;
layout(binding = 5) uniform sampler2D bloomThirtySecond;
layout(binding = 7) uniform sampler2D ghosts;
// Per 4 x 8 tile the ray-march passes' largest scaled iteration count. This
// pass only reads it, so every pixel of a tile sees the same value; the map
// is cleared after the pass (gpu::clearCostMap).
layout(binding = 1, r32i) readonly uniform iimage2D costMap;

layout(location = 0) uniform float time;
layout(location = 800) uniform vec3 lift = vec3(0.0);
layout(location = 801) uniform vec3 gamma = vec3(1.0);
layout(location = 802) uniform vec3 gain = vec3(1.0);
layout(location = 803) uniform float saturation = 1.0;
layout(location = 805) uniform float exposure = 1.0;
layout(location = 807) uniform float vignetteSize = 0.0;
layout(location = 808) uniform float vignetteShape = 0.0;
layout(location = 809) uniform float streakWeight = 1.0;
layout(location = 810) uniform float grainAmount = 0.05;
layout(location = 811) uniform float ghostWeight = 1.0;
layout(location = 815) uniform vec4 fadeColour = vec4(0.0);
layout(location = 816) uniform float bloomWeightFull = 0.01;
layout(location = 817) uniform float bloomWeightEighth = 0.05;
layout(location = 818) uniform float bloomWeightThirtySecond = 0.1;
layout(location = 829) uniform vec3 splitToneTintA = vec3(1.0);
layout(location = 830) uniform vec3 splitToneTintB = vec3(1.0);
layout(location = 831) uniform float splitToneAngle = 0.0;
layout(location = 832) uniform float splitToneAmount = 0.0;
layout(location = 930) uniform float toneExponent = 1.0;
layout(location = 931) uniform float curveA = 0.15;
layout(location = 932) uniform float curveB = 0.40;
layout(location = 933) uniform float curveC = 0.16;
layout(location = 934) uniform float curveD = 1.0;
layout(location = 935) uniform float curveE = 0.025;
layout(location = 936) uniform float curveF = 0.25;
layout(location = 937) uniform float curveWhitePoint = 8.0;
layout(location = 990) uniform float costMapScale = 80.0;
layout(location = 991) uniform float debugView = 0.0;
layout(location = 992) uniform float shadowSaturation = 1.0;
layout(location = 993) uniform float midtoneSaturation = 1.0;
layout(location = 994) uniform float highlightSaturation = 1.0;
layout(location = 995) uniform vec2 debugRectMax = vec2(300.0);
layout(location = 996) uniform vec2 debugRectMin = vec2(200.0);
layout(location = 997) uniform float debugRectStrength = 0.0;
// Debugging aids that stay off for the whole show are left out.
#ifdef FIXED_DEBUG_VIEW
#define debugView FIXED_DEBUG_VIEW
#endif
#ifdef FIXED_DEBUG_RECT_STRENGTH
#define debugRectStrength FIXED_DEBUG_RECT_STRENGTH
#endif
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 screenPosition;
layout(location = 0) out vec4 colour;

void main() {
  vec3 x = texture(mainImage, texCoord).rgb + texture(bloomFull, texCoord).rgb * bloomWeightFull +
           texture(bloomEighth, texCoord).rgb * bloomWeightEighth +
           texture(bloomThirtySecond, texCoord).rgb * bloomWeightThirtySecond +
           texture(streak, texCoord).rgb * streakWeight + texture(ghosts, texCoord).rgb * ghostWeight;
  x = max(x, 0.0) * exposure;
  colour = vec4(filmicToneMap(x, toneExponent, vec3(curveA, curveB, curveC), vec3(curveD, curveE, curveF),
                              curveWhitePoint),
                1.0);

  // Film grain, brighter where the picture is.
  float n = cellHash(vec3(texCoord, time) * 10000.0);
  colour.rgb = colour.rgb * (1.0 + 0.08 * n * grainAmount) + 0.003 * n * grainAmount;

  vec3 c = liftGammaGain(max(colour.rgb, 0.0), lift, gamma, gain);
  c = bandSaturation(c, saturation, vec3(shadowSaturation, midtoneSaturation, highlightSaturation));
  colour.rgb = splitTone(c, texCoord, splitToneAngle, splitToneAmount, splitToneTintA, splitToneTintB);

  vec2 q = abs((texCoord - 0.5) * 2.0 * vignetteSize);
  float p = pow(20.0, vignetteShape);
  colour *= max(0.0, 1.0 - pow(q.x, p) - pow(q.y, p));

  colour = mix(colour, fadeColour, fadeColour.a);
  colour.rgb = linearToSrgb(colour.rgb);

  vec2 pixel = (screenPosition * 0.5 + 0.5) / inverseResolution;
  if (int(debugView) == 9) {
    ivec2 cell = ivec2(pixel / vec2(4.0, 8.0));
    colour.rgb = heatRamp(float(imageLoad(costMap, cell).r) / costMapScale);
  }
  if (all(greaterThanEqual(pixel, debugRectMin)) && all(lessThanEqual(pixel, debugRectMax))) {
    colour.r += debugRectStrength;
  }
}
