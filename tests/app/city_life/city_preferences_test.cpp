// The preferences applied to the open city: the simulation's CPU share sets the scheduler's tick;
// a preferences file holding values no game wrote still starts a game that plays and saves; a save
// of them on a full disk says why it failed and keeps the file there.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/city_life/city_app_fixture.h"
#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/qp_pointers.h"
#include "persist/write_packed.h"
#include "util/io/file_size_limit.h"

using namespace citylife;

namespace {

class CityPreferences : public CityAppTest {};

// A preferences block whose every byte is the same, as the file holds it (version 21, then the
// block): all fields at once at values no game wrote.
class CityWithFilledPreferences : public CityAppTest, public ::testing::WithParamInterface<uint8> {
protected:
    void SetUp() override {
        std::string body{char(21), char(0)};
        body.append(5940, char(GetParam()));
        std::filesystem::create_directories(folder.UserDirectory());
        WritePacked(folder.UserDirectory() + "Veldrane 4.cfg",
                    std::map<cKWPersistResourceKey, std::string>{{kVX9PreferencesKey, body}});
        CityAppTest::SetUp();
    }
};

} // namespace

TEST_F(CityPreferences, TheCPUShareSetsTheOpenCitysTickLength) {
    // Without a city the change has nothing to apply to, and nothing fails.
    app->GetPreferences()->simulator.cpuShare = 100.0f;
    app->DoPreferencesChanged(false);

    ASSERT_NE(MakeCity(), nullptr);
    auto* simulator = static_cast<cVX9Simulator*>(app->GetCity()->GetSimulator());
    ASSERT_NE(simulator, nullptr);
    for (const auto& [share, milliseconds] :
         {std::pair{100.0f, 80u}, std::pair{50.0f, 20u}, std::pair{12.625f, 10u}, std::pair{0.0f, 5u}}) {
        app->GetPreferences()->simulator.cpuShare = share;
        app->DoPreferencesChanged(false);
        EXPECT_EQ(simulator->GetTickBudget(), milliseconds) << "share " << share;
    }
}

TEST_P(CityWithFilledPreferences, StillStartPlayAndSave) {
    ASSERT_FALSE(app->IsRunFirstTimeAfterInstall()) << "the file was read";
    ASSERT_NE(MakeCity(), nullptr);
    auto* simulator = static_cast<cVX9Simulator*>(app->GetCity()->GetSimulator());
    ASSERT_NE(simulator, nullptr);
    app->DoPreferencesChanged(false);
    // The share those bytes make: 0, a huge number (0x7f...), a tiny negative one (0x80...) or no
    // number (0xff...); only the huge one is above the shortest tick.
    EXPECT_EQ(simulator->GetTickBudget(), GetParam() == 0x7f ? 80u : 5u);
    RunDays(2);
    EXPECT_TRUE(app->SaveCity(false));
    EXPECT_TRUE(app->CloseCity());
    EXPECT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    Run(5);
    EXPECT_TRUE(app->SavePreferences());
}

INSTANTIATE_TEST_SUITE_P(EveryByte, CityWithFilledPreferences, ::testing::Values(0x00, 0x7f, 0x80, 0xff));

TEST_F(CityPreferences, ASaveOnAFullDiskSaysWhyAndKeepsTheFile) {
    ASSERT_TRUE(app->SavePreferences());
    const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
    const auto bytesOf = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytesOf();
    ASSERT_FALSE(before.empty());
    app->GetPreferences()->simulator.cpuShare = 12.5f;
    bool saved = true;
    testing::internal::CaptureStderr();
    {
        const FileSizeLimit full{rlim_t(before.size() / 2)};
        saved = app->SavePreferences();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find("The preferences could not be saved to \"" + path + "\": " + std::strerror(EFBIG)),
              std::string::npos)
        << said;
    EXPECT_TRUE(bytesOf() == before) << "the previous file was changed";
}
