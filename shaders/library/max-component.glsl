float maxComponent(vec3 v) { return max(v.x, max(v.y, v.z)); }
