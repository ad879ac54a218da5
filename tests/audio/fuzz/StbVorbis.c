/* The decoder compiled in with the fuzzer's instrumentation, so that the
   fuzzer sees inside it and the address sanitizer checks its accesses. */
#include <stb/stb_vorbis.h>
