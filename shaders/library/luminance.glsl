#pragma library shared-macros
float luminance(vec3 c) { return max(0.0, dot(c, LUMA_WEIGHTS)); }
