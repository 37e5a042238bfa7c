#include "util/io/jn_of_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "util/io/io_test_folder.h"
#include "util/io/jn_temp_name.h"
#include "util/text/jn_string.h"

namespace {

std::string gUserData;

void TestUserData(cIKWString& out, bool /*create*/) {
    out.FromChar(gUserData.c_str());
}

// Bare names land in a fresh test folder standing in for the user data folder.
class OFStream : public testing::Test {
protected:
    void SetUp() override {
        gUserData = mFolder.Path();
        JNSetUserDataDirectorySource(&TestUserData);
    }
    void TearDown() override { JNSetUserDataDirectorySource(nullptr); }

    // The names in the test folder, to see that no replacement file is left behind.
    size_t EntryCount() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
            ++n;
        return n;
    }

    TestFolder mFolder;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

} // namespace

TEST_F(OFStream, TextModeWritesValuesWithoutSeparators) {
    {
        cJNOFStream s("values.txt", false, true, false, false);
        EXPECT_FALSE(s.GetError());
        EXPECT_TRUE(s.SetSint32(-5));
        EXPECT_TRUE(s.SetUint8(200));
        EXPECT_TRUE(s.SetSint64(-1));
        EXPECT_TRUE(s.SetJNCharStr(" "));
        EXPECT_TRUE(s.SetFloat64(1e39));
        EXPECT_TRUE(s.SetKWStr(cJNString(" ok\n")));
        EXPECT_TRUE(s.SetVoid("raw", 3)) << "SetVoid writes bytes, not a dump, in a file";
        EXPECT_EQ(s.GetPath(), mFolder / "values.txt");
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "values.txt"), "-5200-1 1e+39 ok\nraw");
}

TEST_F(OFStream, BinaryModeWritesBytesInTheChosenOrder) {
    {
        cJNOFStream big(cJNString(mFolder / "big.bin"), true, false, false, false);
        EXPECT_TRUE(big.SetUint32(1));
        EXPECT_TRUE(big.SetSint16(-2));
        cJNOFStream little(cJNString(mFolder / "little.bin"), true, true, false, false);
        EXPECT_TRUE(little.SetUint32(1));
        EXPECT_TRUE(little.SetSint16(-2));
        EXPECT_TRUE(little.SetJNCharStr("abc")) << "no count, no terminator";
        EXPECT_TRUE(little.SetKWStr(cJNString("d")));
        EXPECT_TRUE(little.SetFloat64(1.0));
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "big.bin"), Bytes({0, 0, 0, 1, 0xFF, 0xFE}));
    EXPECT_EQ(ReadWholeFile(mFolder / "little.bin"),
              Bytes({1, 0, 0, 0, 0xFE, 0xFF, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST_F(OFStream, FlushAfterEachStringReachesTheFileAtOnce) {
    const std::string path = mFolder / "log.txt";
    cJNOFStream log(cJNString(path), true, true, true, false);
    EXPECT_TRUE(log.SetUint32(0x41424344));
    EXPECT_EQ(ReadWholeFile(path), "") << "typed values in binary mode are not flushed";
    EXPECT_TRUE(log.SetJNCharStr("line\n"));
    EXPECT_EQ(ReadWholeFile(path), "DCBAline\n");

    cJNOFStream text(cJNString(mFolder / "text.txt"), false, true, true, false);
    EXPECT_TRUE(text.SetSint32(42));
    EXPECT_EQ(ReadWholeFile(mFolder / "text.txt"), "42");
}

TEST_F(OFStream, AppendAddsToTheFile) {
    mFolder.WriteFile("a.txt", "old\n");
    {
        cJNOFStream s("a.txt", false, true, false, true);
        EXPECT_TRUE(s.SetJNCharStr("new\n"));
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "a.txt"), "old\nnew\n");
}

TEST_F(OFStream, AWholeFileReplacesTheOldOneOnlyWhenComplete) {
    mFolder.WriteFile("report.txt", "previous report");
    ASSERT_EQ(chmod((mFolder / "report.txt").c_str(), 0640), 0);
    {
        cJNOFStream s("report.txt", false, true, false, false);
        EXPECT_TRUE(s.SetJNCharStr("new report, part 1\n"));
        EXPECT_TRUE(s.Flush());
        EXPECT_EQ(ReadWholeFile(mFolder / "report.txt"), "previous report")
            << "the old file stays whole meanwhile";
        EXPECT_TRUE(s.SetJNCharStr("part 2\n"));
        EXPECT_TRUE(s.Close());
        EXPECT_TRUE(s.Close()) << "a second Close repeats the result";
        EXPECT_FALSE(s.SetJNCharStr("late")) << "writes after Close fail";
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "report.txt"), "new report, part 1\npart 2\n");
    struct stat info {};
    ASSERT_EQ(stat((mFolder / "report.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(EntryCount(), 1u) << "no replacement file is left behind";

    // A new file is made the same way.
    {
        cJNOFStream s("fresh.txt", false, true, false, false);
        EXPECT_TRUE(s.SetJNCharStr("x"));
    }
    EXPECT_EQ(ReadWholeFile(mFolder / "fresh.txt"), "x");
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(OFStream, AReplacementThatCannotBeCommittedIsReportedAndCleanedUp) {
    mFolder.WriteFile("target.txt", "old");
    cJNOFStream s("target.txt", false, true, false, false);
    EXPECT_TRUE(s.SetJNCharStr("new"));
    // The target turns into a folder before the stream closes: the rename cannot happen.
    std::filesystem::remove(mFolder / "target.txt");
    mFolder.MakeFolder("target.txt/inner");
    EXPECT_FALSE(s.Close());
    EXPECT_TRUE(s.GetError());
    EXPECT_EQ(EntryCount(), 1u) << "the replacement file is removed";
}

TEST_F(OFStream, AFileThatCannotBeOpenedFailsEveryWrite) {
    mFolder.MakeFolder("folder");
    const std::string cases[] = {mFolder / "missing/x.txt", mFolder / "folder"};
    for (const std::string& path : cases) {
        for (const bool append : {false, true}) {
            for (const bool binary : {false, true}) {
                cJNOFStream s(cJNString(path), binary, true, false, append);
                EXPECT_TRUE(s.GetError()) << path;
                EXPECT_FALSE(s.SetUint32(7));
                EXPECT_FALSE(s.SetJNCharStr("abc"));
                EXPECT_FALSE(s.SetVoid("abc", 3));
                EXPECT_FALSE(s.Flush());
                EXPECT_FALSE(s.Close());
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder / "missing"));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(OFStream, AFlushThatFailsFailsTheString) {
    // Writes to /dev/full are taken into the buffer and fail when they reach the device.
    cJNOFStream s("/dev/full", false, true, true, true);
    ASSERT_FALSE(s.GetError());
    EXPECT_FALSE(s.SetJNCharStr("lost line\n"));
    EXPECT_TRUE(s.GetError());
}

TEST_F(OFStream, BareNamesGoToTheUserDataFolder) {
    EXPECT_EQ(GetTrueName(cJNString("Query.txt")).str(), mFolder / "Query.txt");
    EXPECT_EQ(GetTrueName(cJNString("logs/Query.txt")).str(), "logs/Query.txt");
    EXPECT_EQ(GetTrueName(cJNString("/tmp/Query.txt")).str(), "/tmp/Query.txt");
    EXPECT_EQ(GetTrueName(cJNString("./Query.txt")).str(), "./Query.txt");
}
