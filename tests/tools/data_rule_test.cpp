// The build's rule that packs the data folder, in a small project of its own built through CMake
// and the build tool: a source changed, renamed or removed, a folder of sources removed, and the
// data folder or one packed file removed pack the data again, and nothing else does (the game
// writing its ini file beside the program among it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "props/rules/rules_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program, its output kept in `log`; its exit code, or -1.
int RunTool(std::vector<std::string> args, const std::string& log) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LogText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DataRule : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VELDRANE_GENERATOR) != "Ninja")
            GTEST_SKIP() << "the rule's test drives Ninja";
        scratch.Write("sources/data_folder/a.txt", "a");
        scratch.Write("sources/data_folder/Sys/b.txt", "b");
        scratch.Write("sources/skin/a.skin", "bitmap a 0x10 1 1\n");
        scratch.Write("sources/beside_program/Game.ini", "[Game]\n");
        scratch.Write("project/CMakeLists.txt",
                      "cmake_minimum_required(VERSION 3.25)\nproject(data_rule NONE)\n"
                      "include(\"" VELDRANE_DATA_RULE "\")\n"
                      "add_executable(packer IMPORTED)\n"
                      "set_target_properties(packer PROPERTIES IMPORTED_LOCATION \"" VELDRANE_PACK_DATA
                      "\")\n"
                      "veldrane_pack_data_rule(packer \"" +
                          sources + "\" \"" + data + "\" \"" + build + "\" \"" + build + "/data.stamp\")\n" +
                          "add_custom_target(data ALL DEPENDS \"" + build + "/data.stamp\")\n");
        ASSERT_EQ(RunTool({VELDRANE_CMAKE, "-S", scratch / "project", "-B", build, "-G", "Ninja",
                           "-DCMAKE_MAKE_PROGRAM=" VELDRANE_MAKE_PROGRAM},
                          scratch / "configure.log"),
                  0)
            << LogText(scratch / "configure.log");
    }

    // Builds; whether the data was packed.
    bool Packed() {
        const std::string log = scratch / "build.log";
        EXPECT_EQ(RunTool({VELDRANE_MAKE_PROGRAM, "-C", build}, log), 0) << LogText(log);
        return LogText(log).find("Packing the data folder") != std::string::npos;
    }

    rulestest::ScratchFolder scratch;
    const std::string sources = scratch / "sources", build = scratch / "build",
                      data = scratch / "build/Data data";
};

TEST_F(DataRule, PacksAgainWhatASourceOrAPackedFileChangeCalls) {
    ASSERT_TRUE(Packed());
    EXPECT_TRUE(fs::exists(data + "/a.txt"));
    EXPECT_FALSE(Packed()) << "nothing changed";

    // The game writes its settings into its ini file beside the program: they stay.
    std::ofstream(build + "/Game.ini", std::ios::app) << "Terrain Load/Save Location=/home/p\n";
    EXPECT_FALSE(Packed()) << "the game wrote into its ini file";
    EXPECT_NE(LogText(build + "/Game.ini").find("/home/p"), std::string::npos);

    scratch.Write("sources/data_folder/a.txt", "a, changed");
    EXPECT_TRUE(Packed()) << "a source changed";
    EXPECT_EQ(LogText(data + "/a.txt"), "a, changed");
    EXPECT_NE(LogText(build + "/Game.ini").find("/home/p"), std::string::npos)
        << "packing again keeps what the game wrote";

    // A rename keeps the file's time, older than the last packing.
    fs::rename(sources + "/data_folder/a.txt", sources + "/data_folder/renamed.txt");
    EXPECT_TRUE(Packed()) << "a source renamed";
    EXPECT_FALSE(fs::exists(data + "/a.txt"));
    EXPECT_TRUE(fs::exists(data + "/renamed.txt"));

    fs::remove(sources + "/data_folder/renamed.txt");
    EXPECT_TRUE(Packed()) << "a source removed";
    EXPECT_FALSE(fs::exists(data + "/renamed.txt"));

    fs::remove_all(sources + "/skin");
    EXPECT_TRUE(Packed()) << "a folder of sources removed";
    EXPECT_FALSE(fs::exists(data + "/Skin.dat"));

    fs::remove(data + "/Sys/b.txt");
    EXPECT_TRUE(Packed()) << "a packed file removed";
    EXPECT_TRUE(fs::exists(data + "/Sys/b.txt"));

    fs::remove_all(data);
    EXPECT_TRUE(Packed()) << "the data folder removed";
    EXPECT_TRUE(fs::exists(data + "/Sys/b.txt"));
    EXPECT_FALSE(Packed()) << "nothing changed";
}

} // namespace
