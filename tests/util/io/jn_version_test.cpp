#include "util/io/jn_version.h"

#include <gtest/gtest.h>

#include <string>

#include "util/io/version_constants.h"
#include "util/text/jn_encoding.h"

namespace {

TEST(Version, AnswersOnThisMachine) {
    const cJNVersion version;

    cJNString path;
    ASSERT_TRUE(version.GetModulePath(path));
    EXPECT_EQ(path.ToChar()[0], '/');
    EXPECT_TRUE(path.str().ends_with("/Veldrane 4")) << path.ToChar();

    cJNString name("x");
    EXPECT_TRUE(version.GetModuleName(name));
    EXPECT_STREQ(name.ToChar(), "Veldrane 4");

    cJNString text;
    EXPECT_TRUE(version.GetModuleVersion(text));
    EXPECT_STREQ(text.ToChar(), kVeldraneVersionText);
    EXPECT_FALSE(text.empty());
    for (uint32 part : {0u, 1u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(version.GetModuleVersion(part), 0xFFFFFFFFu);

    cJNString system;
    EXPECT_TRUE(version.GetSystemVersion(system));
    EXPECT_FALSE(system.empty());

    EXPECT_GE(version.GetCPUSpeed(), 0);

    cJNString cpu("unchanged");
    EXPECT_FALSE(version.GetCPUName(cpu));
    EXPECT_STREQ(cpu.ToChar(), "unchanged");

    uint32 total = 0, free = 0;
    ASSERT_TRUE(version.GetSystemMemory(total, free));
    EXPECT_GT(total, 0u);
    EXPECT_EQ(total % 4, 0u);
    EXPECT_EQ(free % 4, 0u);

    cJNString host;
    EXPECT_TRUE(version.GetHostName(host, nullptr));
    EXPECT_FALSE(host.empty());
    EXPECT_TRUE(UTF8IsStringValid(host.Data(), host.Strlen()));

    // The account may have no entry here; then the fallback stands in.
    const cJNString fallback("fallback");
    cJNString user;
    if (version.GetUserNameA(user, &fallback)) {
        EXPECT_FALSE(user.empty());
        EXPECT_TRUE(UTF8IsStringValid(user.Data(), user.Strlen()));
    } else {
        EXPECT_STREQ(user.ToChar(), "fallback");
    }
}

TEST(Version, MegabytesRoundUpToFour) {
    const std::pair<uint32, uint32> cases[] = {
        {0, 0},
        {1, 4},
        {3, 4},
        {4, 4},
        {5, 8},
        {1000, 1000},
        {1001, 1004},
        {0xFFFFFFFDu, 0xFFFFFFFCu},
        {0xFFFFFFFFu, 0xFFFFFFFCu},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(nJNVersion::RoundUpToFour(in), out) << in;
}

TEST(Version, MemoryFromTheSystemFigures) {
    uint32 total = 0, free = 0;
    // 1,000 MiB of memory; 10.5 MiB free and 5.99 MiB inactive count 10 + 5 = 15, reported as 16.
    EXPECT_TRUE(nJNVersion::MemoryFromMeminfo("MemTotal:        1024000 kB\n"
                                              "MemFree:           10752 kB\n"
                                              "MemAvailable:     900000 kB\n"
                                              "Active:           500000 kB\n"
                                              "Inactive:           6143 kB\n",
                                              total, free));
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(free, 16u);

    // 1,001 MiB reads as 1,004; without an inactive line free memory is the free pages alone.
    EXPECT_TRUE(nJNVersion::MemoryFromMeminfo("MemTotal: 1025024 kB\nMemFree: 8192 kB\n", total, free));
    EXPECT_EQ(total, 1004u);
    EXPECT_EQ(free, 8u);

    for (const char* bad : {"", "MemTotal: 1024000 kB\n", "MemFree: 10 kB\n",
                            "MemTotal: lots\nMemFree: 1 kB\n", "MemTotalX: 1024000 kB\nMemFree: 10 kB\n"}) {
        total = free = 0;
        EXPECT_FALSE(nJNVersion::MemoryFromMeminfo(bad, total, free)) << bad;
        EXPECT_EQ(total, 128u);
        EXPECT_EQ(free, 16u);
    }
}

TEST(Version, ProcessorSpeedFromTheSystemText) {
    EXPECT_EQ(nJNVersion::CPUSpeedFromCpuinfo("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2394.503\n\n"
                                              "processor\t: 1\ncpu MHz\t\t: 800.000\n"),
              2395);
    EXPECT_EQ(nJNVersion::CPUSpeedFromCpuinfo("processor : 0\nBogoMIPS : 50.00\n"), 0);
    EXPECT_EQ(nJNVersion::CPUSpeedFromCpuinfo("cpu MHz : fast\n"), 0);
    EXPECT_EQ(nJNVersion::CPUSpeedFromCpuinfo(""), 0);
}

TEST(Version, NamesAndTheirFallbacks) {
    EXPECT_EQ(nJNVersion::FullNameFromGecos("Ann Example,Room 4,555-1234,"), "Ann Example");
    EXPECT_EQ(nJNVersion::FullNameFromGecos("Ann Example"), "Ann Example");
    EXPECT_EQ(nJNVersion::FullNameFromGecos(",,"), "");
    EXPECT_EQ(nJNVersion::FullNameFromGecos(nullptr), "");

    const cJNString fallback("Mayor");
    struct Case {
        const char* name;
        const cJNString* fallback;
        const char* out;
        bool result;
    };
    const std::string tooLong(512, 'n');
    const Case cases[] = {
        {"Zo\xC3\xAB", nullptr, "Zo\xC3\xAB", true},  // UTF-8 as it is
        {"Zo\xEB", nullptr, "Zo\xC3\xAB", true},      // other bytes as ISO-8859-1
        {nullptr, &fallback, "Mayor", false},         // no name: the fallback
        {nullptr, nullptr, "?", false},               // no name, no fallback: the default
        {"", nullptr, "?", false},                    // an empty name is none
        {tooLong.c_str(), &fallback, "Mayor", false}, // does not fit the name area
        {tooLong.c_str() + 1, nullptr, tooLong.c_str() + 1, true},
    };
    for (const Case& c : cases) {
        cJNString out("old");
        EXPECT_EQ(nJNVersion::NameAnswer(c.name, out, c.fallback, "?"), c.result)
            << (c.name ? c.name : "null");
        EXPECT_STREQ(out.ToChar(), c.out);
    }
}

} // namespace
