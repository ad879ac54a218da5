// The ray-march renderer shared by both worlds: ray generation, the coarse
// cone march, the sphere tracer, and the four passes of the march graph
// (coarse, primary G-buffer, reflection, final). The program text supplies
// the world (evaluateWorld, groundInput), its light rig and its two differing
// materials, and calls marchPass() from main. Every call of the world or of
// the materials inlines all of it, so each is called from one place only.
#pragma library distance-functions noise-colour march-materials march-shading march-sky march-world
#pragma library half-field-of-view

layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 screenPosition;
layout(location = 0) out vec4 output0;
layout(location = 1) out vec4 output1;
layout(location = 2) out vec4 output2;
layout(location = 3) out vec4 output3;

// Scene time: declared for the scene's write, without effect on the image.
layout(location = 0) uniform float time;
layout(location = 1) uniform vec3 cameraPosition = vec3(1.0);
layout(location = 2) uniform vec3 cameraForward = vec3(0.0, 0.0, -1.0);
layout(location = 3) uniform vec3 cameraUp = vec3(0.0, 1.0, 0.0);
layout(location = 4) uniform float fieldOfView = 60.0;
layout(location = 10) uniform float maxIterations = 80.0;
layout(location = 11) uniform float farDistance = 1000.0;
layout(location = 12) uniform float minRayDistance = 0.0;
layout(location = 13) uniform float stepScale = 1.0;
layout(location = 14) uniform float maxRelaxation = 1.0;
layout(location = 15) uniform float refineIterations = 3.0;
layout(location = 18) uniform float roughnessPerError = 50.0;
layout(location = 19) uniform float fogExponent = 10.0;
layout(location = 24) uniform float viewMode = 0.0;
// A variant built for a show that keeps a value the whole time (FIXED_...)
// reads it as that constant, and the branches it turns off fold away.
#ifdef FIXED_VIEW_MODE
#define viewMode FIXED_VIEW_MODE
#endif
layout(location = 25) uniform float missThreshold = 10.0;
layout(location = 26) uniform float normalEpsilonScale = 1.0;
layout(location = 27) uniform vec3 fogColour = vec3(0.05, 0.1, 0.15);
layout(location = 29) uniform float backgroundRoughness = 0.3;
#ifdef FIXED_BACKGROUND_ROUGHNESS
#define backgroundRoughness FIXED_BACKGROUND_ROUGHNESS
#endif
layout(location = 30) uniform vec3 backgroundTint = vec3(1.0);
layout(location = 32) uniform float parameterOverlay = 0.0;
#ifdef FIXED_PARAMETER_OVERLAY
#define parameterOverlay FIXED_PARAMETER_OVERLAY
#endif
layout(location = 34) uniform float analyticSky = 0.0;
#ifdef FIXED_ANALYTIC_SKY
#define analyticSky FIXED_ANALYTIC_SKY
#endif
layout(location = 38) uniform float bumpMapping = 1.0;
#ifdef FIXED_BUMP_MAPPING
#define bumpMapping FIXED_BUMP_MAPPING
#endif
layout(location = 42) uniform float planeOnly = 0.0;
#ifdef FIXED_PLANE_ONLY
#define planeOnly FIXED_PLANE_ONLY
#endif
layout(location = 43) uniform float coarseIterations = 96.0;
layout(location = 44) uniform float orthoBlend = 0.0;
#ifdef FIXED_ORTHO_BLEND
#define orthoBlend FIXED_ORTHO_BLEND
#endif
layout(location = 45) uniform float orthoScale = 100.0;
layout(location = 53) uniform float groundHeight = 0.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 1001) uniform float captureFlag;
layout(location = 1023) uniform float passIndex = 0.0;

