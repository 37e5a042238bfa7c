#include "os/fork_handlers.h"

#include <pthread.h>

namespace platform {

bool RunInChildAfterFork(void (*handler)()) {
    return pthread_atfork(nullptr, nullptr, handler) == 0;
}

} // namespace platform
