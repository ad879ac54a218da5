// Analytic backgrounds of the ray-march programs: the Hosek-Wilkie sky model
// ("An Analytic Model for Full Spectral Sky-Dome Radiance", 2012) with
// coefficients from the timeline, a sky distorted into clouds, and a nebula.
#pragma library distance-functions noise-colour

// Coefficients a to i of the sky model, remapped in skyRadiance.
layout(location = 650) uniform vec3 skyA = vec3(0.82, 0.82, 0.7);
layout(location = 651) uniform vec3 skyB = vec3(0.78, 0.75, 0.52);
layout(location = 652) uniform vec3 skyC = vec3(0.6, 0.55, 0.1);
layout(location = 653) uniform vec3 skyD = vec3(0.7, 0.45, 0.47);
layout(location = 654) uniform vec3 skyE = vec3(0.2, 0.3, 0.95);
layout(location = 655) uniform vec3 skyF = vec3(0.522, 0.520, 0.498);
layout(location = 656) uniform vec3 skyG = vec3(0.250, 0.142, 0.033);
layout(location = 657) uniform vec3 skyH = vec3(0.4, 0.07, 0.08);
layout(location = 658) uniform vec3 skyI = vec3(0.684, 0.682, 0.673);
layout(location = 659) uniform vec3 skyTint = vec3(1.0);
layout(location = 660) uniform float sunTurnXZ = 0.0;
layout(location = 661) uniform float sunTurnZY = -0.5;
layout(location = 662) uniform float sunTurnXY = 0.8;
layout(location = 665) uniform float cloudDistortion = 1.0;
layout(location = 570) uniform float nebulaEnabled = 0.0;
layout(location = 571) uniform float nebulaOffset = 0.0;
layout(location = 572) uniform float nebulaScale = 1.0;
layout(location = 573) uniform float nebulaColourSplit = 0.5;
layout(location = 574) uniform vec3 nebulaAxisRed = vec3(1.0, 0.0, 0.0);
layout(location = 575) uniform vec3 nebulaAxisGreen = vec3(0.0, 1.0, 0.0);
layout(location = 576) uniform vec3 nebulaAxisBlue = vec3(0.0, 0.0, 1.0);

vec3 sunDirection() {
  vec3 s = vec3(-1.0, 0.0, 0.0);
  rotateBy(s.xy, sunTurnXY);
  rotateBy(s.zy, sunTurnZY);
  rotateBy(s.xz, sunTurnXZ);
  return s;
}

vec3 skyRadiance(vec3 d) {
  vec3 A = skyA - 2.0;
  vec3 B = skyB - 1.0;
  vec3 C = 2.0 * skyC - 1.0;
  vec3 D = 2.0 * skyD;
  vec3 E = 3.0 * skyE - 3.0;
  vec3 F = skyF;
  vec3 G = skyG;
  vec3 H = 3.0 * (1.0 - skyH);
  vec3 I = skyI;
  // Elevations below 0.1 are compressed towards, never across, the horizon:
  // the model is not defined beneath it.
  float x = 3.14159 / 2.0 - acos(clamp(d.y, -1.0, 1.0));
  if (x < 0.1) x = 0.01 / (0.2 - x);
  float cosTheta = cos(3.14159 / 2.0 - x);
  float cosGamma = clamp(dot(d, sunDirection()), -1.0, 1.0);
  float gamma = acos(cosGamma);
  vec3 chi = (1.0 + cosGamma * cosGamma) / pow(1.0 + H * H - 2.0 * H * cosGamma, vec3(1.5));
  vec3 f = (1.0 + A * exp(B / (cosTheta + 0.01))) *
           (C + D * exp(E * gamma) + F * cosGamma * cosGamma + G * chi + I * sqrt(cosTheta));
  return pow(max(f, 0.0) * skyTint, vec3(2.2));
}

vec3 cloudySky(vec3 d) {
  vec3 c = skyRadiance(d);
  if (abs(cloudDistortion) > 0.001) {
    float stretch = 1.01 - cos(d.y);
    vec3 e = d + cloudDistortion * 0.2 * vec3(noiseFbm3(d * 3.0 / stretch));
    e = normalize(e);
    e = e + cloudDistortion * 1.5 * vec3(noiseFbm3(e / stretch));
    e = e / length(e);
    float w = d.y > 0.0 ? pow(1.0 - d.y, 0.1) * pow(d.y, 0.4) : 0.0;
    c = 0.1 * c + 0.9 * mix(c, skyRadiance(e), w);
  }
  return c;
}

vec3 nebulaSky(vec3 d) {
  d = d * nebulaScale + nebulaOffset;
  vec3 k = 1.5 * d;
  k += 0.03 * noiseFbm3(200.0 * k);
  k += 0.2 * noiseFbm3(40.0 * k);
  k += noiseFbm3(10.0 * d);
  float s = nebulaColourSplit;
  vec3 bands = vec3(1.9 * pow(0.5 + 0.5 * noiseFbm3((12.0 + s) * k), 2.5),
                    1.55 * square(0.5 + 0.5 * noiseFbm3(12.0 * k)),
                    1.2 * pow(0.5 + 0.5 * noiseFbm3((12.0 - s) * k), 0.8));
  vec3 H = (0.5 + 0.5 * noiseFbm3(5.0 * k)) * pow(max(vec3(0.0), bands), vec3(3.2));
  return H.r * nebulaAxisRed + H.g * nebulaAxisGreen + H.b * nebulaAxisBlue;
}

// The background sky: clouds, or the nebula instead.
vec3 analyticBackground(vec3 d) { return nebulaEnabled < 0.5 ? cloudySky(d) : nebulaSky(d); }
