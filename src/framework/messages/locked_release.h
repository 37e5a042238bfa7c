// Release for an object that counts its references under its own lock and shuts itself down on the
// last one (the clipboard manager and its clipboards). The lock is let go before the shutdown: a
// shutdown tells others of it, and they may call back into the object.
#pragma once

#include "util/system/threads/jn_critical_section.h"

template <class T> uint32 ReleaseUnderLock(T* object, cJNCriticalSection& lock, uint32& count) {
    lock.Lock();
    if (count <= 1) {
        lock.Unlock();
        object->Shutdown();
        delete object;
        return 0;
    }
    const uint32 left = --count;
    lock.Unlock();
    return left;
}
