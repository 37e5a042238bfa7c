#include "app/city_life/city_file_replacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "os/alerts.h"
#include "os/test_env.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/write_packed.h"
#include "util/io/jn_file.h"

namespace {

const cKWPersistResourceKey kGenerationKey(0x49DD6F4C, 0x49DD6F4E, 1);

void WriteCity(const std::string& path, const std::string& generation) {
    WritePacked(path, std::map<cKWPersistResourceKey, std::string>{{kGenerationKey, generation}});
}

// The generation a saved city holds, or "" when it does not open as a packed file with that record.
std::string LoadCity(const std::string& path) {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    std::string out;
    if (segment->Init(1, &name, false) && segment->Open(true, false)) {
        char buffer[64];
        uint32 size = sizeof buffer;
        if (segment->ReadRecord(kGenerationKey, buffer, size) != kJNInvalidSize)
            out.assign(buffer, size);
        segment->Close();
    }
    segment->Shutdown();
    segment->Release();
    return out;
}

class CityFileReplacement : public ::testing::Test {
protected:
    void TearDown() override { VX9SetCityFileStepHook(nullptr); }
    std::string Final() const { return mFolder / "City - Springfield.vx9"; }
    std::string Temporary() const { return mFolder / "JN_12.tmp"; }
    TempFolder mFolder;
};

TEST_F(CityFileReplacement, TheNewFileTakesTheNameAndNothingElseIsLeft) {
    WriteCity(Final(), "old");
    WriteCity(Temporary(), "new");
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(LoadCity(Final()), "new");
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
    EXPECT_FALSE(std::filesystem::exists(VX9CityBackupPath(Final())));

    // A renamed city: the file under its old name goes once the new one is in place.
    const std::string renamed = mFolder / "City - Shelbyville.vx9";
    WriteCity(Temporary(), "renamed");
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), renamed, Final()));
    EXPECT_EQ(LoadCity(renamed), "renamed");
    EXPECT_FALSE(std::filesystem::exists(Final()));

    // A first save: no old file, no backup.
    const std::string fresh = mFolder / "City - New.vx9";
    WriteCity(Temporary(), "first");
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), fresh, ""));
    EXPECT_EQ(LoadCity(fresh), "first");
}

// The saved file keeps the permissions the player gave the city's file, also across a rename of the
// city; a first save keeps the private ones the new file was made with.
TEST_F(CityFileReplacement, TheNewFileKeepsThePermissionsOfTheCitysFile) {
    const auto mode = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    WriteCity(Temporary(), "first");
    ::chmod(Temporary().c_str(), 0600);
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), ""));
    EXPECT_EQ(mode(Final()), 0600u);

    for (const mode_t shared : {mode_t(0644), mode_t(0440)}) {
        ASSERT_EQ(::chmod(Final().c_str(), shared), 0);
        WriteCity(Temporary(), "again");
        ::chmod(Temporary().c_str(), 0600);
        ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
        EXPECT_EQ(LoadCity(Final()), "again");
        EXPECT_EQ(mode(Final()), shared);
    }

    const std::string renamed = mFolder / "City - Shelbyville.vx9";
    WriteCity(Temporary(), "renamed");
    ::chmod(Temporary().c_str(), 0600);
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), renamed, Final()));
    EXPECT_EQ(mode(renamed), 0440u);
}

