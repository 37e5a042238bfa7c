#include "util/system/threads/jn_mutex.h"

#include <cstring>

#include "os/system_mutex.h"
#include "util/text/jn_string.h"

struct cJNMutex::Impl {
    platform::cSystemMutex mutex;
    bool valid = false;
    cJNString name;
};

cJNMutex::cJNMutex(const cIKWString& name) : mImpl(new Impl) {
    mImpl->name.Copy(name);
    // Error-checking: a second Lock by the holder, or an Unlock by a thread that does not hold the
    // mutex, fails instead of hanging the thread or corrupting the mutex.
    mImpl->valid = mImpl->mutex.Init(/*errorChecking=*/true) == 0;
}

cJNMutex::~cJNMutex() {
    if (mImpl->valid)
        mImpl->mutex.Destroy();
    delete mImpl;
}

uint32 cJNMutex::Release() {
    delete this;
    return 0;
}

bool cJNMutex::Lock() {
    return mImpl->valid && mImpl->mutex.Lock() == 0;
}

bool cJNMutex::Unlock() {
    return mImpl->valid && mImpl->mutex.Unlock() == 0;
}

bool cJNMutex::TryLock() {
    return mImpl->valid && mImpl->mutex.TryLock() == 0;
}

bool cJNMutex::IsValid() {
    return mImpl->valid;
}

bool cJNMutex::GetMutexHandle(void* out) {
    std::memcpy(out, mImpl->mutex.Native(), sizeof(*mImpl->mutex.Native()));
    return true;
}
