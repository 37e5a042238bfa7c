#include "util/system/threads/jn_mutex.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "ground/sanitizers.h"
#include "util/text/jn_string.h"

TEST(JNMutex, IsNotRecursiveAndRefusesStrayUnlocks) {
#ifdef VELDRANE_THREAD_SANITIZER
    // Unlocking from a thread that does not hold the mutex is the point of this test, and the
    // thread checker rightly reports it: the test stays out of that run.
    GTEST_SKIP() << "misuses the mutex on purpose";
#endif
    cJNMutex mutex(cJNString("Veldrane 4 Mutex"));
    ASSERT_TRUE(mutex.IsValid());
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.TryLock()) << "the holder cannot take it again";
    EXPECT_FALSE(mutex.Lock()) << "nor wait for it: that would never end";

    bool otherTry = true;
    bool otherUnlock = true;
    std::thread([&] {
        otherTry = mutex.TryLock();
        otherUnlock = mutex.Unlock();
    }).join();
    EXPECT_FALSE(otherTry);
    EXPECT_FALSE(otherUnlock) << "a thread that does not hold it cannot release it";

    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
    std::thread([&] {
        otherTry = mutex.TryLock();
        mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherTry);

    pthread_mutex_t copy;
    EXPECT_TRUE(mutex.GetMutexHandle(&copy));
}

TEST(JNMutex, ReleaseDestroys) {
    cIKWMutex* mutex = new cJNMutex(cJNString(""));
    EXPECT_TRUE(mutex->Lock());
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_EQ(mutex->Release(), 0u); // the leak checker tells when it did not
}
