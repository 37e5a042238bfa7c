// The game started while the reads of its data files, fonts, strings and settings are cut short or
// interrupted, or while signals rain on the process: it still starts and founds a city.
#include <gtest/gtest.h>

#include <optional>

#include "app/game_folder.h"
#include "app/started_app.h"
#include "interrupted_io/disturbances.h"

namespace {

class InterruptedGameStart : public ::testing::TestWithParam<iofaults::Disturbance> {};

TEST_P(InterruptedGameStart, TheGameStartsAndMakesACity) {
    GameFolder folder;
    AddStartingData(folder);
    const uint64 before = GetParam().count();
    std::optional<StartedApp> started;
    {
        const auto on = GetParam().start();
        started.emplace(folder);
        ASSERT_TRUE(started->started);
        started->app->SetPopupDialogsEnabled(false);
        EXPECT_TRUE(started->app->NewCity());
        EXPECT_NE(started->app->GetCity(), nullptr);
    }
    EXPECT_GT(GetParam().count(), before) << "the disturbance never reached the start";
    started.reset();
}

INSTANTIATE_TEST_SUITE_P(Disturbances, InterruptedGameStart, VD_EACH_DISTURBANCE);

} // namespace