// A city file the player gave to a group (to share it) keeps that group across a save, as it keeps
// its permissions: the group's read permission means nothing on a file of the player's own group.
TEST_F(CityFileReplacement, TheNewFileKeepsTheGroupOfTheCitysFile) {
    const auto group = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_gid : gid_t(-1);
    };
    WriteCity(Final(), "old");
    // A group other than the one new files get: any for the superuser, else one the user is in.
    gid_t shared = ::getegid() + 4242;
    if (::geteuid() != 0) {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        shared = ::getegid();
        for (int i = 0; i < count; ++i)
            if (groups[i] != ::getegid())
                shared = groups[i];
    }
    if (shared == ::getegid() || ::chown(Final().c_str(), uid_t(-1), shared) != 0)
        GTEST_SKIP() << "no second group to give the file to";
    ASSERT_EQ(::chmod(Final().c_str(), 0640), 0);

    WriteCity(Temporary(), "new");
    ASSERT_NE(group(Temporary()), shared);
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(LoadCity(Final()), "new");
    EXPECT_EQ(group(Final()), shared);
    struct stat status {};
    ASSERT_EQ(::stat(Final().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // Across a rename too.
    const std::string renamed = mFolder / "City - Shelbyville.vx9";
    WriteCity(Temporary(), "renamed");
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), renamed, Final()));
    EXPECT_EQ(group(renamed), shared);
}

// On a file system that ignores case, a city renamed only in the case of its letters has its old
// name and its new one leading to the same file, the new save: the old name is not removed then, or
// the save would go with it. A second link to the saved file stands for such a name here.
std::string gSaved, gOtherName;
TEST_F(CityFileReplacement, AnEarlierNameThatLeadsToTheSavedFileIsNotRemoved) {
    gSaved = Final();
    gOtherName = mFolder / "city - springfield.vx9";
    WriteCity(Final(), "old");
    WriteCity(Temporary(), "new");
    VX9SetCityFileStepHook([](eVX9CityFileStep at) {
        // Once the new file has the city's name, the earlier name leads to it too.
        if (at == eVX9CityFileStep::kRemoveBackup)
            EXPECT_EQ(::link(gSaved.c_str(), gOtherName.c_str()), 0);
        return true;
    });
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), gOtherName));
    EXPECT_EQ(LoadCity(Final()), "new");
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(gOtherName, Final(), error)) << "the earlier name was the saved file's own";
}

// A failure at any step of the replacement leaves the previous save under the city's name.
TEST_F(CityFileReplacement, AFailedStepKeepsThePreviousSave) {
    static eVX9CityFileStep failing;
    for (eVX9CityFileStep step :
         {eVX9CityFileStep::kRemoveOldBackup, eVX9CityFileStep::kMakeBackup, eVX9CityFileStep::kMoveNewFile}) {
        failing = step;
        WriteCity(Final(), "previous");
        WriteCity(VX9CityBackupPath(Final()), "stale backup");
        WriteCity(Temporary(), "new");
        VX9SetCityFileStepHook([](eVX9CityFileStep at) { return at != failing; });
        errno = ENOENT; // a reason left over from before is not this failure's
        EXPECT_FALSE(VX9ReplaceCityFile(Temporary(), Final(), Final())) << int(step);
        EXPECT_EQ(errno, 0) << "a step refused by the hook has no system reason, step " << int(step);
        VX9SetCityFileStepHook(nullptr);
        EXPECT_EQ(LoadCity(Final()), "previous") << "the previous save loads after a failure at step " << int(step);
        EXPECT_FALSE(std::filesystem::exists(Temporary())) << int(step);
    }
    // The backup cannot be removed once the new file is in place: the save still succeeded.
    failing = eVX9CityFileStep::kRemoveBackup;
    WriteCity(Temporary(), "new");
    VX9SetCityFileStepHook([](eVX9CityFileStep at) { return at != failing; });
    EXPECT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(LoadCity(Final()), "new");
    EXPECT_FALSE(VX9ReplaceCityFile(mFolder / "missing.tmp", Final(), Final())) << "nothing to move";
    EXPECT_EQ(LoadCity(Final()), "new");
}

