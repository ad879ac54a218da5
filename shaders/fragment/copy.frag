// Caption copy: one filtered fetch at this pixel's centre, so a target half
// the source's size gets the mean of each 2 x 2 block. A NaN in any channel
// shows as opaque yellow, which makes broken input visible.
layout(binding = 0) uniform sampler2D source;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 colour;

void main() {
  vec4 c = texture(source, texCoord);
  colour = any(isnan(c)) ? vec4(1.0, 1.0, 0.0, 1.0) : c;
}
