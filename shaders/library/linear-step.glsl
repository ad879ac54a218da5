// Needs saturate, as the functions or as the macro.
float linearStep(float a, float b, float x) { return saturate((x - a) / (b - a)); }
