// Half of a vertical field of view given in degrees, in radians, with pi
// taken as 3.1415: the projections of the passes and the ray march's primary
// rays agree on it.
float halfFieldOfView(float degrees) { return 1.57075 * degrees / 180.0; }