// Pass inputs. Coarse distances (primary pass); G-buffer (reflection and
// final passes); reflections and occlusion (final pass).
layout(binding = 0) uniform sampler2D input0;
layout(binding = 1) uniform sampler2D input1;
layout(binding = 2) uniform sampler2D input2;
layout(binding = 3) uniform sampler2D input3;
layout(binding = 4) uniform sampler2D reflectionImage;
layout(binding = 5) uniform sampler2D blurredOcclusion;
layout(binding = 6) uniform sampler2D rawOcclusion;

// Per 4 x 8 tile, the largest scaled iteration count of the primary pass.
layout(binding = 1, r32i) uniform coherent iimage2D costMap;

// The ground's material input at a point of the plane.
MaterialInput groundInput(vec3 p);

const float kNoPlane = 99999999.0;

struct Ray {
  vec3 origin;
  vec3 direction;
  vec3 cameraDirection;  // g: camera space, not normalised
  vec2 aspectPosition;   // a: aspect-corrected screen position
  ivec2 pixel;           // j
  float pixelRadius;     // c: half the angular height of a pixel
  float halfAngle;       // h
};

Ray primaryRay() {
  Ray ray;
  vec2 s = 1.0 / inverseResolution;
  vec2 q = screenPosition;
  vec2 a = q * vec2(s.x / s.y, 1.0);
  ray.aspectPosition = a;
  ray.pixel = ivec2(floor((q / 2.0 + 0.5) * s));
  vec3 right = cross(cameraForward, cameraUp);
  float h = halfFieldOfView(fieldOfView);
  ray.halfAngle = h;
  ray.pixelRadius = tan(h) / s.y;
  vec3 g = vec3(a.x / 2.0, a.y / 2.0, -0.5 / tan(h));
  vec3 d = normalize(right * g.x + cameraUp * g.y - cameraForward * g.z);
  vec3 o = cameraPosition + time * 0.0;
  float b = orthoBlend;
  float L = 0.5 * tan(h) * orthoScale;
  o = mix(o, o + L * a.x * right + L * a.y * cameraUp, b);
  g = mix(g, vec3(0.0, 0.0, -1.0), saturate(b));
  d = mix(d, cameraForward, saturate(b));
  ray.origin = o;
  ray.direction = d;
  ray.cameraDirection = g;
  return ray;
}

// Distance along the ray to the ground plane; kNoPlane for rays that never
// meet it.
float planeDistance(vec3 o, vec3 d) { return d.y < 0.0 ? (o.y - groundHeight) / (-d.y) : kNoPlane; }

// Cone march for the 8 x 8 block of the pixel: the distance at which the
// cone around the block first comes close to a surface, a safe start for
// every primary ray of the block.
float coneMarch(Ray ray) {
  vec2 a = ray.aspectPosition;
  float e = inverseResolution.y;
  vec2 u1 = a + e * (a.x < a.y ? vec2(1.0, -1.0) : vec2(-1.0, 1.0));
  vec2 u2 = a + e * (-a.x < a.y ? vec2(-1.0, -1.0) : vec2(1.0, 1.0));
  vec2 u = abs(u1.x - u1.y) < abs(u2.x + u2.y) ? u1 : u2;
  vec3 corner = normalize(vec3(u.x, u.y, -1.0 / tan(fieldOfView * PI / 360.0)));
  float sigma = dot2(cross(ray.cameraDirection, corner));
  float k = sigma / (1.0 - sigma);
  vec3 o = ray.origin;
  vec3 d = ray.direction;
  float t = 0.001;
  float r = 0.0;
  float side = 1.0;
  float back = 0.0;
  int limit = int(coarseIterations);
  // Iteration -1 measures the start.
  for (int i = -1; i < limit; ++i) {
    float f = worldDistance(o + d * (t + r));
    if (i < 0) {
      r = f;
      side = r < 0.0 ? -1.0 : 1.0;
      float c = t * k / (k + 1.0);
      float e2 = t * c - r * r / (k + 1.0);
      back = sqrt(c * c - e2) - c;
      continue;
    }
    float next = max(side * f, 0.0);
    float c = (t + r) * k / (k + 1.0);
    float e2 = (t + r) * c - next * next / (k + 1.0);
    float g2 = c * c - e2;
    float w = sqrt(g2);
    if (g2 <= 0.0 || r >= (w + c) + back || t > farDistance) break;
    back = w - c;
    t += r;
    r = next;
  }
  return min(farDistance, t + back);
}

