// Procedural materials of the ray-marched world, selected by id.
#pragma library distance-functions noise-colour

// Per-band levels for the materials, the world and the overlay; nothing
// uploads them, so they read 0.
layout(location = 680) uniform int bandIndex[13];
layout(location = 700) uniform float bandHistory[156];
layout(location = 950) uniform float bandLevel[13];

// What an object of the world hands to the material functions.
struct MaterialInput {
  int id;
  vec3 colour;
  vec3 position;  // object space
  float scale;
  vec4 params;
};

struct Material {
  vec3 colour;
  float metallic;
  float roughness;
  vec3 emission;
  float clearcoat;
  vec3 subsurface;
  float height;  // bump height in world units
};

struct HitInfo {
  vec3 position;
  vec3 normal;
  vec3 view;  // towards the eye
  float gradientError;
  float one;
  float pixelSize;
};

MaterialInput materialInput(int id, vec3 colour, vec3 position, float scale, vec4 params) {
  MaterialInput m;
  m.id = id;
  m.colour = colour;
  m.position = position;
  m.scale = scale;
  m.params = params;
  return m;
}

MaterialInput defaultMaterialInput() { return materialInput(0, vec3(1.0), vec3(0.0), 1.0, vec4(0.0)); }

Material defaultMaterial() {
  Material m;
  m.colour = vec3(1.0);
  m.metallic = 0.0;
  m.roughness = 0.3;
  m.emission = vec3(0.0);
  m.clearcoat = 0.0;
  m.subsurface = vec3(0.0);
  m.height = 0.0;
  return m;
}

Material blend(Material a, Material b, float t) {
  Material m;
  m.colour = mix(a.colour, b.colour, t);
  m.metallic = mix(a.metallic, b.metallic, t);
  m.roughness = mix(a.roughness, b.roughness, t);
  m.emission = mix(a.emission, b.emission, t);
  m.clearcoat = mix(a.clearcoat, b.clearcoat, t);
  m.subsurface = mix(a.subsurface, b.subsurface, t);
  m.height = mix(a.height, b.height, t);
  return m;
}

#define fbm noiseFbm3

// Cellular noise (Worley): among the 27 cells around x, the two nearest
// feature points. xyz: the nearest one's cell; w: (F2 - F1) / (size / 2).
vec4 voronoi(vec3 x, float size, bool chebyshev) {
  vec3 q = x;
  vec3 home = repeatCell3(q, vec3(size));
  float f1 = 1e10;
  float f2 = 1e10;
  vec3 nearest = home;
  for (int z = -1; z <= 1; ++z) {
    for (int y = -1; y <= 1; ++y) {
      for (int i = -1; i <= 1; ++i) {
        vec3 cell = home + vec3(float(i), float(y), float(z));
        vec3 delta = x - (cell * size + cellHash3(cell) * 1.3 * size / 2.0);
        float d = chebyshev ? maxComponent(abs(delta)) : length(delta);
        if (d < f1) {
          f2 = f1;
          f1 = d;
          nearest = cell;
        } else if (d < f2) {
          f2 = d;
        }
      }
    }
  }
  return vec4(nearest, (f2 - f1) / (size / 2.0));
}

// Plain material with its one noise value, fbm at 200 scaled positions.
Material plainMaterialFinish(MaterialInput m, vec3 emission, float noise) {
  Material r = defaultMaterial();
  r.colour = m.colour;
  r.metallic = m.params.x;
  r.roughness = m.params.y;
  r.emission = emission;
  r.height = noise * m.params.z * 0.01;
  return r;
}

Material plainMaterial(MaterialInput m, vec3 emission) {
  return plainMaterialFinish(m, emission, fbm(200.0 * m.position * m.scale));
}

