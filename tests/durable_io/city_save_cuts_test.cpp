// A saved city over a power cut: its save makes the new file durable before it takes the city's
// name and keeps the name, every state a cut at any point of the save leaves loads as the city
// saved before or the one saved now, and a save whose syncs fail says so and leaves the old city.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_file_replacement.h"
#include "durable_io/call_log.h"
#include "durable_io/cut_states.h"
#include "persist/packed/dbpf_store.h"

using namespace citylife;

namespace {

class CityCuts : public CityAppTest {
protected:
    void SetUp() override {
        // A fixed time in the packed file's header, so that two saves of a city compare.
        cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
        CityAppTest::SetUp();
    }
    void TearDown() override {
        CityAppTest::TearDown();
        cKWDBPFStore::SetClock(nullptr);
    }

    // The city under its file's name, as the game loads it (a backup left by a cut save among the
    // files it looks at), told apart from the two saves by its date.
    durable::Loaded LoadAs(const CityState& old, const CityState& fresh) {
        if (app->GetCity() != nullptr)
            app->CloseCity();
        if (!app->LoadCity(cJNString(CityPath().c_str()), nullptr))
            return durable::Loaded::kRefused;
        const CityState state = StateOf(app->GetCity());
        app->CloseCity();
        if (state == old)
            return durable::Loaded::kOld;
        return state == fresh ? durable::Loaded::kNew : durable::Loaded::kDamaged;
    }
};

TEST_F(CityCuts, EveryCutOfASaveLeavesTheOldCityOrTheNew) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState old = StateOf(app->GetCity());
    RunDays(3);
    const CityState fresh = StateOf(app->GetCity());
    ASSERT_NE(old, fresh);

    const durable::Files before = durable::FilesUnder(regionsFolder);
    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(regionsFolder);
        ASSERT_TRUE(app->SaveCity(false));
        calls = log.Calls();
    }
    ASSERT_FALSE(calls.empty()) << "the save's calls were not seen";
    EXPECT_EQ(durable::OrderFaults(calls, CityPath()), "") << durable::Describe(calls);
    app->CloseCity();
    EXPECT_EQ(durable::CutFaults(regionsFolder, before, calls, [&] { return LoadAs(old, fresh); }), "");
    EXPECT_EQ(LoadAs(old, fresh), durable::Loaded::kNew);
}

// A city's first save, into a folder the save makes for it (the player's regions folder is gone):
// once the save says it is done, a cut leaves the city; before, it leaves no file or the whole one.
TEST_F(CityCuts, AFirstSaveIntoAFolderItMakesOutlastsACut) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    const CityState fresh = StateOf(app->GetCity());
    std::string home = regionsFolder;
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    std::filesystem::remove_all(home);
    home = home.substr(0, home.rfind('/'));
    const durable::Files before = durable::FilesUnder(home);
    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(home);
        ASSERT_TRUE(app->SaveCity(false));
        calls = log.Calls();
    }
    ASSERT_TRUE(std::filesystem::exists(CityPath()));
    EXPECT_EQ(durable::OrderFaults(calls, CityPath()), "") << durable::Describe(calls);
    app->CloseCity();
    const auto read = [&] {
        // No file at all is the state before the save.
        if (!std::filesystem::exists(CityPath()) && !std::filesystem::exists(VX9CityBackupPath(CityPath())))
            return durable::Loaded::kOld;
        return LoadAs(CityState{}, fresh);
    };
    EXPECT_EQ(durable::CutFaults(home, before, calls, read), "");
}

// The folder a first save makes is there, but the disk did not confirm its name: a cut could take
// it and the city with it, so the save fails and says why, and makes the folder again when tried
// again.
TEST_F(CityCuts, AFirstSaveIntoAFolderTheDiskDidNotConfirmFails) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    std::string made = regionsFolder;
    while (!made.empty() && made.back() == '/')
        made.pop_back();
    std::filesystem::remove_all(made);
    const std::string home = made.substr(0, made.rfind('/'));
    const uint64_t refused = durable::CallLog::SyncsRefused();
    bool saved = true;
    std::string console;
    {
        const durable::CallLog log(home, durable::SyncFault::kFolder);
        testing::internal::CaptureStderr();
        saved = app->SaveCity(false);
        console = testing::internal::GetCapturedStderr();
    }
    EXPECT_GT(durable::CallLog::SyncsRefused(), refused) << "the new folder's parent was not synced";
    EXPECT_FALSE(saved);
    EXPECT_NE(
        console.find("The city could not be saved to " + regionsFolder + ": " + std::strerror(EIO) + "."),
        std::string::npos)
        << console;
    EXPECT_EQ(SavePathOfCity(), "");
    EXPECT_FALSE(std::filesystem::exists(made)) << "the unconfirmed folder stays for the next save to use";

    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(home);
        EXPECT_TRUE(app->SaveCity(false));
        calls = log.Calls();
    }
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(durable::OrderFaults(calls, CityPath()), "") << durable::Describe(calls);
}

TEST_F(CityCuts, ASaveWhoseSyncFailsSaysSoAndKeepsTheOldCity) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState old = StateOf(app->GetCity());
    const std::string oldBytes = *durable::FileIn(durable::FilesUnder(regionsFolder), CityPath());
    RunDays(3);
    const CityState fresh = StateOf(app->GetCity());
    for (const auto fault : {durable::SyncFault::kFiles, durable::SyncFault::kFolders}) {
        SCOPED_TRACE(fault == durable::SyncFault::kFiles ? "the file's sync fails"
                                                         : "the folder's sync fails");
        const uint64_t refused = durable::CallLog::SyncsRefused();
        {
            const durable::CallLog log(regionsFolder, fault);
            EXPECT_FALSE(app->SaveCity(false));
        }
        EXPECT_GT(durable::CallLog::SyncsRefused(), refused);
        // The old file stays whole under the city's name, and nothing else is left beside it.
        EXPECT_EQ(durable::FileIn(durable::FilesUnder(regionsFolder), CityPath()), oldBytes);
        EXPECT_TRUE(LeftoversBeside({"City - Lakeside.vx9"}).empty());
    }
    app->CloseCity();
    EXPECT_EQ(LoadAs(old, fresh), durable::Loaded::kOld);
}

} // namespace
