#pragma library compact-header common-set-6digit square ggx
// Probe prefilter: one texel of one cube face of a blurred environment level.
// The first stage integrates the source over a cone of directions weighted by
// the GGX distribution of the level's roughness, as the environment prefilter
// of Karis's split-sum approximation does, with hashed directions instead of
// importance sampling; the sample count, grown for small faces, is split into
// groups whose means are averaged so that no single sum grows too large. The
// refine stage blurs a level once more over a narrow cone with random axes,
// damping bright samples, to break up the pattern the first stage leaves.
layout(binding = 0) uniform samplerCube source;
layout(location = 0) uniform float roughness;
layout(location = 2) uniform vec3 forward;  // the face's camera
layout(location = 3) uniform vec3 faceUp;
layout(location = 10) uniform float sampleScale;  // strength x (256 / face size)^2
layout(location = 20) uniform float refine;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) out vec4 result;

// Right-handed turn of v about the unit axis k by angle a.
vec3 turn(vec3 v, vec3 k, float a) {
  float c = cos(a);
  return v * c + cross(k, v) * sin(a) + k * dot(k, v) * (1.0 - c);
}

void main() {
  float size = 1.0 / inverseResolution.x;
  vec2 c = gl_FragCoord.xy;
  vec3 right = cross(forward, faceUp);
  vec3 q = vec3((c - size / 2.0) / size, -0.5 / tan(1.57075 * 90.0 / 180.0));
  vec3 d = normalize(right * q.x + faceUp * q.y - forward * q.z);

  float rho = clamp(roughness, 0.1, 0.999);
  bool refining = refine >= 0.5;
  float count = 200.0;
  float angle = max(0.05, 0.2 * rho);
  float lod = 0.1;
  float groups = 1.0;
  if (!refining) {
    count = 2000.0 * sampleScale;
    if (rho == 0.1) count *= 5.0;
    angle = PI / 2.0;
    lod = 5.0 * pow((rho - 0.1) * 0.9, 0.4);
    groups = floor(sqrt(count));
  }
  bool sqrtSpread = rho > 0.4 || refining;

  vec3 axis = vec3(0.0, 1.0, 0.0);
  vec3 total = vec3(0.0);
  for (float g = 0.0; g < groups; ++g) {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (float i = g * count / groups; i < (g + 1.0) * count / groups; ++i) {
      float u = fract(50.0 * (0.5 + cellHash(vec3(c * 1000.0, i))));
      float theta = (sqrtSpread ? sqrt(u) : u) * angle;
      if (refining) {
        axis = normalize(vec3(cellHash(vec3(c * 1050.0, i)), cellHash(vec3(c * 1060.0, 234.0 * i)),
                              cellHash(vec3(c * 700.0, 43.0 * i))));
      }
      vec3 tangent = turn(normalize(cross(axis, d)), d, i * TAU / count);
      vec3 s = textureLod(source, turn(d, tangent, theta), lod).rgb;
      float w;
      if (refining) {
        w = exp(-2.5 * square(u)) / (1.0 + luminance(s));
      } else {
        w = cos(theta) * ggxDistribution(cos(theta), rho);
        if (rho <= 0.4) w *= theta;
      }
      sum += w * s;
      weights += w;
    }
    total += sum / weights;
  }
  vec3 filtered = total / groups;
  result = vec4(any(isnan(filtered)) ? vec3(0.0) : filtered, 1.0);
}
