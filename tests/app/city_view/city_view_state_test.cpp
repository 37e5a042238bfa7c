// The city view's state saved with the city: a city saved and loaded keeps its view's zoom, turn,
// target and global effect triggers; a record of a later version is refused and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "framework/core/qp_pointers.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "render/camera/vx9_camera_control.h"
#include "view/vx9_view3d_win.h"
#include "view/vx9_view_state_record.h"

namespace cityviewstate {

class CityViewState : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:1"; }
};

TEST_F(CityViewState, ASavedCityComesBackWithItsViewAndTriggers) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    Run(3);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    cVX9CameraControl* control = VX9CityCameraControl();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(view->IsNewCity());
    view->AssertGlobalEffectTrigger(0x30);
    view->AssertGlobalEffectTrigger(0x30);
    view->AssertGlobalEffectTrigger(0x10);
    ASSERT_TRUE(view->SetZoomAndRotation(3, 1));
    ASSERT_TRUE(control->SetViewTargetPosition(cY3DVector3(300.0f, 20.0f, 700.0f)));
    Run(2);
    const cY3DVector3 target = control->GetViewTargetPosition();

    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->LoadCity(cJNString(SavePathOfCity()), nullptr));
    Run(3);
    view = static_cast<cVX9View3DWin*>(QP::spView3D);
    control = VX9CityCameraControl();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(view->IsNewCity());
    EXPECT_EQ(control->GetZoom(), 3);
    EXPECT_EQ(control->GetRotation(), 1);
    EXPECT_NEAR(control->GetViewTargetPosition().x, target.x, 0.5f);
    EXPECT_NEAR(control->GetViewTargetPosition().z, target.z, 0.5f);
    EXPECT_EQ(view->GetGlobalEffectTriggers(), (tVX9EffectTriggers{{0x10, 1}, {0x30, 2}}));
    EXPECT_TRUE(view->GetGlobalEffectTriggerState(0x30));
    view->RetractGlobalEffectTrigger(0x30);
    EXPECT_TRUE(view->GetGlobalEffectTriggerState(0x30)) << "asserted twice, retracted once";
}

TEST_F(CityViewState, ARecordOfALaterVersionIsRefusedAndChangesNothing) {
    ASSERT_NE(MakeCity(), nullptr);
    Run(3);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    ASSERT_NE(view, nullptr);
    view->AssertGlobalEffectTrigger(0x77);
    const std::string path = folder.UserDirectory() + "later.sc4";
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), true, false);
        ASSERT_NE(segment, nullptr);
        {
            cVX9AutoSaveStream record(segment, kVX9ViewStateType, kVX9ViewStateGroup, kVX9ViewStateInstance, 5);
            ASSERT_TRUE(record.IsOpen());
            for (int i = 0; i < 5; ++i)
                record.GetStream()->SetUint32(0);
            ASSERT_TRUE(record.Close());
        }
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path.c_str()), false, false);
    ASSERT_NE(segment, nullptr);
    sVX9ViewState state;
    std::string why;
    EXPECT_EQ(VX9LoadViewState(segment, state, why), eVX9ViewStateLoad::kRefused);
    EXPECT_NE(why.find("version 5"), std::string::npos) << why;
    EXPECT_FALSE(view->LoadViewState(segment));
    EXPECT_TRUE(view->IsNewCity());
    EXPECT_EQ(view->GetGlobalEffectTriggers(), (tVX9EffectTriggers{{0x77, 1}}));
    VX9CloseSaveGame(segment);
}

} // namespace cityviewstate
