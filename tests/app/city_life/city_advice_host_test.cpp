// The advice script functions' view of the running game: the simulation date, the statistics
// history and the difficulty of the open city, its ground and the city view's camera, and an
// occupant's position and groups.
#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "city/history/vx9_history_warehouse.h"
#include "framework/core/qp_pointers.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "render/camera/vx9_camera_control.h"
#include "script/advice/advice_script_host.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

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
    // One day's point: a level line through it (the advisors' "trend_slope" reads this).
    double slope = -1;
    ASSERT_TRUE(host.GetHistoryTrend(kPopulation, today, today, slope));
    EXPECT_EQ(slope, 0.0);
    EXPECT_FALSE(host.GetHistoryTrend(kPopulation + 1, today, today, slope)) << "no such record";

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

// The camera functions of the advice scripts move the city view's camera over the open city's
// ground; without a city there is neither ground nor camera.
TEST_F(CityAdviceHost, TheCameraFunctionsMoveTheCityViewsCameraOverTheGround) {
    cIVX9AdviceScriptHost& host = VX9AdviceScriptHost();
    float width = 0, altitude = -1;
    EXPECT_FALSE(host.GetCellWidth(width)) << "no city yet";
    EXPECT_FALSE(host.GetAltitude(100, 100, altitude));
    EXPECT_FALSE(host.SetViewTargetPosition(100, 0, 100));
    EXPECT_FALSE(host.SetZoom(2));

    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_NE(QP::spTerrain, nullptr);
    ASSERT_TRUE(host.GetCellWidth(width));
    EXPECT_EQ(width, 16.0f);
    ASSERT_TRUE(host.GetAltitude(168, 200, altitude));
    EXPECT_EQ(altitude, QP::spTerrain->GetAltitude(168, 200));

    cVX9CameraControl* camera = VX9CityCameraControl();
    ASSERT_NE(camera, nullptr) << "the city view runs";
    ASSERT_TRUE(host.SetViewTargetPosition(168, altitude, 200));
    EXPECT_EQ(camera->GetViewTargetPosition().x, 168.0f);
    EXPECT_EQ(camera->GetViewTargetPosition().y, altitude);
    EXPECT_EQ(camera->GetViewTargetPosition().z, 200.0f);
    EXPECT_TRUE(host.SetZoom(2));
    EXPECT_EQ(camera->GetZoom(), 2);
    EXPECT_TRUE(host.SetZoom(2)) << "already there";
    EXPECT_FALSE(host.SetZoom(40)) << "beyond the camera's zooms";
    EXPECT_EQ(camera->GetZoom(), 2);
}