struct Trace {
  float t;
  float iterations;  // relative to the limit
  float error;       // best relative error
};

// Sphere tracing with over-relaxation (Keinert et al., "Enhanced Sphere
// Tracing", 2014) and a plane shortcut: P is the distance to the ground.
Trace sphereTrace(vec3 o, vec3 d, int N, float c, float P, float t0) {
  float omegaMax = maxRelaxation;
  bool relaxed = omegaMax > 1.0;
  float omega = omegaMax;
  float t = t0;
  float bestError = 99999999.0;
  float bestT = t0;
  float previousRadius = 0.0;
  float stepLength = 0.0;
  float increment = 1.0 / float(max(N, 1));
  float x = 0.0;
  for (; x < 1.0; x += increment) {
    float r = worldDistance(o + d * t);
    float R = abs(r);
    bool failed = false;
    if (relaxed) {
      failed = R + previousRadius < stepLength;
      if (failed) {
        stepLength -= omega * stepLength;
        omega = 1.0;
      } else {
        omega = clamp(max((R - previousRadius) / stepLength, 0.0) + omega, 1.0, omegaMax);
        stepLength = r * omega;
      }
    } else {
      stepLength = r;
    }
    previousRadius = R;
    float e = R / t;
    if (e < bestError && !failed) {
      bestT = t;
      bestError = e;
    }
    if ((e < c && !failed) || t > farDistance) break;
    t += stepLength * stepScale;
    if (t >= P) return Trace(P, x, 0.0);
    if (t > farDistance) {
      bestT = farDistance;
      bestError = 0.0;
      break;
    }
  }
  if (bestError > c * missThreshold) {
    bestT = min(farDistance, P);
    bestError = 0.0;
  }
  return Trace(bestT, x, bestError);
}

// Central-difference gradient of the distance field (not divided by 2 eps),
// one world evaluation in a loop over the six taps.
vec3 distanceGradient(vec3 p, float eps) {
  vec3 G = vec3(0.0);
  for (int i = 0; i < 6; ++i) {
    vec3 axis = vec3(equal(ivec3(i / 2), ivec3(0, 1, 2)));
    float side = (i & 1) == 0 ? 1.0 : -1.0;
    G += axis * side * worldDistance(p + axis * side * eps);
  }
  return G;
}

bool isFiniteVec(vec3 v) { return !isBad(v); }

// Surface-gradient bump mapping (Mikkelsen, "Bump Mapping Unparametrized
// Surfaces on the GPU", 2010) from screen derivatives of position and height.
vec3 bumpNormal(vec3 n, vec3 dpdx, vec3 dpdy, float dhdx, float dhdy) {
  vec3 r1 = cross(dpdy, n);
  vec3 r2 = cross(n, dpdx);
  vec3 grad = (r1 * dhdx + r2 * dhdy) / dot(dpdx, r1);
  vec3 nb = normalize(n - grad);
  if (dot(nb, n) < acos(PI / 4.0)) nb = 0.5 * (n + normalize(nb - n * dot(nb, n)));
  return nb;
}

bool sliceOnPlane() { return (viewMode >= 2.0 && viewMode < 3.0) || (viewMode >= 0.5 && viewMode < 1.0); }

