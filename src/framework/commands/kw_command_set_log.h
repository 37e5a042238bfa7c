// The log line of a command that could not be carried out.
#pragma once

#include "ground/types.h"

// The log group of the command sets.
inline constexpr const char* kKWCommandSetLogGroup = "Commands";

// Formats the message and writes it as one line to the log service when one is registered, else to
// the console. The format is always a literal of the calling code.
void KWCommandSetLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
