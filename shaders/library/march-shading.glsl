// Shading model of the ray-march programs: split-sum image-based lighting
// from the bound reflection probe with the analytic environment BRDF of
// Karis ("Physically Based Shading on Mobile", 2014), sphere and tube lights
// by the representative-point method of Karis ("Real Shading in Unreal
// Engine 4", 2013) with GGX, the height-correlated Smith visibility
// approximation and Burley's diffuse, and a clearcoat layer.
#pragma library distance-functions noise-colour

layout(location = 50) uniform vec3 iblTint = vec3(1.0);
#define ENVIRONMENT_LEVELS_DEFAULT 11.0
layout(location = 666) uniform float environmentLevels = ENVIRONMENT_LEVELS_DEFAULT;
// Variants read values that stay the same for the whole show as constants;
// a value nothing writes (UNBOUND_...) keeps its default.
#if defined(UNBOUND_ENVIRONMENT_LEVELS)
#define environmentLevels ENVIRONMENT_LEVELS_DEFAULT
#elif defined(FIXED_ENVIRONMENT_LEVELS)
#define environmentLevels FIXED_ENVIRONMENT_LEVELS
#endif
layout(location = 35) uniform float grazingRoughness = 1.0;
#ifdef FIXED_GRAZING_ROUGHNESS
#define grazingRoughness FIXED_GRAZING_ROUGHNESS
#endif
layout(location = 36) uniform float reflectionStrength = 1.0;
#ifdef FIXED_REFLECTION_STRENGTH
#define reflectionStrength FIXED_REFLECTION_STRENGTH
#endif
layout(location = 1010) uniform float occlusionExponent = 2.0;
layout(location = 1011) uniform float occlusionStrength = 0.95;
layout(location = 1012) uniform vec3 occlusionTint = vec3(0.0);

// The probe's prefiltered levels, sharpest first.
layout(binding = 10) uniform samplerCube environment0;
layout(binding = 11) uniform samplerCube environment1;
layout(binding = 12) uniform samplerCube environment2;
layout(binding = 13) uniform samplerCube environment3;
layout(binding = 14) uniform samplerCube environment4;
layout(binding = 15) uniform samplerCube environment5;
layout(binding = 16) uniform samplerCube environment6;
layout(binding = 17) uniform samplerCube environment7;
layout(binding = 18) uniform samplerCube environment8;
layout(binding = 19) uniform samplerCube environment9;
layout(binding = 20) uniform samplerCube environment10;

// Light rig of a fan of spot lights on a horizontal arc.
layout(location = 500) uniform float fanTiltX = 0.0;
layout(location = 501) uniform float fanHalfCount = 12.0;
layout(location = 502) uniform vec3 fanCentre = vec3(80.0, 25.0, 1.5);
layout(location = 503) uniform float fanArcLength = 200.0;
layout(location = 504) uniform float fanSpread = 1.0;
layout(location = 506) uniform float fanTurnY = 0.0;
layout(location = 507) uniform float fanTiltXY = 0.0;
layout(location = 508) uniform float fanRandomAmount = 0.0;
layout(location = 509) uniform float fanRandomSeed = 0.0;
layout(location = 510) uniform vec3 fanAimPoint = vec3(0.0);
layout(location = 511) uniform float fanAimAmount = 0.0;
layout(location = 512) uniform vec3 fanColour = vec3(1.0);
layout(location = 513) uniform float fanIntensity = 100.0;

// Light rig of a ring of sphere lights.
layout(location = 202) uniform vec3 ringLightColour = vec3(300.0);
layout(location = 203) uniform float ringLightRainbow = 0.0;

// Whole powers as products: pow() costs a logarithm and an exponential.
float pow5(float x) {
  float x2 = x * x;
  return x2 * x2 * x;
}

vec3 schlick(vec3 f0, vec3 f90, float u) { return f0 + (f90 - f0) * pow5(1.0 - u); }
float schlick(float f0, float f90, float u) { return f0 + (f90 - f0) * pow5(1.0 - u); }

