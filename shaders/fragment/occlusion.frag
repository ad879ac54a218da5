#pragma library compact-header common-set-6digit square half-field-of-view
// Screen-space ambient occlusion at half the resolution of its inputs, a
// horizon search in the manner of horizon-based ambient occlusion (Bavoil and
// Sainz): per direction the steepest tap above the surface's tangent plane
// counts, faded with its distance. Each pixel reads one texel of its 2 x 2
// input block, chosen in a 4 x 4 pattern together with the start angle.
layout(binding = 0) uniform sampler2D colourDepth;  // view depth in alpha
layout(binding = 1) uniform sampler2D normals;      // world space
layout(location = 2) uniform vec3 viewDirection = vec3(0.0, 0.0, -1.0);
layout(location = 3) uniform vec3 viewUp = vec3(0.0, 1.0, 0.0);
layout(location = 4) uniform float fieldOfView = 60.0;  // vertical, degrees
layout(location = 11) uniform float radius = 0.1;       // world units
layout(location = 12) uniform float pixelRadius = 0.0;  // used instead of the radius when not 0
layout(location = 14) uniform float steps = 11.0;       // per direction
layout(location = 17) uniform float directions = 7.0;
layout(location = 18) uniform float orthoBlend = 0.0;
layout(location = 19) uniform float orthoSize = 100.0;
layout(location = 1000) uniform vec2 inverseResolution;
layout(location = 0) out vec4 result;

float tanHalfFov;
float ortho;
ivec2 inputLast;

vec3 viewRay(vec2 uv) {
  vec3 d = normalize(vec3((uv - 0.5) * vec2(inverseResolution.y / inverseResolution.x, 1.0), -0.5 / tanHalfFov));
  return mix(d, vec3(0.0, 0.0, -1.0), ortho);
}

// The view ray through pixel q, shifted to the input texel that offset o
// selects.
vec3 pixelRay(ivec2 q, ivec2 o) { return viewRay((vec2(q) + 0.5 * vec2(o)) * inverseResolution); }

// The view-space position of pixel q; its depth is read at level 0 for every
// tap, near or far, because the depth image has no mip chain.
vec3 viewPosition(ivec2 q, ivec2 o, out float depth) {
  ivec2 at = clamp(2 * q, ivec2(0), inputLast);
  depth = texelFetch(colourDepth, min(at + o, inputLast), 0).a;
  vec2 orthoOffset = 2.0 * vec2(at) * inverseResolution - 1.0;
  return pixelRay(q, o) * depth + ortho * 0.5 * tanHalfFov * orthoSize * vec3(orthoOffset, 0.0);
}

void main() {
  tanHalfFov = tan(halfFieldOfView(fieldOfView));
  ortho = saturate(orthoBlend);
  inputLast = textureSize(colourDepth, 0) - 1;

  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 t = p % 4 + 400;
  float angle = 10.0 * float((3 * t.x) ^ (t.y + t.x * t.y));
  ivec2 o = ivec2((t.x ^ t.y) % 2, (t.x ^ (t.y + 1)) % 2);

  float z0;
  vec3 centre = viewPosition(p, o, z0);
  vec3 right = normalize(cross(viewDirection, viewUp));
  vec3 stored = texelFetch(normals, min(2 * p + o, inputLast), 0).xyz;
  // Sky texels carry no normal and nothing to occlude. At a silhouette the
  // selected texel can be sky where the upsampling reads geometry, and a
  // normalised zero would hand it no number.
  if (dot(stored, stored) < 1e-8) {
    result = vec4(1.0);
    return;
  }
  vec3 n = normalize(stored);
  vec3 normal = vec3(dot(right, n), dot(viewUp, n), -dot(viewDirection, n));

  float size = pixelRadius != 0.0 ? pixelRadius : radius / (tanHalfFov * inverseResolution.y * z0);
  int stepCount = int(steps);
  size = max(size, 2.0 * float(stepCount));
  int taps = min(stepCount, int(size / 2.0));
  float jitter = fract(angle / 27400.2);
  float falloff = distance(centre, z0 * pixelRay(p + ivec2(int(size), 0), o));

  vec2 direction = vec2(1.0, 0.0);
  rotateBy(direction, angle);
  int directionCount = int(directions);
  float occlusion = 0.0;
  float weight = 0.9;
  for (int k = 0; k < directionCount; ++k) {
    rotateBy(direction, TAU / float(directionCount));
    float highest = 0.0;
    float nearest = 0.0;
    for (int i = 0; i < taps; ++i) {
      float reach = 1.5 + square(float(i) + jitter) / square(float(taps + 1)) * size;
      float unused;
      vec3 v = viewPosition(p + ivec2(reach * direction), o, unused) - centre;
      // A tap clamped onto the centre texel at the image border has no direction.
      if (dot(v, v) == 0.0) continue;
      float f = saturate(1.0 - square(length(v) / falloff));
      float h = saturate(dot(normal, normalize(v)) * (4.0 / TAU) * 1.2 - 0.2) * f;
      highest = max(highest, h);
      nearest = max(nearest, f);
    }
    occlusion += saturate(highest) * (nearest + 0.3);
    weight += nearest + 0.3;
  }
  float a = saturate(1.0 - 1.2 * occlusion / weight);
  result = vec4(a, a, a, 1.0);
}
