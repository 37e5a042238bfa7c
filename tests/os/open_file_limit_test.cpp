// Raising the open-file limit at start-up: the soft limit goes up to the hard limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "os/open_file_limit.h"

TEST(OpenFileLimit, TheSoftLimitIsRaisedToTheHardLimit) {
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max > 64) {
        struct rlimit lowered = saved;
        lowered.rlim_cur = 64;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    }

    uint64 reported = 0;
    const bool raised = platform::RaiseOpenFileLimit(&reported);
    struct rlimit now;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &now));
    EXPECT_EQ(uint64(now.rlim_cur), reported);
    if (saved.rlim_max != RLIM_INFINITY) {
        EXPECT_TRUE(raised);
        EXPECT_EQ(saved.rlim_max, now.rlim_cur);
    }
    // A second call finds nothing to do.
    EXPECT_EQ(raised, platform::RaiseOpenFileLimit(nullptr));

    setrlimit(RLIMIT_NOFILE, &saved);
}