// The arithmetic of painted metal once its noise is looked up: the Voronoi
// edge distance w and fbm values at 5P, at 15(P + 100 fbm(0.2P)), at
// 13(P + 200 fbm(0.15P + 100)) + 1000, at 15P and at 4P.
Material paintedMetalFinish(MaterialInput m, float w, float f5, float f15, float f13, float f15P, float f4) {
  Material r = defaultMaterial();
  float k = 3.0 * f5 - (m.params.x - 0.5);
  float g = k - w;
  float o = 0.5 + saturate(k) * 0.5 * f15;
  o *= 0.5 + 0.5 * f13;
  o = sqrt(o);
  if (g < 0.0) {
    float paint = saturate(8.0 * w - 2.0 * k);
    r.colour = m.colour * (0.2 + 0.8 * o) * paint;
    r.roughness = 1.0 - (1.0 - (0.7 - o * o)) * paint;
    r.metallic = 0.3;
    r.clearcoat = saturate(-g - 0.5) * f15P * (1.0 - o * o) * paint;
    r.height = (1.0 - sqrt(w)) * 0.05 * square(max(0.0, 0.5 + k));
  } else {
    float bare = smoothstep(0.0, 0.3, g);
    r.metallic = saturate((o - 0.55) * 15.0);
    r.colour = vec3(max((0.5 + (0.5 + 0.9 * f4) * o) * 0.05, 0.8 * r.metallic)) * bare;
    r.roughness = 1.05 - (1.0 - clamp(1.0 - 1.7 * o * o, 0.2, 1.0)) * bare;
    r.height = 0.015 - 0.025 * o;
  }
  r.clearcoat *= m.params.z;
  r.height *= 0.5 / m.scale;
  return r;
}

Material paintedMetal(MaterialInput m) {
  vec3 P = 10.0 * m.position * m.scale;
  float w = voronoi(P + vec3(fbm(10.0 * P)), 1.0, false).w;
  float f15 = fbm(15.0 * (P + vec3(fbm(0.2 * P)) * 100.0));
  float f13 = fbm(13.0 * (P + vec3(fbm(0.15 * P + 100.0)) * 200.0) + 1000.0);
  return paintedMetalFinish(m, w, fbm(5.0 * P), f15, f13, fbm(15.0 * P), fbm(4.0 * P));
}

Material dentedMetal(MaterialInput m) {
  vec3 P = 10.0 * m.position * m.scale;
  float c = 0.0;
  vec3 warped = P + vec3(fbm(10.0 * P)) * 0.4;
  for (int i = 0; i < 4; ++i) {
    vec3 a = warped;
    float size = 1.0 + 0.1 * float(i * i);
    vec3 n = repeatCell3(a, vec3(size));
    a += vec3(cellHash(n), cellHash(n.yzx), cellHash(n.zxy)) * 0.2 * size;
    float u = 4.0 * length(a) / size + 0.2 * cellHash(n.xzy);
    c = max(c, 0.6 * (0.05 + 0.1 * u * u) * smoothstep(1.0, 0.8, u) * (0.5 + cellHash(n.zyx)));
  }
  c *= 0.6 + 0.4 * fbm(80.0 * P);
  c = max(c, 0.2 * square(0.2 + 0.4 * fbm(20.0 * P)));
  float rough = sqrt(c) * (0.6 + 0.4 * fbm(2.5 * P)) * (1.0 + m.params.x);
  Material r = defaultMaterial();
  r.colour = m.colour;
  r.metallic = 1.0;
  r.roughness = rough + 0.25 * m.params.x;
  r.height = fbm(30.0 * P) * m.params.z * 0.001 / m.scale;
  return r;
}

// Glow with its one noise value, fbm at 30 scaled positions.
Material glowMaterialFinish(MaterialInput m, float noise) {
  float f = saturate(m.params.x);
  Material r = defaultMaterial();
  r.colour = vec3(0.5);
  r.roughness = 0.3;
  r.emission = m.colour * pow(0.5 + 0.5 * noise, 3.0 * f) * (1.0 + 5.0 * f);
  return r;
}

Material glowMaterial(MaterialInput m) { return glowMaterialFinish(m, fbm(30.0 * m.position * m.scale)); }

// The plain materials (0 and 7) and glow (3) take one fbm value each, at
// different scales: one lookup serves them all, each pixel at its own scale.
Material plainOrGlowMaterial(MaterialInput m) {
  float noise = fbm((m.id == 3 ? 30.0 : 200.0) * m.position * m.scale);
  if (m.id == 3) return glowMaterialFinish(m, noise);
  return plainMaterialFinish(m, m.id == 0 ? max(0.0, m.params.w - 1.0) * m.colour : m.colour, noise);
}

Material emitterMaterial(MaterialInput m) {
  Material r = defaultMaterial();
  r.colour = vec3(0.0);
  r.metallic = 1.0;
  r.roughness = 1.0;
  r.emission = m.colour;
  return r;
}

