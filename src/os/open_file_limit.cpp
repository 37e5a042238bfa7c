#include "os/open_file_limit.h"

#include <sys/resource.h>

namespace platform {

bool RaiseOpenFileLimit(uint64* softLimit) {
    if (softLimit)
        *softLimit = 0;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    bool ok = true;
    // RLIM_INFINITY is the largest value, so this also covers an unlimited hard limit.
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
        else
            ok = false;
    }
    if (softLimit)
        *softLimit = limit.rlim_cur == RLIM_INFINITY ? ~uint64(0) : uint64(limit.rlim_cur);
    return ok;
}

} // namespace platform
