#include "util/system/jn_mutex.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "util/text/jn_string.h"

TEST(JNMutex, IsNotRecursiveAndRefusesStrayUnlocks) {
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
