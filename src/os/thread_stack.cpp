#include "os/thread_stack.h"

#include <pthread.h>

namespace platform {

bool CurrentThreadStack(void*& base, std::size_t& size) {
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return false;
    void* low = nullptr;
    std::size_t bytes = 0;
    const bool known = ::pthread_attr_getstack(&attr, &low, &bytes) == 0;
    ::pthread_attr_destroy(&attr);
    if (known) {
        base = low;
        size = bytes;
    }
    return known;
}

} // namespace platform
