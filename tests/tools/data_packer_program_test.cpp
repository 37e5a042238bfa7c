// The data packer as the build runs it: its usage on --help (exit 0) or on arguments it cannot use
// (exit 2), its errors as "<file>:<line>: error: ..." with exit 1, and the dependency file it
// writes for the build.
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

struct tPackerRun {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadRunOutput(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the packer with the arguments, its standard output and error kept in `scratch`.
tPackerRun RunPacker(std::vector<std::string> args, const rulestest::ScratchFolder& scratch) {
    args.insert(args.begin(), VELDRANE_PACK_DATA);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = scratch / "stdout", err = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tPackerRun run;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadRunOutput(out);
    run.err = ReadRunOutput(err);
    return run;
}

TEST(DataPackerProgram, HelpAndArgumentsItCannotUse) {
    rulestest::ScratchFolder scratch;
    for (const char* help : {"--help", "-h"}) {
        const tPackerRun run = RunPacker({help}, scratch);
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.out.find("usage: "), 0u) << help << ": " << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"sources", "data"},
        {"sources", "data", "beside", "more"},
        {"--depfile", "a.d", "sources", "data", "beside"},
        {"--depfile", "", "stamp", "sources", "data", "beside"}};
    for (const std::vector<std::string>& args : wrong) {
        const tPackerRun run = RunPacker(args, scratch);
        EXPECT_EQ(run.exitCode, 2) << args.size() << " arguments";
        EXPECT_EQ(run.err.find("usage: "), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(DataPackerProgram, ErrorsFailTheRunAndASuccessWritesTheDependencyFile) {
    rulestest::ScratchFolder sources, out;
    sources.Write("strings/English.strings", "Language=1\n[0x10]\n0x1=a \\q\n");
    tPackerRun run = RunPacker(
        {"--depfile", out / "data.d", out / "data.stamp", sources.Path(), out / "data", out.Path()}, out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find(sources / "strings/English.strings:3: error: "), 0u) << run.err;
    EXPECT_FALSE(fs::exists(out / "data.d")) << "a failed run leaves the build to run it again";

    sources.Write("strings/English.strings", "Language=1\n[0x10]\n0x1=a\n");
    run = RunPacker(
        {"--depfile", out / "data.d", out / "data.stamp", sources.Path(), out / "data", out.Path()}, out);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadRunOutput(out / "data.d").find(out / "data.stamp: \\\n"), 0u)
        << ReadRunOutput(out / "data.d");
}

} // namespace