// The environment at level coordinate b: levels floor(b) and floor(b) + 1
// mixed by fract(b), the last pair at 9 and 10. Sampler arrays need constant
// indices, and a software renderer runs every branch, so each level has one
// lookup site whose weight is zero unless it is one of the pair; a constant
// b keeps only its pair's sites.
vec3 environmentAt(vec3 d, float b) {
  int level = b < 9.0 ? int(floor(b)) : 9;
  float f = b < 9.0 ? fract(b) : saturate(b - 9.0);
  vec3 sum = vec3(0.0);
#define ENVIRONMENT_LEVEL(i, sampler)                                \
  {                                                                  \
    float w = level == i ? 1.0 - f : level + 1 == i ? f : 0.0;       \
    if (w != 0.0) sum += w * textureLod(sampler, d, 0.0).rgb;        \
  }
  ENVIRONMENT_LEVEL(0, environment0)
  ENVIRONMENT_LEVEL(1, environment1)
  ENVIRONMENT_LEVEL(2, environment2)
  ENVIRONMENT_LEVEL(3, environment3)
  ENVIRONMENT_LEVEL(4, environment4)
  ENVIRONMENT_LEVEL(5, environment5)
  ENVIRONMENT_LEVEL(6, environment6)
  ENVIRONMENT_LEVEL(7, environment7)
  ENVIRONMENT_LEVEL(8, environment8)
  ENVIRONMENT_LEVEL(9, environment9)
  ENVIRONMENT_LEVEL(10, environment10)
#undef ENVIRONMENT_LEVEL
  return sum;
}

// Prefiltered radiance: roughness 0.02 to 1 spans the levels.
float environmentCoordinate(float roughness) { return clamp(roughness, 0.02, 1.0) * (environmentLevels - 1.0); }
vec3 sampleEnvironment(vec3 d, float roughness) { return environmentAt(d, environmentCoordinate(roughness)); }

// Scale and bias (A, B) of F0 in the split-sum specular integral.
vec2 envBRDF(float roughness, float NoV) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a = min(r.x * r.x, exp2(-9.28 * NoV)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a + r.zw;
}

// Clearcoat reflectance: 0.1, raised by a tenth of the amount above 1.
float clearcoatF0(inout float clearcoat) {
  float f0 = 0.1;
  if (clearcoat > 1.0) {
    f0 += (clearcoat - 1.0) / 10.0;
    clearcoat = 1.0;
  }
  return f0;
}

vec3 environmentLighting(vec3 p, vec3 n, vec3 nc, vec3 v, float roughness, float F0, vec3 S, vec3 D,
                         float clearcoat, float k) {
  roughness = saturate(roughness);
  vec3 r = reflect(-v, n);
  float NoV = saturate(dot(n, v));
  float F90 = saturate(50.0 * F0);
  bool specular = maxComponent(S) > 0.001;
  vec2 AB = specular ? envBRDF(roughness, NoV) : vec2(0.0);
  float g = saturate(1.0 - roughness);
  float f = g * (sqrt(g) + roughness);
  bool coat = clearcoat > 0.0;
  // Specular along the dominant direction, diffuse from level 9 along the
  // normal, clearcoat along its mirror direction.
  vec3 e0 = specular ? environmentAt(mix(n, r, f), environmentCoordinate(roughness)) : vec3(0.0);
  vec3 e1 = environmentAt(n, 9.0);
  vec3 e2 = coat ? environmentAt(reflect(-v, nc), environmentCoordinate(0.08)) : vec3(0.0);
  vec3 colour = specular ? k * e0 * (F0 * S * AB.x + F90 * AB.y) : vec3(0.0);
  colour += e1 * D * saturate(1.0 - (F0 * AB.x + F90 * AB.y));
  if (coat) {
    float f0c = clearcoatF0(clearcoat);
    float NoVc = saturate(dot(nc, v));
    vec2 c = envBRDF(0.08, NoVc);
    colour = mix(colour, e2, (f0c * c.x + c.y) * clearcoat);
  }
  return colour * iblTint;
}