// The arithmetic of wet rock once its noise is looked up, at S = 10 scale
// position warped into P: the Voronoi cell v of P and fbm values at 39S,
// 12P, 47.5(S + P), S (60, 3, 60), the hit's scaled position X (20, 1, 20)
// and S (40, 2, 40).
Material wetRockFinish(MaterialInput m, HitInfo hit, vec4 v, float f39, float f12, float f47, float f60, float fX,
                       float f40) {
  float a = (smoothstep(-0.1, 0.3, v.w) - 0.7) * smoothstep(-0.1, 0.5, f39);
  float h = -0.5 * square(1.0 - a);
  vec3 colour = vec3(0.5 * saturate(h + 2.0) * (0.5 + 0.5 * f12));
  h += f47;
  vec3 n = hit.normal;
  float g = length(n.zx);
  colour = mix(colour, vec3(0.09, 0.04, 0.01), smoothstep(0.0, 0.7, max(0.0, f60) * g));
  float b = fX;
  float wet = (1.0 - g) * (0.4 + 0.5 * b) + 0.6 * g * b + 2.0 * g * smoothstep(0.0, 1.0, f40) +
              0.5 * (smoothstep(-1.0, 0.1, n.y) - 0.5) + 0.1 * m.params.z - 0.5;
  Material r = defaultMaterial();
  r.clearcoat = smoothstep(0.01, 0.03, wet);
  float A = smoothstep(0.0, 0.03, wet);
  float B = smoothstep(-0.1, 0.0, wet);
  r.colour = colour * (1.0 - 0.5 * A) * (1.0 - 0.5 * B);
  r.roughness = 0.6 + A - 0.25 * B;
  r.metallic = 0.0;
  r.height = h * 0.002 / m.scale;
  return r;
}

Material wetRock(MaterialInput m, HitInfo hit) {
  vec3 P = 10.0 * m.position * m.scale;
  vec3 S = P;
  P += vec3(fbm(23.0 * P)) * 0.2;
  P += vec3(fbm(5.0 * P));
  vec3 X = hit.position * m.scale;
  return wetRockFinish(m, hit, voronoi(P, 0.5, false), fbm(39.0 * S), fbm(12.0 * P), fbm(47.5 * (S + P)),
                       fbm(S * vec3(60.0, 3.0, 60.0)), fbm(X * vec3(20.0, 1.0, 20.0)), fbm(S * vec3(40.0, 2.0, 40.0)));
}

// Painted metal and wet rock each take one Voronoi lookup and eight fbm
// values, in orders whose dependencies interleave. A software renderer runs
// every material of a world in every pixel, so a world with both takes one
// set of lookups, each pixel with its own material's arguments (the same
// arithmetic as each material alone).
Material paintedMetalOrWetRock(MaterialInput m, HitInfo hit) {
  bool rock = m.id == 5;
  vec3 P = 10.0 * m.position * m.scale;
  float a = fbm(rock ? 23.0 * P : 10.0 * P);
  vec3 R = P + vec3(a) * 0.2;
  float b = fbm(rock ? 5.0 * R : 5.0 * P);
  R += vec3(b);
  vec4 v = voronoi(rock ? R : P + vec3(a), rock ? 0.5 : 1.0, false);
  float c = fbm(rock ? 39.0 * P : 0.2 * P);
  float d = fbm(rock ? 12.0 * R : 15.0 * (P + vec3(c) * 100.0));
  float e = fbm(rock ? 47.5 * (P + R) : 0.15 * P + 100.0);
  float f = fbm(rock ? P * vec3(60.0, 3.0, 60.0) : 13.0 * (P + vec3(e) * 200.0) + 1000.0);
  float g = fbm(rock ? (hit.position * m.scale) * vec3(20.0, 1.0, 20.0) : 15.0 * P);
  float h = fbm(rock ? P * vec3(40.0, 2.0, 40.0) : 4.0 * P);
  return rock ? wetRockFinish(m, hit, v, c, d, e, f, g, h) : paintedMetalFinish(m, v.w, b, d, f, g, h);
}

