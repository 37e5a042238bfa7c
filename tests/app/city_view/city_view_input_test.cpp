// The city view played as the player plays it: wheel, right-button drag, right click and the
// pointer at an edge, pushed into SDL's queue and taken by the frame loop's dispatch through the
// platform's input, never by calling the view's handlers.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/city_life/city_app_fixture.h"
#include "app/city_view/city_camera.h"
#include "app/platform/platform_input.h"
#include "framework/core/qp_pointers.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "os/system_lock.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "view/vx9_view3d_win.h"
#include "view/vx9_view_input_control_city_scroll.h"

namespace cityviewinput {

class CityViewInput : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:2"; }

    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
        citylife::CityAppTest::TearDown();
    }

    // A city with its view over the terrain, and the platform's input handing events on.
    cVX9View3DWin* MakeViewedCity() {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        if (MakeCity() == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        return static_cast<cVX9View3DWin*>(QP::spView3D);
    }
    void Feed(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
    }
    void Move(int x, int y, Uint32 buttons = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = buttons;
        Feed(e);
    }
    void Wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        Feed(e);
    }

    cVX9PlatformInput input{[] { return false; }};
};

TEST_F(CityViewInput, WheelDragClickAndEdgeMoveTheCamera) {
    cVX9View3DWin* view = MakeViewedCity();
    ASSERT_NE(view, nullptr) << "the city view did not start over the terrain";
    cVX9CameraControl* control = VX9CityCameraControl();
    ASSERT_NE(control, nullptr);
    const int32 w = view->GetW(), h = view->GetH();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    Move(w / 2, h / 2);

    // The wheel: one notch in, one out.
    ASSERT_EQ(control->GetZoom(), 2);
    Wheel(1);
    EXPECT_EQ(control->GetZoom(), 3);
    Wheel(-1);
    EXPECT_EQ(control->GetZoom(), 2);

    // A right click that does not drag centres the view on the ground under it.
    float ground[3] = {0, 0, 0};
    ASSERT_TRUE(view->PickTerrain(w / 2 + 63, h / 2 + 37, ground, false)) << "ground under the click";
    const cY3DVector3 opening = control->GetViewTargetPosition();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, w / 2 + 60, h / 2 + 40);
    Move(w / 2 + 63, h / 2 + 37, SDL_BUTTON_RMASK);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, w / 2 + 63, h / 2 + 37);
    EXPECT_EQ(view->GetCurrentViewInputControl(), nullptr);
    EXPECT_FALSE(view->IsRightDragging());
    EXPECT_NE(control->GetViewTargetPosition(), opening) << "the click centred the view";

    // A held right-button drag: the scroll control takes over, scrolls right while it is held and
    // goes with the release.
    const cY3DVector3 before = control->GetViewTargetPosition();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, w / 2, h / 2);
    ASSERT_NE(view->GetCurrentViewInputControl(), nullptr);
    EXPECT_EQ(view->GetCurrentViewInputControl()->GetID(), kVX9CityScrollControlID);
    Move(w / 2 + 200, h / 2, SDL_BUTTON_RMASK);
    EXPECT_TRUE(view->IsRightDragging());
    EXPECT_TRUE(view->Scrolling().IsScrolling());
    Run(3);
    const cY3DVector3 dragged = control->GetViewTargetPosition();
    EXPECT_NE(dragged, before) << "the drag scrolled the view";
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, w / 2 + 200, h / 2);
    EXPECT_EQ(view->GetCurrentViewInputControl(), nullptr);
    for (int i = 0; i < 40 && view->Scrolling().IsScrolling(); ++i)
        Run(1);
    EXPECT_FALSE(view->Scrolling().IsScrolling()) << "the scroll slowed to a stop";

    // The pointer at the left edge scrolls; back inside, the scroll stops.
    Move(0, h / 2);
    EXPECT_TRUE(view->Scrolling().IsScrolling());
    EXPECT_FLOAT_EQ(view->Scrolling().Angle(), cVX9ViewScrolling::AngleOf(-1, 0));
    Move(w / 2, h / 2);
    for (int i = 0; i < 40 && view->Scrolling().IsScrolling(); ++i)
        Run(1);
    EXPECT_FALSE(view->Scrolling().IsScrolling());
}

} // namespace cityviewinput
