#define _DEFAULT_SOURCE 1 // glibc's own fcvt, the reference for the emulation
#include "os/emulated_calls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "os/platform_rect.h"
#include "os/test_env.h"
#include "scoped_locale.h"

namespace {

TEST(EmulatedCalls, SocketErrorsUseTheWindowsNumbersByMeaning) {
    const std::pair<int, int32> cases[] = {
        {0, 0},
        {EWOULDBLOCK, 10035},
        {EAGAIN, 10035},
        {EINPROGRESS, 10036},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EADDRINUSE, 10048},
        {ECONNRESET, 10054},
        {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTUNREACH, 10065},
        {EINTR, 10004},
        {ENOENT, ENOENT}, // no socket meaning: the number itself
        {999, 999},
    };
    for (const auto& [error, expected] : cases) {
        errno = error;
        EXPECT_EQ(WSAGetLastError(), expected) << "errno " << error;
    }
}

TEST(EmulatedCalls, FcvtGivesTheDigitsOfTheCLibrary) {
    const std::pair<double, int> cases[] = {
        {1.5, 2},    {-1.5, 2},     {0.001, 2}, {0.125, 2},     {123.456, 2},  {9.995, 2},
        {1e20, 2},   {1e-20, 5},    {0.1, 17},  {2.0 / 3, 10},  {-987654.321, 3}, {5e-324, 17},
        {12345, 0},  {0.00390625, 8}, {HUGE_VAL, 2}, {std::nan(""), 2},
    };
    for (const auto& [value, places] : cases) {
        int point = 0, negative = 0, refPoint = 0, refNegative = 0;
        const std::string ours = emulated::fcvt(value, places, &point, &negative);
        const std::string reference = ::fcvt(value, places, &refPoint, &refNegative);
        EXPECT_EQ(ours, reference) << value << " to " << places << " places";
        EXPECT_EQ(point, refPoint) << value;
        EXPECT_EQ(negative, refNegative) << value;
    }
    int point = -1, negative = -1;
    EXPECT_STREQ(emulated::fcvt(0.0, 3, &point, &negative), "000");
    EXPECT_EQ(point, 0) << "a zero value puts the point at 0";
    // The text has no sign, for infinity too (the C library writes "-inf" and says it is not negative).
    EXPECT_STREQ(emulated::fcvt(-HUGE_VAL, 3, &point, &negative), "inf");
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(point, 0);
    // Beyond the C library's 17 places: the exact digits of the binary value.
    EXPECT_STREQ(emulated::fcvt(0.1, 20, &point, &negative), "10000000000000000555");
    EXPECT_EQ(point, 0);
}

TEST(EmulatedCalls, FcvtDigitsDoNotFollowADecimalCommaLocale) {
    ScopedLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << german.Missing();
    const std::pair<double, int> cases[] = {{12.5, 2}, {-0.125, 4}, {1e20, 2}, {0.1, 20}};
    for (const auto& [value, places] : cases) {
        int point = 0, negative = 0, refPoint = 0, refNegative = 0;
        const std::string ours = emulated::fcvt(value, places, &point, &negative);
        const std::string reference = ::fcvt(value, places, &refPoint, &refNegative);
        EXPECT_EQ(ours.find_first_not_of("0123456789"), std::string::npos) << ours;
        if (places <= 17) {
            EXPECT_EQ(ours, reference) << value << " to " << places << " places";
            EXPECT_EQ(point, refPoint) << value;
        }
    }
    int point = 0, negative = 0;
    EXPECT_STREQ(emulated::fcvt(12.5, 2, &point, &negative), "1250");
    EXPECT_EQ(point, 2);
}

TEST(EmulatedCalls, StringHelpersAndEnvironment) {
    EXPECT_EQ(emulated::stricmp("ABC", "abc"), 0);
    EXPECT_EQ(emulated::stricmp("a", "b"), -1);
    EXPECT_EQ(emulated::stricmp("", "a"), -1);
    EXPECT_EQ(emulated::stricmp("b", "A"), 1);
    EXPECT_EQ(emulated::stricmp("\xe9", "a"), -1) << "bytes above 127 compare as signed bytes, unchanged";
    char text[] = "MiXeD \xc9T\xc9";
    EXPECT_STREQ(emulated::strlwr(text), "mixed \xc9t\xc9");
    char block[4] = {1, 2, 3, 4};
    emulated::bzero(block, 3);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[3], 4);

    ScopedEnvironment env;
    env.Unset("VELDRANE_EMULATED_TEST");
    EXPECT_EQ(emulated::setenv("VELDRANE_EMULATED_TEST", "one", 1), 1);
    EXPECT_STREQ(std::getenv("VELDRANE_EMULATED_TEST"), "one") << "the variable is really set";
    EXPECT_EQ(emulated::setenv("VELDRANE_EMULATED_TEST", "two", 0), 1);
    EXPECT_STREQ(std::getenv("VELDRANE_EMULATED_TEST"), "one");
    EXPECT_EQ(emulated::setenv("BAD=NAME", "x", 1), 0);
}

TEST(EmulatedCalls, CenterRectKeepsTheSizeAndRoundsTheHalvesTowardZero) {
    struct Case {
        MacTools::PlatformRect rect, bounds, centred;
    };
    const Case cases[] = {
        {{0, 0, 50, 100}, {0, 0, 480, 640}, {215, 270, 265, 370}},
        {{10, 10, 13, 13}, {0, 0, 10, 10}, {3, 3, 6, 6}},          // (10 - 3) / 2 = 3
        {{0, 0, 20, 20}, {0, 0, 7, 7}, {-6, -6, 14, 14}},          // (7 - 20) / 2 = -6, not -7
        {{5, 5, 25, 45}, {100, -200, 300, 200}, {190, -20, 210, 20}},
    };
    for (const Case& c : cases) {
        MacTools::PlatformRect r = c.rect;
        MacTools::CenterRect(r, c.bounds);
        EXPECT_EQ(r.top, c.centred.top);
        EXPECT_EQ(r.left, c.centred.left);
        EXPECT_EQ(r.bottom, c.centred.bottom);
        EXPECT_EQ(r.right, c.centred.right);
    }
}

TEST(EmulatedCalls, InterlockedCountersAreAtomic) {
    volatile int32 counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(InterlockedDecrement(&counter), 39999);
}

} // namespace
