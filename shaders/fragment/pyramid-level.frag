#pragma library compact-header common-set-6digit square linear-step jitter-point ggx half-field-of-view
// Reflection pyramid, one level: filters the level below (location 1001) with
// its four neighbours half a texel of this level away. A neighbour counts by
// how likely a GGX lobe of the surface's roughness reflects the view ray into
// the neighbour's reflected ray, and only where its distance is close to the
// centre's. Output 0 is the filtered colour, output 1 the filtered normal and
// the weight sum / 6, which the next level and the resolve read back.
layout(binding = 0) uniform sampler2D colourLevel;
layout(binding = 1) uniform sampler2D normalLevel;
layout(binding = 2) uniform sampler2D distances;    // alpha: distance along the view ray
layout(binding = 3) uniform sampler2D roughnesses;  // alpha: surface roughness
layout(location = 2) uniform vec3 viewDirection = vec3(0.0, 0.0, -1.0);
layout(location = 3) uniform vec3 viewUp = vec3(0.0, 1.0, 0.0);
layout(location = 4) uniform float fieldOfView = 60.0;  // vertical, degrees
layout(location = 10) uniform float depthTolerance = 1.0;
layout(location = 39) uniform float jitter = 0.0;
layout(location = 1000) uniform vec2 inverseResolution;  // texel size of the level being written
layout(location = 1001) uniform float sourceLevel = 0.0;
layout(location = 1013) uniform int frameCounter = 0;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 screenPosition;
layout(location = 0) out vec4 filteredColour;
layout(location = 1) out vec4 filteredNormal;

void main() {
  vec2 p = screenPosition;
  if (jitter > 0.0) p += jitterPoint(uint(frameCounter), 64u) * 2.0 * inverseResolution;
  p.x *= inverseResolution.y / inverseResolution.x;
  vec3 right = cross(viewDirection, viewUp);
  vec3 ray = normalize(right * p.x / 2.0 + viewUp * p.y / 2.0 +
                       viewDirection * 0.5 / tan(halfFieldOfView(fieldOfView)));

  vec4 centre = texture(normalLevel, texCoord);
  vec3 normal = normalize(centre.xyz);
  if (isBad(normal)) normal = vec3(0.0, 0.0, 1.0);
  float centreDistance = texture(distances, texCoord).a;
  bool fromInputs = sourceLevel < 0.5;
  float weight = fromInputs ? 2.0 : 2.0 * centre.w;
  vec4 colourSum = weight * texture(colourLevel, texCoord);
  vec3 normalSum = weight * normal;

  float alpha = square(max(0.05, textureLod(roughnesses, texCoord, sourceLevel / 2.0).a));
  vec3 mirrored = reflect(ray, normal);
  const vec2 offsets[4] = vec2[4](vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(-0.5, 0.0), vec2(0.0, -0.5));
  for (int k = 0; k < 4; ++k) {
    vec2 uv = texCoord + offsets[k] * inverseResolution;
    vec4 neighbour = texture(normalLevel, uv);
    vec3 n = normalize(neighbour.xyz);
    float c = dot(reflect(ray, n), mirrored);
    if (isnan(c)) continue;
    float w = clamp(ggxDistribution(c, alpha), 0.0, 1.0);
    if (!fromInputs) w *= neighbour.w;
    w *= linearStep(depthTolerance, 0.0, abs(texture(distances, uv).a - centreDistance) / centreDistance);
    colourSum += w * texture(colourLevel, uv);
    normalSum += w * n;
    weight += w;
  }
  if (weight <= 0.0) {
    filteredColour = vec4(0.0);
    filteredNormal = vec4(0.0);
    return;
  }
  filteredColour = colourSum / (weight + 0.001);
  filteredNormal = vec4(normalize(normalSum), weight / 6.0);
}
