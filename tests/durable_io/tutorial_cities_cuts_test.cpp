// The tutorial cities the installer leaves under temporary names take their final names at the
// game's start: each reaches the disk before it is renamed, and its new name does too, so that a
// power cut leaves the city whole under one name or the other; one whose bytes the disk will not
// confirm keeps its temporary name, to be tried again at the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/start_up.h"
#include "at_scope_end.h"
#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "os/alerts.h"
#include "util/io/io_test_folder.h"

namespace {

namespace fs = std::filesystem;
using durable::Loaded;

class TutorialCities : public ::testing::Test {
protected:
    TutorialCities() {
        fs::create_directories(data + "Regions/Timbuktu");
        region = data + "Regions/Timbuktu/";
        temporary = region + "City - Making Money ___.vx9";
        final = region + "City - Making Money Tutorial.vx9";
        std::ofstream(temporary) << kNew;
        std::ofstream(final) << "an older tutorial city";
    }

    // The tutorial city after a cut: the installed one under its final name (new), or under its
    // temporary name, still to be installed (old).
    Loaded Read() const {
        const durable::Files files = durable::FilesUnder(data);
        const auto installed = durable::FileIn(files, final);
        const auto waiting = durable::FileIn(files, temporary);
        if (installed == kNew && !waiting)
            return Loaded::kNew;
        return waiting == kNew ? Loaded::kOld : Loaded::kDamaged;
    }

    static constexpr const char* kNew = "the tutorial city as installed";
    const TestFolder scratch{"tutorial_cities"};
    std::string data = scratch.Canonical() + "/";
    std::string region, temporary, final;
};

TEST_F(TutorialCities, EveryCutLeavesTheCityWholeUnderOneName) {
    const durable::Files before = durable::FilesUnder(data);
    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(data);
        FinishInstallation(data);
        calls = log.Calls();
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(durable::OrderFaults(calls, final), "") << durable::Describe(calls);
    EXPECT_EQ(durable::CutFaults(data, before, calls, [&] { return Read(); }), "");
    EXPECT_EQ(Read(), Loaded::kNew);
}

TEST_F(TutorialCities, ACityTheDiskDoesNotConfirmKeepsItsTemporaryName) {
    const std::string console = data + "console.log";
    const AtScopeEnd closed([] { platform::SetConsoleLogFile(""); });
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    {
        const durable::CallLog log(region, durable::SyncFault::kFiles);
        FinishInstallation(data);
    }
    platform::SetConsoleLogFile("");
    EXPECT_EQ(Read(), Loaded::kOld);
    std::ifstream in(console);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("City - Making Money Tutorial.vx9 could not be installed"), std::string::npos)
        << said;
    // The next start installs it.
    FinishInstallation(data);
    EXPECT_EQ(Read(), Loaded::kNew);
}

} // namespace
