// Particle streaks: turns each particle into a quad covering a hexagonal
// sprite of the blur radius swept from the previous to the current projected
// position. Dark particles, particles behind the near plane and particles
// that jumped far across the screen (a cut or a reset) are dropped.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
layout(location = 4) uniform mat4 projection = mat4(1.0);
layout(location = 1000) uniform vec2 inverseResolution = vec2(1.0 / 1280.0, 1.0 / 720.0);
layout(location = 0) in vec3 previousViewPosition[];
layout(location = 1) in vec3 particleColour[];
layout(location = 2) in float blurRadius[];
layout(location = 3) in float viewDistance[];
layout(location = 4) in float intensity[];
layout(location = 0) flat out vec2 spriteCentre;  // pixels, current position
layout(location = 1) flat out vec2 spriteMotion;  // pixels, current minus previous
layout(location = 2) flat out vec4 spriteExtents; // pixels, half widths along the four axes
layout(location = 3) flat out vec2 motionNormal;
layout(location = 4) flat out vec3 spriteColour;
layout(location = 5) flat out float spriteDistance;
layout(location = 6) flat out float spriteIntensity;

const float COS_30 = 0.8660254;

void main() {
  if (length(particleColour[0]) <= 0.01) return;
  vec4 current = projection * gl_in[0].gl_Position;
  vec4 previous = projection * vec4(previousViewPosition[0], 1.0);
  if (current.z <= 0.0 || previous.z <= 0.0) return;
  vec2 motion = current.xy / current.w - previous.xy / previous.w;
  float travel = length(motion);
  if (travel > 0.5) return;
  if (travel > 0.2) motion *= 0.2 / travel;

  float r = blurRadius[0];
  vec2 centre = (current.xy / current.w * 0.5 + 0.5) / inverseResolution;
  vec2 motionPixels = motion * 0.5 / inverseResolution;
  vec2 along = length(motionPixels) > 0.0 ? normalize(motionPixels) : vec2(1.0, 0.0);
  vec2 across = vec2(-along.y, along.x);

  // A hexagon with apothem r and faces across 0, 60 and 120 degrees, swept
  // along the motion: its faces stay, and the sweep adds the faces parallel
  // to the motion, as far out as the hexagon's corners reach.
  vec2 faces[3] = vec2[3](vec2(1.0, 0.0), vec2(0.5, COS_30), vec2(-0.5, COS_30));
  float cornerReach = 0.0;
  for (int k = 0; k < 3; ++k) cornerReach = max(cornerReach, abs(dot(across, vec2(-faces[k].y, faces[k].x))));
  spriteExtents = vec4(r + 0.5 * abs(dot(motionPixels, faces[0])), r + 0.5 * abs(dot(motionPixels, faces[1])),
                       r + 0.5 * abs(dot(motionPixels, faces[2])), r / COS_30 * cornerReach);
  spriteCentre = centre;
  spriteMotion = motionPixels;
  motionNormal = across;
  spriteColour = particleColour[0];
  spriteDistance = viewDistance[0];
  spriteIntensity = intensity[0] / (3.3 * r * r + r * length(motion / inverseResolution));

  // The quad: the sweep's box, widened by the hexagon's corner radius.
  float reach = r / COS_30 + 1.0;
  vec2 middle = centre - 0.5 * motionPixels;
  vec2 halfLength = along * (0.5 * length(motionPixels) + reach);
  vec2 halfWidth = across * reach;
  vec2 corners[4] = vec2[4](middle - halfLength - halfWidth, middle + halfLength - halfWidth,
                            middle - halfLength + halfWidth, middle + halfLength + halfWidth);
  for (int k = 0; k < 4; ++k) {
    gl_Position = vec4(corners[k] * inverseResolution * 2.0 - 1.0, 1.0, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
