// A city saved and loaded while every read and write of its file is cut short or interrupted, or
// while signals rain on the process: the file is byte for byte the one an undisturbed save writes,
// and it loads back whole.
#include <gtest/gtest.h>

#include <string>

#include "app/city_life/city_app_fixture.h"
#include "interrupted_io/disturbances.h"
#include "persist/packed/dbpf_store.h"

using namespace citylife;

namespace {

class InterruptedCityFiles : public CityAppTest, public ::testing::WithParamInterface<iofaults::Disturbance> {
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

TEST_P(InterruptedCityFiles, SaveWritesTheSameBytesAndTheCityLoadsBack) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(3);
    const CityState state = StateOf(app->GetCity());
    ASSERT_TRUE(app->SaveCity(false));
    const std::string expected = iofaults::FileBytes(CityPath());
    ASSERT_FALSE(expected.empty());

    const uint64 before = GetParam().count();
    {
        const auto on = GetParam().start();
        ASSERT_TRUE(app->SaveCity(false));
    }
    EXPECT_TRUE(iofaults::FileBytes(CityPath()) == expected) << "the disturbed save wrote other bytes";
    ASSERT_TRUE(app->CloseCity());
    {
        const auto on = GetParam().start();
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    }
    EXPECT_EQ(StateOf(app->GetCity()), state);
    EXPECT_TRUE(LeftoversBeside({"City - Lakeside.vx9"}).empty());
    EXPECT_GT(GetParam().count(), before) << "the disturbance never reached the save or the load";
}

INSTANTIATE_TEST_SUITE_P(Disturbances, InterruptedCityFiles, VD_EACH_DISTURBANCE);

} // namespace
