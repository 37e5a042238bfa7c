// The video and OpenGL drivers keep caches (their configuration, entry-point stubs, the display
// connection) until the process ends and never free them. In a leak-checking build, what they
// allocate while a scope of this kind is open is not counted as a leak; elsewhere the scope does
// nothing.
#pragma once

#include "ground/sanitizers.h"

#ifdef VELDRANE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

class DriverAllocations {
public:
#ifdef VELDRANE_ADDRESS_SANITIZER
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    // Not trivial, so that a scope object is not taken for an unused variable.
    DriverAllocations() {}
    ~DriverAllocations() {}
#endif
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

} // namespace platform
