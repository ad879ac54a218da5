// Particle draw stand-in: every particle lands on the centre pixel.
void main() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
  gl_PointSize = 1.0;
}
