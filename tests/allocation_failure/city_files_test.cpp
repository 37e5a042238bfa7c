// A city saved and loaded with one allocation after another failing. A save that cannot be made
// leaves the city in memory as it was, the file it was saved to before byte for byte as it was and
// no file beside it; a load that cannot be made leaves no city half open. Either may be tried again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "persist/packed/dbpf_store.h"

using namespace allocfail;
using namespace citylife;

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CityFilesUnderFailingAllocations : public CityAppTest {
protected:
    void SetUp() override {
        // A fixed time in the packed file's header, so that two saves compare byte by byte.
        cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
        CityAppTest::SetUp();
    }
    void TearDown() override {
        CityAppTest::TearDown();
        cKWDBPFStore::SetClock(nullptr);
    }
};

TEST_F(CityFilesUnderFailingAllocations, AFailedSaveChangesNothing) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = Bytes(CityPath());
    ASSERT_FALSE(saved.empty());
    const CityState state = StateOf(app->GetCity());
    const std::string path = SavePathOfCity();

    cVX9City* city = AsCity(app->GetCity());
    ASSERT_FALSE(city->GetSimulator()->IsHiddenPaused());
    const Tally tally = WalkAllocations([&] { return app->SaveCity(false); },
                                        [&](Outcome) {
                                            ASSERT_EQ(app->GetCity(), city);
                                            // The save's pause is over.
                                            EXPECT_FALSE(city->GetSimulator()->IsHiddenPaused());
                                            EXPECT_FALSE(city->Get24HourClock()->IsHiddenPaused());
                                            EXPECT_EQ(StateOf(app->GetCity()), state);
                                            EXPECT_EQ(SavePathOfCity(), path);
                                            EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
                                            EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}),
                                                      std::vector<std::string>());
                                        },
                                        1000);
    std::printf("save: %s\n", ::testing::PrintToString(tally).c_str());
}

TEST_F(CityFilesUnderFailingAllocations, AFailedLoadLeavesNoCity) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = Bytes(CityPath());
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->CloseCity());

    const Tally tally = WalkAllocations([&] { return app->LoadCity(cJNString(CityPath().c_str()), nullptr); },
                                        [&](Outcome outcome) {
                                            if (outcome == Outcome::kSucceeded) {
                                                EXPECT_EQ(StateOf(app->GetCity()), state);
                                                EXPECT_TRUE(app->CloseCity());
                                            }
                                            EXPECT_EQ(app->GetCity(), nullptr);
                                            EXPECT_TRUE(Bytes(CityPath()) == saved) << "the saved file changed";
                                            EXPECT_EQ(LeftoversBeside({"City - Lakeside.vx9"}),
                                                      std::vector<std::string>());
                                        },
                                        1000);
    std::printf("load: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace
