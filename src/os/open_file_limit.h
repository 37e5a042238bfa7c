// The process's limit on open files. Every packed file of the data and plug-in trees stays open
// while the game runs, which can take more descriptors than the usual soft limit allows, so
// start-up raises the soft limit as far as the hard limit permits.
#pragma once

#include "ground/types.h"

namespace platform {

// Raises the soft limit on open files to the hard limit (never lowers it). True when the soft limit
// now equals the hard limit or was already there; false when either system call failed, in which case
// the limit is as it was. `softLimit`, when given, receives the soft limit in force afterwards (0 when
// it could not be read).
bool RaiseOpenFileLimit(uint64* softLimit = nullptr);

} // namespace platform
