// Starting another program. No shell is involved: the program is run directly with the argument
// vector, so arguments reach it byte for byte.
#pragma once

#include "util/base/types.h"

// Runs path with the NULL-terminated argv in a new process. Mode 0 waits and returns the child's
// exit status, or -1 when it was ended by a signal; a child whose program cannot be run exits with
// the error number. Any other mode returns 0 at once and the child runs on its own (it is never
// left as a zombie). -1 when no process could be started or waited for.
int spawnv(int mode, const char* path, char* const* argv);

// Runs program with the NULL-terminated argument list that starts with arg0 (conventionally the
// program's own path) and waits for it; returns the result of spawnv with mode 0. -1 for a null
// program or more than 32 arguments.
int32 JNSpawnWait(const char* program, const char* arg0, ...) __attribute__((sentinel));
