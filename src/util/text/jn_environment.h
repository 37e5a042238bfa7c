// Setting environment variables of this process.
#pragma once

// Sets name to value, replacing an existing value. True when the variable was set; false for a
// null argument, an empty name or one holding "=", or when the system refuses.
bool JNSetEnvironmentVariable(const char* name, const char* value);
