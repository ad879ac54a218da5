layout(location = 0) out vec4 red;
layout(location = 1) out vec4 green;
layout(location = 2) out vec4 blue;

void main() {
  red = vec4(1.0, 0.0, 0.0, 1.0);
  green = vec4(0.0, 1.0, 0.0, 1.0);
  blue = vec4(0.0, 0.0, 1.0, 1.0);
}
