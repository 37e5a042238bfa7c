// A part of the memory the draw system lets the windows' private buffers hold together, held by a
// buffer that a window makes and sizes itself (a control's drawing buffer) rather than through
// cIKWDrawSystem::CreatePrivateBuffer. The part goes back when it is released or when the holder
// goes, also after the draw system.
#pragma once

#include <atomic>
#include <memory>

#include "ground/types.h"

class cKWPrivateBufferShare {
public:
    cKWPrivateBufferShare() = default;
    ~cKWPrivateBufferShare() { Release(); }
    cKWPrivateBufferShare(const cKWPrivateBufferShare&) = delete;
    cKWPrivateBufferShare& operator=(const cKWPrivateBufferShare&) = delete;

    // Holds `bytes` of `total` in place of what was held.
    void Hold(std::shared_ptr<std::atomic<uint64>> total, uint64 bytes) {
        Release();
        mTotal = std::move(total);
        mBytes = mTotal ? bytes : 0;
        if (mTotal)
            mTotal->fetch_add(mBytes);
    }
    void Release() {
        if (mTotal)
            mTotal->fetch_sub(mBytes);
        mTotal.reset();
        mBytes = 0;
    }
    uint64 Bytes() const { return mBytes; }

private:
    std::shared_ptr<std::atomic<uint64>> mTotal;
    uint64 mBytes = 0;
};
