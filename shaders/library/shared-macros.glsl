// Macros and constants that the compact header and the noise and colour
// library both carry.
#define FAR_DISTANCE 99999999.0
// Rotates the vec2 lvalue p by -a (clockwise in a y-up frame).
#define rotateBy(p, a) p = cos(a) * (p) + sin(a) * vec2((p).y, -(p).x)
#define rotateQuarterPi(p) p = 0.7071 * (p) + 0.7071 * vec2((p).y, -(p).x)
#define isBad(x) (any(isinf(x)) || any(isnan(x)))
const vec3 LUMA_WEIGHTS = vec3(0.2126, 0.7152, 0.0722);
