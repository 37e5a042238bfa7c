#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "util/text/jn_app_path.h"
#include "util/text/jn_string.h"

TEST(JNAppPath, NamesThisExecutable) {
    cJNString path("old");
    const uint32 length = JNGetCurrentAppPath(path);
    ASSERT_EQ(length, path.Strlen());
    const std::string p = path.str();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), '/');
    EXPECT_EQ(p.substr(p.rfind('/') + 1), "util_tests");
    struct stat info {};
    ASSERT_EQ(::stat(p.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(JNAppPath, CharFormNeedsRoomForTheNul) {
    cJNString path;
    const uint32 length = JNGetCurrentAppPath(path);
    ASSERT_GT(length, 1u);

    std::string buffer(length + 8, '#');
    EXPECT_EQ(JNGetCurrentAppPath(buffer.data(), length + 1), length);
    EXPECT_STREQ(buffer.c_str(), path.ToChar());

    // Exactly the length is too small: no path, and the buffer is left as it was.
    std::fill(buffer.begin(), buffer.end(), '#');
    for (uint32 size : {length, 1u}) {
        EXPECT_EQ(JNGetCurrentAppPath(buffer.data(), size), 0u) << size;
        EXPECT_EQ(buffer, std::string(length + 8, '#')) << size;
    }

    EXPECT_EQ(JNGetCurrentAppPath(buffer.data(), 0), 0u);
    EXPECT_EQ(JNGetCurrentAppPath(nullptr, 100), 0u);
}
