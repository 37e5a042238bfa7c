#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "util/io/io_test_folder.h"
#include "util/io/jn_file.h"
#include "util/io/jn_temp_name.h"

namespace {

std::string gUserData;

void TestUserData(cIKWString& out, bool /*create*/) {
    out.FromChar(gUserData.c_str());
}

int64 FixedClock() {
    return 1700000000;
}

uint64 FixedRandom() {
    return 42;
}

// Points the temporary folder at a fresh test folder and puts every source back afterwards.
class TempNames : public testing::Test {
protected:
    void SetUp() override {
        gUserData = mFolder.Path();
        JNSetUserDataDirectorySource(&TestUserData);
    }
    void TearDown() override {
        JNSetUserDataDirectorySource(nullptr);
        JNSetTempNameClock(nullptr);
        JNSetTempNameRandom(nullptr);
    }
    TestFolder mFolder;
};

TEST_F(TempNames, TemporaryFolderIsTempInTheUserDataDirectory) {
    cJNString folder;
    ASSERT_TRUE(cJNFile::GetTempDirectory(folder));
    EXPECT_EQ(folder.str(), mFolder / "temp/");
    EXPECT_TRUE(std::filesystem::is_directory(mFolder / "temp")) << "made when missing";

    gUserData = mFolder / "plain";
    mFolder.WriteFile("plain", "");
    EXPECT_FALSE(cJNFile::GetTempDirectory(folder)) << "the folder cannot be made through a file";

    gUserData.clear();
    ASSERT_TRUE(cJNFile::GetTempDirectory(folder));
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(folder.str().back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder.str()))
        << "the system's folder without a user data directory";
}