// A sphere (radius > 0), tube (length > 0) or point light.
vec3 areaLight(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float roughness, float F0, vec3 centre, vec3 axis,
               float radius, float len, vec3 colour, float intensity) {
  vec3 L = centre - p;
  float d = length(L);
  float NoL = saturate(dot(n, L / d));
  vec3 r = normalize(reflect(v, n));
  roughness = clamp(roughness, 0.07, 1.0);
  float alpha = roughness * roughness;
  float norm = 1.0;
  float K = 1.0;
  if (len > 0.0) {
    vec3 u = axis * len;
    vec3 L0 = L - u / 2.0;
    vec3 L1 = L + u / 2.0;
    float m = dot(r, u);
    float t = saturate(dot(L0, m * r - u) / (len * len - m * m));
    L = u * t + L0;
    norm *= saturate(alpha / saturate(saturate(len / d) * 0.5 + alpha));
    float o = saturate(dot(n, -L0) / dot(n, u));
    float t0 = dot(n, L0) > 0.0 ? 0.0 : o;
    float t1 = dot(n, L1) > 0.0 ? 1.0 : o;
    // Closed-form integral of the cosine over the segment.
    float q = dot(u, u);
    float nu = dot(n, u);
    float cross2 = dot(cross(cross(u, L0), u), n) / pow(q, 1.5);
    vec3 a0 = L0 + t0 * u;
    vec3 a1 = L0 + t1 * u;
    float I0 = length(a0) * nu / q + log(sqrt(q) * length(a0) + t0 * q + dot(L0, u)) * cross2;
    float I1 = length(a1) * nu / q + log(sqrt(q) * length(a1) + t1 * q + dot(L0, u)) * cross2;
    NoL = saturate(I1 - I0);
    K = 1.0 / ((length(L0) * length(L1) + dot(L0, L1)) / 2.0 + 1.0);
  }
  if (radius > 0.0) {
    vec3 c = dot(L, r) * r - L;
    L = L + c * saturate(radius / length(c));
    norm *= square(saturate(alpha / saturate(saturate(radius / d) * 0.5 + alpha)));
    if (!(len > 0.0)) K = 1.0 / square(d / radius + 1.0);
  } else if (!(len > 0.0)) {
    K = 1.0 / (d * d);
  }
  vec3 l = normalize(L);
  vec3 h = normalize(v + l);
  float NoV = saturate(dot(n, v));
  float NoLr = saturate(dot(n, l));
  float NoH = saturate(dot(n, h));
  float VoH = saturate(dot(v, h));
  float k = alpha / 2.0;
  float vis = 0.25 / ((NoLr * (1.0 - k) + k) * (NoV * (1.0 - k) + k));
  float a2 = alpha * alpha;
  float ggx = a2 / square((NoH * a2 - NoH) * NoH + 1.0);
  vec3 specular = schlick(F0, saturate(50.0 * F0), VoH) * vis * ggx * S;
  float f90 = mix(0.0, 0.5, roughness) + 2.0 * square(dot(l, h)) * roughness;
  float burley = schlick(1.0, f90, NoLr) * schlick(1.0, f90, NoV) * mix(1.0, 1.0 / 1.51, roughness);
  vec3 diffuse = D * mix(1.0, burley, saturate((length(L) / (len + radius) - 4.0) / 2.0));
  return (diffuse + specular * norm) * intensity * K * NoL * colour / PI;
}

// Angular profile of a fan light: a bright core in three rings, noise in the
// falloff and a faint spill behind.
float spotWithNoise(float a, float noise) {
  float b = a;
  a = saturate(a);
  float j = 0.0;
  for (int i = 0; i < 3; ++i) {
    float fi = float(i);
    j += square(smoothstep(0.9 - 0.1 * fi, 0.99, a * a + 0.1 * fi * fi)) * 5.0 * pow(fi + 1.0, -3.0);
  }
  float q = 0.6 + 0.4 * noise;
  j *= 0.5 + 0.5 * q;
  q = q * q;
  return j + square(pow5(a)) * q + 0.01 * q * square(b + 1.0);
}

// Where the spot profile reads its noise, on the diagonal of the lattice.
float spotNoiseCoordinate(float a) { return (pow5(abs(a)) + 0.5 * abs(a)) * 5.0; }

float spot(float a) { return spotWithNoise(a, valueNoise3D(vec3(spotNoiseCoordinate(a)))); }

struct FanLight {
  vec3 centre;
  vec3 direction;
  float weight;  // fades the outermost pair by the fraction of the half count
};

