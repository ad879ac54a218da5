#pragma library luminance
// Colour monitor points: a waveform across the picture (one luminance point,
// or one point per channel) and a vectorscope point from the sample's
// chroma, each as faint as the strength makes it so that dense regions add
// up.
layout(points) in;
layout(points, max_vertices = 4) out;
layout(location = 1) uniform float lumaWaveform = 0.0;  // above 0.5: one luminance point
layout(location = 101) uniform float strength = 0.05;
layout(location = 0) in vec4 sampleColour[];
layout(location = 0) out vec4 pointColour;

void plot(vec2 at, vec3 colour) {
  gl_Position = vec4(at * 2.0 - 1.0, 0.0, 1.0);
  pointColour = vec4(colour * strength, 1.0);
  EmitVertex();
  EndPrimitive();
}

void main() {
  float x = gl_in[0].gl_Position.x;
  vec3 c = clamp(sampleColour[0].rgb, 0.0, 1.0);
  if (lumaWaveform > 0.5) {
    plot(vec2(x, luminance(c)), vec3(1.0));
  } else {
    plot(vec2(x, c.r), vec3(1.0, 0.0, 0.0));
    plot(vec2(x, c.g), vec3(0.0, 1.0, 0.0));
    plot(vec2(x, c.b), vec3(0.0, 0.0, 1.0));
  }
  // Blue-difference and red-difference chroma (BT.709) around the centre.
  float y = dot(c, LUMA_WEIGHTS);
  vec2 chroma = vec2((c.b - y) / 1.8556, (c.r - y) / 1.5748);
  plot(0.5 + chroma, c);
}