Material ringGrain(MaterialInput m) {
  vec3 P = 20.0 * m.position.xzy * m.scale;
  P += 0.7 * vec3(fbm(P * vec3(3.0, 3.0, 1.0)));
  float f = 0.6 - 0.4 * fbm(P * vec3(20.0, 20.0, 5.0));
  P += 0.1 * vec3(fbm(P * vec3(20.0, 20.0, 5.0)));
  float radius = 30.0 * length(P.xy);
  float k = radius + 5.0 * valueNoise3D(vec3(0.05 * radius));
  vec3 W = P;
  W.xy = normalize(P.xy) * floor(k / TAU + 0.2);
  float c = 0.5 * fbm(W * vec3(100.0, 100.0, 150.0));
  float ring = fract(k / TAU);
  float z = square(smoothstep(0.0, 0.8, ring) * smoothstep(1.0, 0.8, ring));
  f *= 1.0 - 0.8 * z;
  f = 1.0 - square(1.0 - f);
  c *= 1.0 - z * z;
  vec3 colour = vec3(0.97, 0.35, 0.12) * (1.0 + c) + (0.5 + 0.5 * valueNoise3D(vec3(0.05 * k))) * vec3(0.1, -0.05, 0.02);
  f *= 1.0 + 0.4 * fbm(P * vec3(51.0, 51.0, 10.0) + vec3(0.0, 0.0, 5.0 * (k + sin(0.5 * k))));
  float h = fbm(P * vec3(204.0, 204.0, 32.0)) * f - f - 0.4 * c;
  f = max(0.0, f);
  Material r = defaultMaterial();
  r.colour = colour * 0.6 * f * f;
  r.metallic = 0.05;
  r.roughness = 0.3 + 0.7 * f;
  r.subsurface = square(f * f) * vec3(1.0, 0.1, 0.0) * max(0.0, m.params.z);
  r.height = h * 0.0005 / m.scale;
  return r;
}

float lensProfile(vec2 u) {
  return 1.0 - clamp(max(length(u - vec2(0.9, 0.0)) - 0.95, length(u + vec2(0.9, 0.0)) - 0.95), 0.0, 0.05) / 0.05;
}

Material embossedLenses(MaterialInput m) {
  vec3 P = 10.0 * m.position * m.scale;
  vec3 X = P + vec3(0.5, 0.0, 0.5);
  vec2 a = P.xz;
  vec2 b = X.xz;
  repeatCell2(a, vec2(1.0));
  repeatCell2(b, vec2(1.0));
  rotateQuarterPi(a);
  rotateQuarterPi(b);
  b = b.yx;
  Material r = defaultMaterial();
  r.colour = vec3(0.6);
  r.metallic = 1.0;
  r.roughness = m.params.y;
  r.height = max(lensProfile(a), lensProfile(b)) * 0.001 / m.scale;
  return r;
}

float circuitLine(vec2 u) {
  u *= 10.0;
  float n = floor(u.x) + 100.0 * floor(u.y);
  vec2 f = fract(u);
  float l = fract(1000.0 * sin(345.2345 * n)) > 0.5 ? f.x : f.y;
  return smoothstep(0.4, 0.3, l) * smoothstep(0.2, 0.4, l);
}

Material circuitPanels(MaterialInput m, vec3 emissionColour) {
  vec3 P = 10.0 * m.position * m.scale;
  float G = 1.0 - max(circuitLine(P.xy), max(circuitLine(P.xz), circuitLine(P.yz)));
  vec4 v = voronoi(P, 0.3, true);
  float t = G * smoothstep(0.2, 0.3, v.w) * smoothstep(0.5, 0.4, v.w) + (1.0 - G) * smoothstep(0.4, 0.5, v.w) +
            0.5 * G * smoothstep(0.1, 0.0, v.w) + 0.5 * smoothstep(0.6, 0.7, v.w);
  t = saturate(2.0 * t * t);
  float e = square(max(0.0, bandLevel[4] * t * sin(1729.0 * length(v.xyz) + float(bandIndex[4]))));
  Material r = defaultMaterial();
  r.colour = m.colour * (0.2 + 0.8 * (1.0 - t));
  r.metallic = 1.0;
  r.roughness = 0.1 + 0.5 * t;
  r.emission = emissionColour * e;
  r.height = t * 0.0002 / m.scale * m.params.x;
  return r;
}