// Light k (-int(n) to int(n)) of the fan.
FanLight fanLight(int k) {
  float n = fanHalfCount;
  int h = int(n);
  float s = max(0.0001, fanSpread);
  float R0 = fanArcLength / PI;
  float R = R0 / s;
  float fk = float(k);
  // A half count of 0.5 is the centre light alone, at angle 0 (0 / 0 there).
  float steps = n - 0.5;
  float phi = steps == 0.0 ? 0.0 : ((fk - signNonZero(fk) * saturate(abs(fk) + 0.5 - n)) / steps) * PI * s;
  FanLight light;
  vec3 c = fanCentre;
  c.z -= R - R0 * fanSpread;
  c.xz += vec2(sin(phi), cos(phi)) * R;
  light.centre = c;
  vec3 dir = vec3(0.0, -1.0, 0.0);
  rotateBy(dir.yz, fanTiltX);
  rotateBy(dir.yx, fanTiltXY);
  rotateBy(dir.xz, fanTurnY + phi);
  dir = normalize(mix(dir, normalize(fanAimPoint - c), fanAimAmount));
  if (fanRandomAmount != 0.0) dir = normalize(mix(dir, valueNoiseVec3(vec3(fk * 100.0 + fanRandomSeed)), fanRandomAmount));
  light.direction = normalize(dir);
  light.weight = abs(k) == h ? square(fract(n)) : 1.0;
  return light;
}

// The fan depends on uniforms only, so the rig pass places its lights once a
// frame instead of once a pixel: column k + int(n) of a float image holds
// light k, its centre and weight in row 0 and its direction in row 1.
//
// Rows 2 and 3 hold the lattice values of the spot profile's noise. Its
// coordinate, |a|^5 + |a| / 2 times 5 for |a| <= 1, lies on the lattice's
// diagonal in cells 0 to 7, whose corners take eight values each: column i
// holds sin(cos(k) k) for the corners k (row 2) and k + 1 (row 3) of cell i,
// computed as valueNoise3D does, so that each light reads them instead of
// evaluating sixteen sines and cosines per pixel.
//
// The march passes by their passIndex (location 1023) value, which selects
// the part of marchPass that runs. The build exports these defines to C++
// (shaders::march_pass), where the scene sends them.
#define MARCH_PASS_COARSE 1
#define MARCH_PASS_PRIMARY 2
#define MARCH_PASS_REFLECTION 5
#define MARCH_PASS_FINAL 8
#define MARCH_PASS_LIGHT_RIG 9
// Sorts the final pass's pixels into background and surface.
#define MARCH_PASS_FINAL_MASK 10
const int kSpotNoiseCells = 8;
layout(binding = 8) uniform sampler2D fanLights;

vec4 spotNoiseCorners(int cell, int row) {
  vec3 i = vec3(float(cell));
  float base = dot(i, vec3(1.0, 57.0, 21.0));
  vec4 k = base + vec4(0.0, 57.0, 21.0, 78.0);
  if (row == 3) k = k + 1.0;
  return sin(cos(k) * k);
}

vec4 fanRigTexel(ivec2 texel) {
  if (texel.y >= 2) return spotNoiseCorners(texel.x, texel.y);
  FanLight light = fanLight(texel.x - int(fanHalfCount));
  return texel.y == 0 ? vec4(light.centre, light.weight) : vec4(light.direction, 0.0);
}

// valueNoise3D(vec3(s)) from the rig image's lattice values.
float spotNoise(float s) {
  float i = floor(s);
  float f = 0.5 - 0.5 * cos(acos(-1.0) * (s - i));
  ivec2 at = ivec2(clamp(int(i), 0, kSpotNoiseCells - 1), 2);
  vec4 x = mix(texelFetch(fanLights, at, 0), texelFetch(fanLights, at + ivec2(0, 1), 0), f);
  vec2 y = mix(x.xz, x.yw, f);
  return mix(y.x, y.y, f);
}

FanLight placedFanLight(int k) {
  int column = k + int(fanHalfCount);
  vec4 a = texelFetch(fanLights, ivec2(column, 0), 0);
  vec4 b = texelFetch(fanLights, ivec2(column, 1), 0);
  return FanLight(a.xyz, b.xyz, a.w);
}

