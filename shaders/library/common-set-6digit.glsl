// Common function set as carried after the compact header, constants written
// with six significant digits.
#pragma library compact-header saturate max-component luminance value-noise repeat-axis
#define HEAT_RAMP_RATE 5.49763
#define NOISE_FBM_NORMALISATION 1.14286
#define CELL_HASH_DIVISOR 1.07374e+09
#define CELL_HASH3_SECOND_DIVISOR 1.07374e+06
#pragma library heat-ramp noise-fbm cell-hash cell-hash3
