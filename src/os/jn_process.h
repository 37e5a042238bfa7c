// Starting another program. No shell is involved: the program is run directly with the argument
// vector, so arguments reach it byte for byte.
#pragma once

#include "ground/types.h"

// Runs path with the NULL-terminated argv in a new process. Mode 0 waits and returns the child's
// exit status, or -1 when it was ended by a signal. Any other mode returns 0 once the program has
// started and lets it run on its own (it is never left as a zombie). -1 with errno set when no
// process could be started or waited for, or the program could not be run (missing, not
// executable).
int spawnv(int mode, const char* path, char* const* argv);

// Runs program with the NULL-terminated argument list that starts with arg0 (conventionally the
// program's own path) and waits for it; returns the result of spawnv with mode 0. -1 for a null
// program or more than 32 arguments.
int32 JNSpawnWait(const char* program, const char* arg0, ...) __attribute__((sentinel));
