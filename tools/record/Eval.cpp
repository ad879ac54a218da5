#include <cstdio>

#include "tools/record/Commands.h"

namespace record {

int runEval(int, char**) {
  std::fprintf(stderr, "show-record: eval is not available yet\n");
  return 2;
}

}  // namespace record
