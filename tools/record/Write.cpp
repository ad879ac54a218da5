/*
 * The write command stores the record built into the show at OUT. It returns status 2 for the
 * wrong number of arguments and 1 when writing fails.
 */
#include <cstdio>

#include "timeline/EmbeddedRecord.h"
#include "tools/record/Commands.h"
#include "tools/record/Files.h"

namespace record {

int runWrite(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: show-record write OUT\n");
    return 2;
  }
  return writeBinaryFile(argv[0], timeline::embeddedRecord()) ? 0 : 1;
}

}  // namespace record
