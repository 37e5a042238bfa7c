// The advice script functions' view of the running game: the simulation date, the statistics
// history and the difficulty of the open city, and an occupant's position and groups.
#include "app/city_life/city_app_fixture.h"
#include "city/history/vx9_history_warehouse.h"
#include "framework/core/qp_pointers.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "script/advice/advice_script_host.h"

using namespace citylife;

namespace {

class CityAdviceHost : public CityAppTest {};

constexpr uint32 kPopulation = 0x7E570001;

} // namespace

TEST_F(CityAdviceHost, AnswersFromTheOpenCityAndItsOccupants) {
    cIVX9AdviceScriptHost& host = VX9AdviceScriptHost();
    uint32 today = 0;
    int32 level = -1;
    EXPECT_FALSE(host.GetToday(today)) << "no city yet";
    EXPECT_FALSE(host.GetDifficultyLevel(level));

    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    city->SetDifficultyLevel(cIVX9City::kDifficultyHard);
    ASSERT_TRUE(host.GetDifficultyLevel(level));
    EXPECT_EQ(level, 2);
    ASSERT_TRUE(host.GetToday(today));
    EXPECT_EQ(today, city->GetSimulator()->GetSimDateNumber());

    ASSERT_NE(QP::spHistoryWarehouse, nullptr);
    QP::spHistoryWarehouse->RecordHistoryData(kPopulation, 1500);
    double value = 0;
    ASSERT_TRUE(host.GetHistoryPoint(kPopulation, today, value));
    EXPECT_EQ(value, 1500.0);
    uint32 count = 0;
    ASSERT_TRUE(host.GetHistoryCount(kPopulation, today, today, count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(host.GetHistoryPoint(kPopulation + 1, today, value)) << "no such record";

    cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
    const float at[3] = {40, 5, 72};
    plant->SetPosition(at);
    plant->AddOccupantGroup(0x1001);
    cIKWUnknown* object = static_cast<cIVX9Occupant*>(plant.get());
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(host.GetOccupantPosition(object, x, y, z));
    EXPECT_EQ(x, 40.0f);
    EXPECT_EQ(y, 5.0f);
    EXPECT_EQ(z, 72.0f);
    bool inGroup = false;
    ASSERT_TRUE(host.IsOccupantGroup(object, 0x1001, inGroup));
    EXPECT_TRUE(inGroup);
    ASSERT_TRUE(host.IsOccupantGroup(object, 0x1002, inGroup));
    EXPECT_FALSE(inGroup);
    EXPECT_FALSE(host.GetOccupantPosition(city, x, y, z)) << "the city is no occupant";

    ASSERT_TRUE(app->CloseCity());
    EXPECT_FALSE(host.GetToday(today)) << "the closed city answers no more";
}
