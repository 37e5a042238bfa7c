#include <gtest/gtest.h>

#include <cstdlib>

#include "util/text/jn_environment.h"

TEST(JNEnvironment, SetsAndReportsTheRealResult) {
    EXPECT_TRUE(JNSetEnvironmentVariable("JN_ENV_TEST_VALUE", "first"));
    EXPECT_STREQ(std::getenv("JN_ENV_TEST_VALUE"), "first");
    EXPECT_TRUE(JNSetEnvironmentVariable("JN_ENV_TEST_VALUE", "second")); // overwrites
    EXPECT_STREQ(std::getenv("JN_ENV_TEST_VALUE"), "second");
    EXPECT_TRUE(JNSetEnvironmentVariable("JN_ENV_TEST_VALUE", ""));
    EXPECT_STREQ(std::getenv("JN_ENV_TEST_VALUE"), "");
    ::unsetenv("JN_ENV_TEST_VALUE");

    // Names the system refuses are reported as failures, not as success.
    EXPECT_FALSE(JNSetEnvironmentVariable("", "x"));
    EXPECT_FALSE(JNSetEnvironmentVariable("A=B", "x"));
    EXPECT_EQ(std::getenv("A"), nullptr);
    EXPECT_FALSE(JNSetEnvironmentVariable(nullptr, "x"));
    EXPECT_FALSE(JNSetEnvironmentVariable("JN_ENV_TEST_VALUE", nullptr));
}
