// The video and OpenGL drivers keep caches (their configuration, entry-point stubs, the display
// connection) until the process ends and never free them. In a leak-checking build, what they
// allocate while a scope of this kind is open is not counted as a leak; elsewhere the scope does
// nothing.
#pragma once

// GCC says it has the address sanitizer by a macro, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VD_IGNORE_DRIVER_CACHES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_IGNORE_DRIVER_CACHES 1
#endif
#endif
#ifdef VD_IGNORE_DRIVER_CACHES
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

class DriverAllocations {
public:
#ifdef VD_IGNORE_DRIVER_CACHES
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
