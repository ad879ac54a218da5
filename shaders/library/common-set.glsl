// Common function set: hashes, value noise and small helpers, with the
// constants of the compact header.
#pragma library compact-header
#pragma library saturate max-component luminance heat-ramp value-noise noise-fbm cell-hash3 repeat-axis