TEST_F(TempNames, ByDefaultTheFolderComesFromThePlatformLayer) {
    const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedValue = saved ? saved : "";
    ASSERT_EQ(setenv("XDG_DOCUMENTS_DIR", (mFolder / "docs").c_str(), 1), 0);
    JNSetUserDataDirectorySource(nullptr);
    cJNString folder;
    const bool ok = cJNFile::GetTempDirectory(folder);
    if (saved)
        setenv("XDG_DOCUMENTS_DIR", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_TRUE(ok);
    EXPECT_EQ(folder.str(), mFolder / "docs/Veldrane 4/temp/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.str()));
}

TEST_F(TempNames, UniqueExclusivePrivateFiles) {
    cJNString name;
    ASSERT_TRUE(cJNFile::MakeTempPathName(name, nullptr));
    const std::string path = name.str();
    EXPECT_EQ(path.rfind(mFolder / "temp/JN_", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    ASSERT_TRUE(std::filesystem::exists(path)) << "the file keeps the name reserved";
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::set<std::string> names{path};
    for (int i = 0; i < 50; ++i) {
        cJNString next("city_");
        const cJNString extension(".vx9");
        ASSERT_TRUE(cJNFile::MakeTempPathName(next, &extension));
        EXPECT_EQ(next.str().rfind(mFolder / "temp/city_", 0), 0u);
        EXPECT_EQ(next.str().substr(next.Strlen() - 4), ".vx9");
        names.insert(next.str());
    }
    EXPECT_EQ(names.size(), 51u) << "never the same name twice";
}

TEST_F(TempNames, TakenNamesAreSkippedAndFailuresLeaveTheNameAlone) {
    JNSetTempNameClock(&FixedClock);
    JNSetTempNameRandom(&FixedRandom);
    cJNString first("p");
    cJNString second("p");
    ASSERT_TRUE(cJNFile::MakeTempFileName(cJNString(mFolder.Path()), first, nullptr));
    ASSERT_TRUE(cJNFile::MakeTempFileName(cJNString(mFolder.Path()), second, nullptr))
        << "the same first candidate is taken; the next one is tried";
    EXPECT_NE(first.str(), second.str());
    EXPECT_NE(first.str().find("1700000000"), std::string::npos);
    EXPECT_NE(second.str().find("1699999999"), std::string::npos);

    cJNString untouched("keep");
    EXPECT_FALSE(cJNFile::MakeTempFileName(cJNString(mFolder / "missing/"), untouched, nullptr));
    EXPECT_EQ(untouched.str(), "keep");
}

TEST_F(TempNames, LongPrefixesStillGiveAValidName) {
    cJNString name(std::string(300, 'x'));
    ASSERT_TRUE(cJNFile::MakeTempFileName(cJNString(mFolder.Path()), name, nullptr));
    const std::string file = name.str().substr(mFolder.Path().size());
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.rfind(std::string(kMaxTempFileNamePrefixLength - 30, 'x'), 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(name.str()));

    // A long prefix of bytes that are no UTF-8 is cut at its limit too, not lost altogether.
    cJNString stray(std::string(300, '\x80'));
    ASSERT_TRUE(cJNFile::MakeTempFileName(cJNString(mFolder.Path()), stray, nullptr));
    const std::string strayFile = stray.str().substr(mFolder.Path().size());
    EXPECT_LE(strayFile.size(), 255u);
    EXPECT_EQ(strayFile.rfind(std::string(kMaxTempFileNamePrefixLength - 30, '\x80'), 0), 0u);
}

int64 gSeconds = 0;

int64 SetClock() {
    return gSeconds;
}

// The names a replacement file of a file gets, and those of a replacement file of that one in turn,
// are known for that file (and that replacement file) whatever the length of the file's name and of
// the clock's seconds, and for no other file: not even one whose long name begins alike, beyond
// where a name is cut.
TEST_F(TempNames, ReplacementNamesAreKnownForTheirFileOnly) {
    std::string accented;
    while (accented.size() + 2 <= 240)
        accented += "\xC3\xA9";
    const std::string targets[] = {"City - Lakeside.vx9", std::string(228, 'n') + ".vx9",
                                   std::string(250, 'n') + ".vx9", accented + ".vx9"};
    JNSetTempNameClock(&SetClock);
    for (const int64 seconds : {int64(7), int64(1766000000), int64(1234567890123456789)}) {
        gSeconds = seconds;
        for (const std::string& target : targets) {
            SCOPED_TRACE(target.size());
            SCOPED_TRACE(seconds);
            const std::string own = "." + target + ".";
            cJNString first;
            ASSERT_TRUE(cJNFile::MakeReplacementFile(cJNString(mFolder.Path() + target), first));
            cJNString second;
            ASSERT_TRUE(cJNFile::MakeReplacementFile(first, second));
            const std::string firstName = first.str().substr(mFolder.Path().size());
            const std::string secondName = second.str().substr(mFolder.Path().size());
            ASSERT_LE(secondName.size(), 255u);
            const std::string ownFirst = "." + firstName + ".";
            EXPECT_TRUE(JNIsUniqueFileNameOf(firstName, own, ".tmp")) << firstName;
            EXPECT_TRUE(JNIsUniqueFileNameOf(secondName, ownFirst, ".tmp")) << secondName;
            EXPECT_FALSE(JNIsUniqueFileNameOf(secondName, own, ".tmp")) << secondName;

            // Another file's, one whose name differs only at its end, and names that only look like
            // them.
            const std::string other = ".Other " + target + ".";
            const std::string alike = "." + target.substr(0, target.size() - 4) + "2.vx9.";
            EXPECT_FALSE(JNIsUniqueFileNameOf(firstName, other, ".tmp"));
            EXPECT_FALSE(JNIsUniqueFileNameOf(firstName, alike, ".tmp"));
            cJNString alikeFirst;
            ASSERT_TRUE(cJNFile::MakeReplacementFile(
                cJNString(mFolder.Path() + alike.substr(1, alike.size() - 2)), alikeFirst));
            const std::string alikeName = alikeFirst.str().substr(mFolder.Path().size());
            EXPECT_TRUE(JNIsUniqueFileNameOf(alikeName, alike, ".tmp")) << alikeName;
            EXPECT_FALSE(JNIsUniqueFileNameOf(alikeName, own, ".tmp")) << alikeName;
            const std::string lookalikes[] = {firstName + ".bak", firstName.substr(0, firstName.size() - 4) + ".TMP",
                                              firstName.substr(1), "x" + secondName.substr(1), own + ".tmp"};
            for (const std::string& name : lookalikes) {
                EXPECT_FALSE(JNIsUniqueFileNameOf(name, own, ".tmp")) << name;
                EXPECT_FALSE(JNIsUniqueFileNameOf(name, ownFirst, ".tmp")) << name;
            }
        }
    }
}

} // namespace
