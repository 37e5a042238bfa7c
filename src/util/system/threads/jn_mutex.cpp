#include "util/system/threads/jn_mutex.h"

#include <pthread.h>

#include <cstring>

#include "util/text/jn_string.h"

struct cJNMutex::Impl {
    pthread_mutex_t mutex;
    bool valid = false;
    cJNString name;
};

cJNMutex::cJNMutex(const cIKWString& name) : mImpl(new Impl) {
    mImpl->name.Copy(name);
    // Error-checking: a second Lock by the holder, or an Unlock by a thread that does not hold the
    // mutex, fails instead of hanging the thread or corrupting the mutex.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    mImpl->valid = pthread_mutex_init(&mImpl->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
}

cJNMutex::~cJNMutex() {
    if (mImpl->valid)
        pthread_mutex_destroy(&mImpl->mutex);
    delete mImpl;
}

uint32 cJNMutex::Release() {
    delete this;
    return 0;
}

bool cJNMutex::Lock() {
    return mImpl->valid && pthread_mutex_lock(&mImpl->mutex) == 0;
}

bool cJNMutex::Unlock() {
    return mImpl->valid && pthread_mutex_unlock(&mImpl->mutex) == 0;
}

bool cJNMutex::TryLock() {
    return mImpl->valid && pthread_mutex_trylock(&mImpl->mutex) == 0;
}

bool cJNMutex::IsValid() {
    return mImpl->valid;
}

bool cJNMutex::GetMutexHandle(void* out) {
    std::memcpy(out, &mImpl->mutex, sizeof(pthread_mutex_t));
    return true;
}