Material corrodedMetal(MaterialInput m) {
  vec3 P = 10.0 * m.position * m.scale;
  float i = fbm(15.0 * P);
  float g = fbm(100.0 * P);
  vec3 metalColour = mix(vec3(0.8, 0.35, 0.13), vec3(0.16, 0.1, 0.024), 0.5 + 0.5 * i);
  vec3 X = P + vec3(fbm(P)) * 4.0 + vec3(1.0, 1.0, -1.0) * 0.05 * g;
  float S = 0.0;
  for (int k = 0; k < 3; ++k) {
    float fk = float(k);
    rotateBy(X.xz, 0.4);
    float c = 0.5 * (1.0 + fk);
    vec3 a = 5.0 * c * X + vec3(0.2341 * fk);
    vec3 n = repeatCell3(a, vec3(0.5));
    float u = 2.0 * length(a);
    float j1 = smoothstep(0.5, 0.1, u) / (0.05 + u * u) * max(0.0, -0.9 + cellHash(100.0 * n + 1000.0 * fk)) / (c * c);
    if (k > 0) {
      a = a.yzx;
      n = n.yzx;
    }
    float l = 2.0 * abs(a.x);
    float j2 = smoothstep(0.5, 0.1, l) / (0.03 + l * l) * max(0.0, -1.3 + cellHash(vec3(100.0 * n.x + 1000.0 * fk))) *
               max(0.0, abs(i) - 0.2) / c;
    S = max(S, max(c * j1, j2));
  }
  float mm = fbm(62.0 * X);
  Material crust = defaultMaterial();
  crust.colour = vec3(0.13, 0.14, 0.12) * max(0.0, 0.6 + 0.4 * (g + mm));
  crust.metallic = 0.0;
  crust.roughness = 1.5 - 0.8 * g;
  Material metal = defaultMaterial();
  metal.colour = metalColour;
  metal.metallic = 1.0;
  metal.roughness = 0.2 + 0.6 * (0.35 + 0.05 * i + 0.2 * fbm(42.0 * P) + 0.1 * mm);
  float cover = max(max(0.0, 2.0 * (0.5 * i + mm + 0.1 * g - 0.3)) + 0.03 * S, 0.07 * S);
  Material r = blend(metal, crust, smoothstep(0.0, 1.0, cover));
  r.height = (-0.05 * S - 4.0 * cover * cover * (1.0 + g) + 10.0 * i + g) * 0.00035 / m.scale;
  return r;
}

// The two worlds differ in material 5 and in the glow of material 8.
Material worldMaterial5(MaterialInput m, HitInfo hit);
vec3 panelEmissionColour();

// A program built for a set of material ids (MATERIAL_SET, bit k for id k)
// leaves the others out: its caller knows that no object records them.
#ifndef MATERIAL_SET
#define MATERIAL_SET 0x3ff
#endif

// A world whose material 5 is wet rock (WET_ROCK_MATERIAL5, defined by its
// text) takes painted metal and wet rock from one set of lookups.
#if defined(WET_ROCK_MATERIAL5) && (MATERIAL_SET & 0x022) == 0x022
#define PAINT_AND_ROCK_SHARED 1
#else
#define PAINT_AND_ROCK_SHARED 0
#endif

// Ids outside 0 to 9 get the default material.
Material worldMaterial(MaterialInput m, HitInfo hit) {
#if PAINT_AND_ROCK_SHARED
  if (m.id == 1 || m.id == 5) return paintedMetalOrWetRock(m, hit);
#endif
#if (MATERIAL_SET & 0x089) != 0
  if (m.id == 0 || m.id == 3 || m.id == 7) return plainOrGlowMaterial(m);
#endif
  switch (m.id) {
#if (MATERIAL_SET & 0x002) != 0 && !PAINT_AND_ROCK_SHARED
    case 1: return paintedMetal(m);
#endif
#if (MATERIAL_SET & 0x004) != 0
    case 2: return dentedMetal(m);
#endif
#if (MATERIAL_SET & 0x010) != 0
    case 4: return emitterMaterial(m);
#endif
#if (MATERIAL_SET & 0x020) != 0 && !PAINT_AND_ROCK_SHARED
    case 5: return worldMaterial5(m, hit);
#endif
#if (MATERIAL_SET & 0x040) != 0
    case 6: return embossedLenses(m);
#endif
#if (MATERIAL_SET & 0x100) != 0
    case 8: return circuitPanels(m, panelEmissionColour());
#endif
#if (MATERIAL_SET & 0x200) != 0
    case 9: return corrodedMetal(m);
#endif
    default: return defaultMaterial();
  }
}

#undef fbm
