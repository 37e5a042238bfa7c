#include "util/text/jn_environment.h"

#include <cstdlib>

bool JNSetEnvironmentVariable(const char* name, const char* value) {
    if (!name || !value)
        return false;
    return ::setenv(name, value, 1) == 0;
}
