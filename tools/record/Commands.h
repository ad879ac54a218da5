// The sub-commands of show-record. Each takes the arguments after its own name
// and returns the process status.
#pragma once

namespace record {

int runCompile(int argc, char** argv);
int runWrite(int argc, char** argv);
int runDump(int argc, char** argv);
int runEval(int argc, char** argv);

}  // namespace record