// The base layer's light, and with `coat` the clear coat's in coatLight: each
// light's spot term is shared by both layers.
vec3 fanLightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
                 float coatF0, out vec3 coatLight) {
  int h = int(fanHalfCount);
  vec3 sum = vec3(0.0);
  coatLight = vec3(0.0);
  for (int k = -h; k <= h; ++k) {
    FanLight light = placedFanLight(k);
    float a = dot(normalize(p - light.centre), light.direction);
    float u = spotWithNoise(a, spotNoise(spotNoiseCoordinate(a))) * fanIntensity * light.weight;
    if (u > 0.0) {
      sum += 0.01 * areaLight(p, n, v, D, S, roughness, F0, light.centre, vec3(1.0, 0.0, 0.0), 0.0, 0.0,
                              fanColour * 100.0, u);
      if (coat) {
        coatLight += 0.01 * areaLight(p, nc, v, vec3(0.0), coatS, 0.08, coatF0, light.centre, vec3(1.0, 0.0, 0.0),
                                      0.0, 0.0, fanColour * 100.0, u);
      }
    }
  }
  return sum;
}

vec3 ringLightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
                  float coatF0, out vec3 coatLight) {
  vec3 sum = vec3(0.0);
  coatLight = vec3(0.0);
  for (int i = 0; i < 10; ++i) {
    float a = float(i) / 10.0 * TAU;
    vec3 centre = vec3(0.0, 5.0, 0.0) + vec3(sin(a), 0.0, cos(a)) * 10.0;
    vec3 colour = (vec3(sin(a), sin(a + TAU / 3.0), sin(a + 2.0 * TAU / 3.0)) + 1.0) / 2.0 + 0.01;
    colour = colour * colour * 2500.0;
    if (ringLightRainbow < 0.5) colour = ringLightColour;
    sum += areaLight(p, n, v, D, S, roughness, F0, centre, vec3(1.0), 0.5, 0.0, colour, 1.0);
    if (coat) coatLight += areaLight(p, nc, v, vec3(0.0), coatS, 0.08, coatF0, centre, vec3(1.0), 0.5, 0.0, colour, 1.0);
  }
  return sum;
}

// Each program lights its world with its own rig: the base layer's light, and
// with `coat` the clear coat's (normal nc, specular coatS, roughness 0.08,
// reflectance coatF0) in coatLight.
vec3 lightRig(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 D, vec3 S, float roughness, float F0, bool coat, vec3 coatS,
              float coatF0, out vec3 coatLight);
// The rig pass's output at `texel`, for a program whose rig has one.
vec4 lightRigTexel(ivec2 texel);

// occlusion: the blurred occlusion estimate, or a negative value where the
// pass applies none. reflectionPass: grey specular colour.
vec3 shadeSurface(vec3 p, vec3 n, vec3 nc, vec3 v, vec3 colour, float metallic, float roughness, vec3 emission,
                  float clearcoat, vec4 reflection, float occlusion, bool reflectionPass) {
  float NoV = saturate(dot(n, v));
  if (grazingRoughness > 0.0) {
    float q = square(square(1.0 - NoV));
    roughness = mix(roughness, min(roughness, 1.0 - q), 0.5);
    roughness = 0.5 * roughness + 0.5 * pow(roughness, 1.0 + q);
  }
  float ao = 1.0;
  float so = 1.0;
  vec3 tint = vec3(1.0);
  if (occlusion >= 0.0) {
    ao = pow(saturate(occlusion), occlusionExponent);
    ao = 1.0 - occlusionStrength * (1.0 - ao);
    tint = mix(occlusionTint, vec3(1.0), ao);
    so = saturate(pow(NoV + ao, roughness) - 1.0 + ao);
  }
  float F0 = metallic;
  float m = smoothstep(0.3, 1.0, metallic);
  vec3 D = colour * square(1.0 - m);
  vec3 S = mix(vec3(1.0 - pow(m, 0.15)), colour, m);
  if (reflectionPass) S = vec3(dot(colour, vec3(0.33)));
  D *= tint;
  float w = saturate(reflection.a * reflectionStrength);
  vec3 env = environmentLighting(p, n, nc, v, roughness, F0, S, D * ao, clearcoat, so * so * (1.0 - w));
  bool coated = clearcoat > 0.0;
  float coatWeight = clearcoat;
  float f0c = clearcoatF0(coatWeight);
  vec3 coat;
  vec3 lights = lightRig(p, n, nc, v, D, S * so * (1.0 - w), roughness, F0, coated, vec3(1.0) * so * (1.0 - w), f0c,
                         coat);
  if (coated) lights = mix(lights, coat, coatWeight * schlick(f0c, 1.0, NoV));
  vec3 reflected = S * reflection.rgb * schlick(F0, saturate(50.0 * F0), NoV) * w * so * so;
  return env + lights + reflected + emission;
}