// A slice of the distance field on the ground plane, with iso-lines at two
// decades chosen by the viewing scale; in mode 2.5 the camera's forward line
// and the first sphere-tracing circles from its foot point.
vec3 distanceSlice(vec3 p, vec3 d, float a, vec2 gradient, float t, float c) {
  float H = cameraPosition.y - groundHeight;
  float z = 20.0 * max(0.001, abs(d.y)) / abs(H);
  float decade = log(z) / log(10.0);
  float k = floor(decade);
  float phase = fract(decade);
  vec3 colour = heatRampBright(log(1.0 + abs(a / H)));
  if (a < 0.0) colour = colour.grb * 3.0;
  float l1 = pow(0.5 + 0.5 * cos(TAU * a * pow(10.0, k)), 10.0) * (1.0 - linearStep(0.5, 1.0, phase));
  float l2 = pow(0.5 + 0.5 * cos(TAU * a * pow(10.0, k + 1.0)), 10.0) * linearStep(0.0, 0.5, phase);
  colour *= 0.1 + 0.9 * (1.0 - l1) * (1.0 - l2);
  float rho = max(0.0, length(gradient) / t * abs(d.y) - c);
  colour += vec3(1000.0, 1000.0, 0.0) * saturate(1000.0 * rho * rho * rho);
  if (viewMode >= 2.5 && viewMode < 3.0) {
    float width = 0.05 / z;
    vec2 foot = cameraPosition.xz;
    vec2 ahead = normalize(cameraForward.xz);
    vec2 q = p.xz - foot;
    float along = dot(q, ahead);
    if (along > 0.0 && abs(q.x * ahead.y - q.y * ahead.x) < width) colour = vec3(2.0, 0.0, 0.0);
    vec2 at = foot;
    for (int i = 0; i < 15; ++i) {
      float r = abs(worldDistance(vec3(at.x, groundHeight, at.y)));
      if (abs(distance(p.xz, at) - r) < width) colour = vec3(0.0);
      at += ahead * r;
    }
  }
  return colour;
}

// The ground's material where it shows the distance slice: emissive in
// modes 0.5 to 0.999, the slice as albedo in mode 2.
Material sliceMaterial(vec3 slice) {
  Material m = defaultMaterial();
  if (viewMode >= 0.5 && viewMode < 1.0) {
    m.colour = 0.1 * slice;
    m.metallic = 0.05;
    m.roughness = 0.5;
    m.emission = 0.2 * slice;
  } else {
    m.colour = slice;
  }
  return m;
}

void writeOutputs(vec4 a, vec4 b, vec4 c, vec4 d) {
  output0 = a;
  output1 = b;
  output2 = c;
  output3 = d;
}

// Band meters over the picture: one needle and one column of cells per band.
vec3 parameterOverlayOn(vec3 image, vec2 uv) {
  vec2 x = (uv - vec2(0.8, 0.2)) * 3.5;
  if (sdBox2D(x, vec2(0.5, 0.55)) - 0.1 > 0.0) return image;
  x += vec2(0.5, 0.45);
  float e = repeatAxisLimited(x.x, 1.0 / 12.0, 0.0, 12.0);
  int band = int(e);
  vec3 k = vec3(0.5 + 0.5 * sin(e), 0.5 + 0.5 * cos(e), 0.5 + 0.5 * sin(e / 2.0));
  vec3 o = vec3(0.0);
  float opacity = 0.8;
  vec2 y = x * vec2(16.0, 9.0) / 9.0 + vec2(0.0, 0.13);
  rotateBy(y, float(bandIndex[band]) * TAU / 16.0);
  if (sdBox2D(y, vec2(0.06, 0.015)) < 0.0) o += k * (1.0 + 10.0 * bandLevel[band]) * 10.0;
  float r = repeatAxisLimited(x.y, 1.0 / 11.0, 0.0, 11.0);
  vec3 outline = k * bandLevel[band] * 100.0;
  o += abs(sdBox2D(x - vec2(0.0, 0.5), vec2(1.0 / 12.0 / 3.5 + 0.01, 0.57))) < 0.008 ? outline : 0.005 * outline;
  if (sdBox2D(x, vec2(1.0 / 12.0 - 0.03, 1.0 / 11.0 - 0.01) / 3.5) < 0.005) {
    o += k * (0.5 + 100.0 * bandHistory[clamp(12 * band + int(r), 0, 155)]);
    opacity = 1.0;
  }
  return image * (1.0 - opacity) + o * opacity;
}

