// Compact header: the constants and macros of the post-processing programs.
#define PI 3.14159265
#define TAU 6.28318530718
#pragma library shared-macros
// Reserved for tuning; declared everywhere, read nowhere.
layout(location = 999) uniform vec4 libraryControls;
