#include "render/maker/vx9_system_memory.h"

#include <atomic>

#include "util/io/jn_version.h"

namespace {

std::atomic<tVX9SystemMemorySource> gMemorySource{nullptr};

} // namespace

bool VX9GetSystemMemory(uint32& totalMegabytes, uint32& freeMegabytes) {
    if (tVX9SystemMemorySource source = gMemorySource.load(std::memory_order_acquire))
        return source(totalMegabytes, freeMegabytes);
    return cJNVersion().GetSystemMemory(totalMegabytes, freeMegabytes);
}

void VX9SetSystemMemorySource(tVX9SystemMemorySource source) {
    gMemorySource.store(source, std::memory_order_release);
}