// Buffers the final pass shows instead of the lit picture, by view mode.
bool showsBuffer(out vec4 shown, vec4 g0, vec4 reflection) {
  float t = g0.a;
  if (viewMode >= 1.0 && viewMode <= 4.0) {
    shown = g0;
  } else if (viewMode > 4.0 && viewMode < 5.0) {
    vec2 quadrant = step(0.5, texCoord);
    ivec2 at = ivec2(fract(texCoord * 2.0) / inverseResolution);
    vec4 b0 = texelFetch(input0, at, 0);
    vec4 b1 = texelFetch(input1, at, 0);
    vec4 b2 = texelFetch(input2, at, 0);
    vec4 b3 = texelFetch(input3, at, 0);
    vec3 c = quadrant.y > 0.5 ? (quadrant.x < 0.5 ? b0.rgb : vec3(b1.a))
                              : (quadrant.x < 0.5 ? vec3(b2.a) + vec3(b3.a, 0.0, 0.0) : b2.rgb);
    shown = vec4(c, b0.a);
  } else if (viewMode == 5.0) {
    shown = reflection;
  } else if (viewMode == 6.0) {
    shown = vec4(3.0 * pow(texture(rawOcclusion, texCoord).rrr, vec3(occlusionExponent)), t);
  } else if (viewMode == 7.0) {
    shown = vec4(3.0 * pow(texture(blurredOcclusion, texCoord).rrr, vec3(occlusionExponent)), t);
  } else if (viewMode == 8.0) {
    shown = vec4(heatRampBright(log2(1.0 + t / farDistance)) * square(1.0 + 0.5 * sin(20.0 * PI * t)), t);
  } else {
    return false;
  }
  return true;
}

// What the surface passes shade, from the G-buffer or from a traced hit.
struct Surface {
  vec3 p;
  vec3 n;
  vec3 nc;
  vec3 colour;
  float metallic;
  float roughness;
  vec3 emission;
  float clearcoat;
};

