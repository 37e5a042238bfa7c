#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "os/jn_process.h"

namespace {

int RunShell(int mode, const char* script) {
    const char* argv[] = {"sh", "-c", script, nullptr};
    return spawnv(mode, "/bin/sh", const_cast<char* const*>(argv));
}

} // namespace

TEST(JNProcess, SpawnWaitReportsTheExitStatus) {
    EXPECT_EQ(RunShell(0, "exit 0"), 0);
    EXPECT_EQ(RunShell(0, "exit 7"), 7);
    EXPECT_EQ(RunShell(0, "kill -9 $$"), -1); // ended by a signal
    const char* argv[] = {"missing", nullptr};
    EXPECT_EQ(spawnv(0, nullptr, const_cast<char* const*>(argv)), -1);
}

TEST(JNProcess, AProgramThatCannotRunIsAFailureToStart) {
    // A missing program, or a file that is not executable, is -1 with the reason in errno in both
    // modes: never an exit status (the caller would take a small number for the program's own
    // answer) and never a started program.
    std::string dirTemplate = testing::TempDir() + "jn_process_XXXXXX";
    char* dir = ::mkdtemp(dirTemplate.data());
    ASSERT_NE(dir, nullptr);
    const std::string plain = std::string(dir) + "/not-executable";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);

    const struct {
        const char* path;
        int error;
    } cases[] = {{"/nonexistent/program", ENOENT}, {plain.c_str(), EACCES}};
    const char* argv[] = {"program", nullptr};
    for (const auto& c : cases) {
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(mode));
            errno = 0;
            EXPECT_EQ(spawnv(mode, c.path, const_cast<char* const*>(argv)), -1);
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(JNSpawnWait(c.path, c.path, static_cast<const char*>(nullptr)), -1);
    }
    // Nothing of ours is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    ::unlink(plain.c_str());
    ::rmdir(dir);
}

TEST(JNProcess, NoWaitLeavesNoChildBehind) {
    std::string dirTemplate = testing::TempDir() + "jn_process_XXXXXX";
    char* dir = ::mkdtemp(dirTemplate.data());
    ASSERT_NE(dir, nullptr);
    const std::string marker = std::string(dir) + "/done";
    const std::string script = "echo ran > '" + marker + "'";

    EXPECT_EQ(RunShell(1, script.c_str()), 0);
    // The started program is not our child, so nothing of ours is left to reap.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // It still runs: wait (bounded) for its marker file.
    bool ran = false;
    for (int i = 0; i < 500 && !ran; ++i) {
        std::ifstream in(marker);
        std::string line;
        ran = std::getline(in, line) && line == "ran";
        if (!ran)
            ::usleep(10'000);
    }
    EXPECT_TRUE(ran);
    ::unlink(marker.c_str());
    ::rmdir(dir);
}

TEST(JNProcess, SpawnWaitPassesArgumentsVerbatim) {
    // $0 and $1 of the script are the arguments after it; a blank inside one must not split it and
    // no quote bytes may be added around it.
    EXPECT_EQ(JNSpawnWait("/bin/sh", "sh", "-c", "[ \"$0\" = 'a b' ] && [ \"$1\" = '\"q\"' ]", "a b", "\"q\"",
                          static_cast<const char*>(nullptr)),
              0);
    EXPECT_EQ(JNSpawnWait("/bin/sh", "sh", "-c", "exit 3", static_cast<const char*>(nullptr)), 3);
    EXPECT_EQ(JNSpawnWait(nullptr, "x", static_cast<const char*>(nullptr)), -1);
}

TEST(JNProcess, SpawnWaitRefusesMoreThan32Arguments) {
    const char* a = "x";
    // 32 arguments: arg0, "-c", the script and 29 more; the script's $0 is the first of those.
    EXPECT_EQ(JNSpawnWait("/bin/sh", "sh", "-c", "exit $#",                           //
                          a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, //
                          a, a, a, a, a, a, a, a, a, static_cast<const char*>(nullptr)),
              28);
    EXPECT_EQ(JNSpawnWait("/bin/sh", "sh", "-c", "exit $#",                           //
                          a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, //
                          a, a, a, a, a, a, a, a, a, a, static_cast<const char*>(nullptr)),
              -1);
}
