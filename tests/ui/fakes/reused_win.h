// A probe window that always lives at the same address, as the allocator may hand out again the
// storage of a window that went: what the window manager keeps of a window that went must not
// reach the one made after it. One at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "ui/fakes/probe_win.h"

namespace uitest {

class ReusedWin : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    static void* operator new(size_t size) {
        EXPECT_LE(size, sizeof sStorage);
        return sStorage;
    }
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static inline unsigned char sStorage[sizeof(ProbeWin) + 64];
};

} // namespace uitest
