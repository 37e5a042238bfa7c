// Programs started and waited for while the report pipe's reads are cut short or interrupted, or
// while SIGCHLD and SIGUSR1 rain on the process: the exit status and a failed start come through as
// they do undisturbed.
#include <gtest/gtest.h>

#include <cerrno>

#include "interrupted_io/disturbances.h"
#include "os/jn_process.h"

namespace {

class InterruptedChildren : public ::testing::TestWithParam<iofaults::Disturbance> {};

TEST_P(InterruptedChildren, ExitStatusAndFailedStartsComeThrough) {
    const char* const exits[] = {"sh", "-c", "sleep 0.05; exit 3", nullptr};
    const char* const missing[] = {"missing", nullptr};
    const uint64 before = GetParam().count();
    const auto on = GetParam().start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spawnv(0, "/bin/sh", const_cast<char* const*>(exits)), 3);
        errno = 0;
        EXPECT_EQ(spawnv(0, "/nonexistent/program", const_cast<char* const*>(missing)), -1);
        EXPECT_EQ(errno, ENOENT);
        errno = 0;
        EXPECT_EQ(spawnv(1, "/nonexistent/program", const_cast<char* const*>(missing)), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    EXPECT_GT(GetParam().count(), before);
}

INSTANTIATE_TEST_SUITE_P(Disturbances, InterruptedChildren, VD_EACH_DISTURBANCE);

} // namespace
