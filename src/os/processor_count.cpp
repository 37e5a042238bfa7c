#include "os/processor_count.h"

#include <sched.h>

namespace platform {

unsigned AffinityProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return 0;
}

} // namespace platform