void marchPass() {
  int pass = int(passIndex + 0.5);
#ifdef PASS_VARIANT
  // Built for one pass: the other passes' code folds away.
  pass = PASS_VARIANT;
#endif
  if (pass == MARCH_PASS_LIGHT_RIG) {
    writeOutputs(lightRigTexel(ivec2(gl_FragCoord.xy)), vec4(0.0), vec4(0.0), vec4(0.0));
    return;
  }
  Ray ray = primaryRay();
  float far = farDistance;
  vec3 o = ray.origin;
  vec3 d = ray.direction;
  float c = ray.pixelRadius;
  ivec2 j = ray.pixel;
  if (pass == MARCH_PASS_FINAL_MASK) {
    // Sorts the final pass's pixels for its two variants (FINAL_CLASS): it
    // keeps those that show a surface and discards the background.
    if (!(texelFetch(input0, j, 0).a < 0.999 * far)) discard;
    writeOutputs(vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));
    return;
  }
  if (pass == MARCH_PASS_COARSE) {
    writeOutputs(vec4(0.0, 0.0, 0.0, coneMarch(ray)), vec4(0.0), vec4(0.0), vec4(0.0));
    return;
  }
  bool primary = pass == MARCH_PASS_PRIMARY;
  bool reflected = pass == MARCH_PASS_REFLECTION;
  bool final = !primary && !reflected;

  Surface s;
  vec4 reflection = vec4(0.0);
  float occlusion = -1.0;
  float t;
  bool background = false;
  if (final) {
    vec4 g0 = texelFetch(input0, j, 0);
    vec4 g1 = texelFetch(input1, j, 0);
    vec4 g2 = texelFetch(input2, j, 0);
    vec4 g3 = texelFetch(input3, j, 0);
    reflection = textureLod(reflectionImage, texCoord, 0.0);
    vec4 shown;
    if (showsBuffer(shown, g0, reflection)) {
      writeOutputs(shown, vec4(0.0), vec4(0.0), vec4(0.0));
      return;
    }
    t = g0.a;
    background = !(t < 0.999 * far);
#ifdef FINAL_CLASS
    // Drawn over the pixels of one class only (0: background, 1: surface),
    // sorted by the mask pass by the same test.
    background = FINAL_CLASS == 0;
#endif
    s = Surface(o + d * t, normalize(g1.rgb), normalize(g3.rgb), g0.rgb, g1.a, g2.a, g2.rgb, g3.a);
    if (captureFlag == 0.0) occlusion = texture(blurredOcclusion, texCoord).r;
  } else {
    // Primary rays start at the coarse distance; mirror rays leave the
    // G-buffer's surface, nudged off it by a few pixel footprints.
    int N = int(maxIterations);
    float t0 = 0.0;
    float tp = 0.0;
    if (primary) {
      if (viewMode == 3.0 && all(lessThanEqual(vec2(j), (1.0 / inverseResolution) / 8.0))) {
        float coarse = texelFetch(input0, j, 0).a;
        writeOutputs(vec4(heatRampBright(log2(1.0 + coarse / far)), far), vec4(0.0), vec4(0.0), vec4(0.0));
        return;
      }
      t0 = texelFetch(input0, j / 8, 0).a;
    } else {
      ivec2 at = 2 * j;
      tp = texelFetch(input0, at, 0).a;
      vec3 normal = texelFetch(input1, at, 0).rgb;
      if (reflectionStrength == 0.0 || tp > 0.999 * far) {
        writeOutputs(vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));
        return;
      }
      o = o + d * tp;
      d = reflect(d, normal);
      o += (10.0 * d + 2.0 * normal) * 0.1 * c * tp;
      N = int(0.7 * maxIterations);
      t0 = minRayDistance;
    }
    float P = planeDistance(o, d);
    t0 = min(t0, P);
    Trace trace = sphereTrace(o, d, N, c, P, t0);
    if (planeOnly > 0.0) trace = Trace(P, trace.iterations, 0.0);
    if (primary) imageAtomicMax(costMap, ivec2(gl_FragCoord.xy) / ivec2(4, 8), int(trace.iterations * float(N)));

    t = trace.t;
    bool hit = t < far;
    bool onPlane = t == P;
    if (reflected && !hit) {
      writeOutputs(vec4(0.0, 0.0, 0.0, far), vec4(0.0), vec4(0.0), vec4(0.0));
      return;
    }
    float ts = t;
    // Mirror rays use a wider footprint: their hits are seen blurred.
    float footprint = primary ? ts : min(far, 2.5 * (t + tp));
    vec3 p = o + d * min(t, far);
    vec3 n = vec3(0.0, 1.0, 0.0);
    float phi = 0.0;
    if (hit && !onPlane) {
      float E = trace.error;
      int refine = primary ? int(refineIterations) : 0;
      for (int i = 0; i < refine; ++i) {
        E = c * distance(o, p);
        p = p - d * (E - worldDistance(p));
      }
      if (primary) {
        E = c * distance(o, p);
        t = distance(o, p);
      }
      float eps = max(0.00005, max(abs(E) / 2.0, footprint * c * normalEpsilonScale));
      vec3 G = distanceGradient(p, eps);
      n = G / max(0.0000001, length(G));
      phi = length(G) - 2.0 * eps;
    }
    // Screen derivatives stay outside the branches that differ per pixel.
    vec3 nY = dFdy(n);
    if (primary && hit && !onPlane && dot(n, d) > 0.0) {
      vec3 flipped = n - nY * sign(mod(float(j.x), 2.0) - 0.5);
      if (isFiniteVec(flipped)) n = flipped;
    }

    MaterialInput input_ = defaultMaterialInput();
    float a = 0.0;
    if (hit) a = worldRecord(p, input_);
    vec3 slice = vec3(0.0);
    if (sliceOnPlane()) {
      vec2 gradient = primary ? vec2(dFdx(a), dFdy(a)) : vec2(0.0);
      if (onPlane) slice = distanceSlice(p, d, a, gradient, t, primary ? c : 0.0);
    }
    HitInfo info = HitInfo(p, n, -d, phi, 1.0, footprint * c);
    Material m = defaultMaterial();
    if (hit) {
      if (onPlane) input_ = groundInput(p);
      m = onPlane && sliceOnPlane() ? sliceMaterial(slice) : worldMaterial(input_, info);
    }
    float roughness = max(m.roughness, abs(phi) * roughnessPerError);

    if (reflected) {
      s = Surface(p, n, n, m.colour, saturate(m.metallic), roughness, m.emission, m.clearcoat);
    } else {
      float tx = dFdx(t);
      float ty = dFdy(t);
      vec3 nx = dFdx(n);
      vec3 ny = dFdy(n);
      vec3 px = dFdx(p);
      vec3 py = dFdy(p);
      float depthChange = max(abs(tx), abs(ty)) / t;
      float hb = m.height * sqrt(max(0.0, dot(-n, d)));
      float hx = dFdx(hb);
      float hy = dFdy(hb);
      vec3 nb = n;
      if (bumpMapping > 0.0 && depthChange <= 0.05) {
        vec3 v = vec3(length(nx), length(ny), depthChange);
        nb = bumpNormal(n, px, py, hx, hy);
        nb = normalize(mix(nb, n, pow(saturate(dot(v, v)), 0.3)));
        if (!isFiniteVec(nb)) nb = n;
        if (viewMode == 3.0 && hit) {
          writeOutputs(vec4(v * vec3(10.0, 10.0, 30.0), t), vec4(0.0), vec4(0.0), vec4(0.0));
          return;
        }
      }
      if (dot(nb, d) > 0.0) nb = normalize(nb - 1.01 * dot(nb, d) * d);
      if (!isFiniteVec(nb) || abs(length(nb) - 1.0) > 0.1) nb = vec3(0.0, 0.0, 1.0);

      vec4 g0;
      vec4 g1 = vec4(0.0);
      vec4 g2 = vec4(0.0);
      vec4 g3 = vec4(0.0);
      if (!hit) {
        g0 = vec4(0.0, 0.0, 0.0, far);
      } else if (viewMode == 1.0) {
        g0 = vec4(pow(0.5 + 0.5 * nb, vec3(2.2)), t);
      } else if (viewMode >= 2.0 && viewMode < 3.0 && !onPlane) {
        float x = trace.iterations;
        g0 = vec4(saturate(vec3(5000.0 * phi, -5000.0 * phi, 10.0 * x * x * x)), t);
      } else {
        g0 = vec4(m.colour, t);
        g1 = vec4(nb, saturate(m.metallic));
        g2 = vec4(m.emission, roughness);
        g3 = vec4(n, m.clearcoat);
      }
      if (isBad(g0.rgb) || any(lessThan(g0.rgb, vec3(0.0)))) g0.rgb = vec3(0.0, 0.0, 1000.0);
      writeOutputs(g0, g1, g2, g3);
      return;
    }
  }

  vec3 colour;
  if (background) {
    colour = analyticSky > 0.0 ? analyticBackground(d) : sampleEnvironment(d, backgroundRoughness) * backgroundTint;
  } else {
    colour = shadeSurface(s.p, s.n, s.nc, -d, s.colour, s.metallic, s.roughness, s.emission, s.clearcoat, reflection,
                          occlusion, reflected);
  }
  if (final) {
    vec3 fog = analyticSky > 0.5 ? skyRadiance(d) : fogColour;
    colour = mix(fog, colour, exp(-t * pow(0.3, fogExponent)));
    if (parameterOverlay > 0.5) colour = parameterOverlayOn(colour, texCoord);
  }
  writeOutputs(vec4(colour, t), vec4(0.0), vec4(0.0), vec4(0.0));
}