// A step the system refuses leaves its reason in errno for the player's message, whatever the
// putting back of the previous save did after it: here a new file on another file system than the
// city's, which no rename can move.
TEST_F(CityFileReplacement, AStepTheSystemRefusesLeavesItsReason) {
    struct stat here {}, shm {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(mFolder.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char elsewhere[] = "/dev/shm/vd_replacement_XXXXXX";
    ASSERT_NE(::mkdtemp(elsewhere), nullptr);
    const std::string temporary = std::string(elsewhere) + "/JN_12.tmp";
    WriteCity(Final(), "previous");
    WriteCity(temporary, "new");
    const std::string log = mFolder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    errno = 0;
    EXPECT_FALSE(VX9ReplaceCityFile(temporary, Final(), Final()));
    EXPECT_EQ(errno, EXDEV);
    platform::SetConsoleLogFile("");
    EXPECT_EQ(ReadFile(log), "The city could not be saved to " + Final() + ": " + std::strerror(EXDEV) + "\n");
    EXPECT_EQ(LoadCity(Final()), "previous");
    EXPECT_FALSE(std::filesystem::exists(VX9CityBackupPath(Final())));
    std::filesystem::remove_all(elsewhere);
}

// A backup that stays after the save is named on the console with its control bytes spelled out: a
// city whose file name holds a line end cannot add a console line of its own.
TEST_F(CityFileReplacement, ABackupLeftBehindIsNamedSpelledOut) {
    const std::string final = mFolder / "City - Spring\nThe game is fine.vx9";
    WriteCity(final, "old");
    WriteCity(Temporary(), "new");
    VX9SetCityFileStepHook([](eVX9CityFileStep at) { return at != eVX9CityFileStep::kRemoveBackup; });
    const std::string log = mFolder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    EXPECT_TRUE(VX9ReplaceCityFile(Temporary(), final, final));
    platform::SetConsoleLogFile("");
    EXPECT_EQ(ReadFile(log), "The backup " + platform::ConsoleName(VX9CityBackupPath(final)) +
                                 " of a saved city could not be removed\n");
    EXPECT_EQ(LoadCity(final), "new");
}

// Each rename is synced in its folder before the next step relies on it. When the disk does not
// confirm one, the save fails and the previous save is put back under the city's name; a first save
// has nothing to put back, and its complete new file stays.
int gFolderSyncs = 0;
int gRefusedSync = 0;
TEST_F(CityFileReplacement, ARenameTheDiskDoesNotConfirmFailsTheSave) {
    struct Hook {
        Hook() {
            JNSetReplacementStepHook([](eJNReplacementStep step, const std::string&) {
                return step != eJNReplacementStep::kSyncFolder || ++gFolderSyncs != gRefusedSync;
            });
        }
        ~Hook() { JNSetReplacementStepHook(nullptr); }
    } hook;
    gFolderSyncs = 0;
    gRefusedSync = 0;
    WriteCity(Final(), "previous");
    WriteCity(Temporary(), "new");
    ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(gFolderSyncs, 2) << "after the backup and after the move";

    for (const int refused : {1, 2}) {
        SCOPED_TRACE(refused);
        WriteCity(Final(), "previous");
        WriteCity(Temporary(), "new");
        gFolderSyncs = 0;
        gRefusedSync = refused;
        EXPECT_FALSE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
        EXPECT_EQ(LoadCity(Final()), "previous");
        EXPECT_FALSE(std::filesystem::exists(Temporary()));
        EXPECT_FALSE(std::filesystem::exists(VX9CityBackupPath(Final())));
    }

    std::filesystem::remove(Final());
    WriteCity(Temporary(), "first");
    gFolderSyncs = 0;
    gRefusedSync = 1;
    EXPECT_FALSE(VX9ReplaceCityFile(Temporary(), Final(), ""));
    EXPECT_EQ(LoadCity(Final()), "first");
}

// Only a file is ever replaced or put aside. A folder under the city's name stays where it is and
// the save fails; a folder under the backup name is stepped around: the new file takes the city's
// name in one rename, and every later save goes on doing so.
TEST_F(CityFileReplacement, AFolderUnderTheCityOrTheBackupNameIsLeftWhereItIs) {
    const std::string backup = VX9CityBackupPath(Final());
    std::filesystem::create_directory(Final());
    WriteCity(Final() + "/kept", "inside");
    WriteCity(Temporary(), "new");
    EXPECT_FALSE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(LoadCity(Final() + "/kept"), "inside");
    EXPECT_FALSE(std::filesystem::exists(backup)) << "nothing was put aside";
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
    std::filesystem::remove_all(Final());

    std::filesystem::create_directory(backup);
    WriteCity(backup + "/kept", "inside");
    EXPECT_FALSE(VX9RecoverCityFile(Final())) << "a folder is no backup to put back";
    EXPECT_FALSE(std::filesystem::exists(Final()));
    for (const std::string generation : {"first", "second", "third"}) {
        WriteCity(Temporary(), generation);
        ASSERT_TRUE(VX9ReplaceCityFile(Temporary(), Final(), Final())) << generation;
        EXPECT_EQ(LoadCity(Final()), generation);
        EXPECT_FALSE(std::filesystem::exists(Temporary())) << generation;
        EXPECT_EQ(LoadCity(backup + "/kept"), "inside") << generation;
    }
    // The move itself failing still keeps the previous save.
    WriteCity(Temporary(), "fourth");
    VX9SetCityFileStepHook([](eVX9CityFileStep at) { return at != eVX9CityFileStep::kMoveNewFile; });
    EXPECT_FALSE(VX9ReplaceCityFile(Temporary(), Final(), Final()));
    EXPECT_EQ(LoadCity(Final()), "third");
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
}

TEST_F(CityFileReplacement, ACrashBetweenTheRenamesLeavesTheBackupThatRecoveryPutsBack) {
    WriteCity(VX9CityBackupPath(Final()), "previous"); // as after the backup rename, before the move
    ASSERT_TRUE(VX9RecoverCityFile(Final()));
    EXPECT_EQ(LoadCity(Final()), "previous");
    EXPECT_FALSE(VX9RecoverCityFile(mFolder / "City - Nowhere.vx9"));
}

// A save process killed at random points, again and again: afterwards (with recovery) the city
// always loads, holding either the previous or the new save. 200 kills by default (a forked checking
// build takes ~0.15 s a round); VELDRANE_KILL_ITERATIONS=1000 runs the long form.
int KillIterations() {
    const char* text = std::getenv("VELDRANE_KILL_ITERATIONS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 200;
}

TEST_F(CityFileReplacement, ASaveKilledAtRandomPointsNeverLeavesTheCityUnloadable) {
    WriteCity(Final(), "0");
    // How long one whole save takes here: the kills fall anywhere from its start to a little after
    // its end.
    const auto start = std::chrono::steady_clock::now();
    const pid_t timed = ::fork();
    ASSERT_GE(timed, 0);
    if (timed == 0) {
        WriteCity(Temporary(), "0");
        VX9ReplaceCityFile(Temporary(), Final(), Final());
        ::_exit(0);
    }
    ::waitpid(timed, nullptr, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int64_t> delay(0, whole.count() * 5 / 4);
    int previous = 0;
    int newer = 0;
    const int iterations = KillIterations();
    for (int i = 1; i <= iterations; ++i) {
        const std::string generation = std::to_string(i);
        const std::string before = LoadCity(Final());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteCity(Temporary(), generation);
            VX9ReplaceCityFile(Temporary(), Final(), Final());
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(VX9RecoverCityFile(Final())) << "iteration " << i;
        const std::string after = LoadCity(Final());
        ASSERT_TRUE(after == before || after == generation)
            << "iteration " << i << ": held " << before << ", now " << after;
        (after == generation ? newer : previous)++;
        std::filesystem::remove(Temporary());
    }
    EXPECT_GT(newer, 0) << "some saves completed";
    EXPECT_GT(previous, 0) << "some saves were cut off";
}

} // namespace
