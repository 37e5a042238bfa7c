// How many processors this process may run on.
#pragma once

namespace platform {

// The processors in this process's affinity set; 0 when the system cannot tell.
unsigned AffinityProcessorCount();

} // namespace platform
