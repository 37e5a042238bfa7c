// An allocator for a Lua state that refuses one allocation, the n-th from when it is armed: the
// memory-pressure tests run a call with it armed at each step in turn.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "ground/types.h"

namespace luatest {

struct FailingAllocator {
    int64 countdown = -1; // < 0: disarmed
    bool refused = false;
    static void* Allocate(void* context, void* block, size_t oldSize, size_t newSize) {
        auto* self = static_cast<FailingAllocator*>(context);
        if (newSize == 0) {
            std::free(block);
            return nullptr;
        }
        if (newSize > oldSize && self->countdown >= 0 && self->countdown-- == 0) {
            self->refused = true;
            return nullptr;
        }
        return std::realloc(block, newSize);
    }
};

} // namespace luatest
