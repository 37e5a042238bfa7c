#include "app/platform/platform_framework.h"

#include <utility>

#include "app/platform/platform_input.h"
#include "framework/core/jn_service_accessors.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"

cVX9PlatformFramework::cVX9PlatformFramework() : mRequestQuit([this] { return Quit(0); }) {}

void cVX9PlatformFramework::SetQuitRequest(std::function<bool()> requestQuit) {
    mRequestQuit = requestQuit ? std::move(requestQuit) : std::function<bool()>([this] { return Quit(0); });
}

void cVX9PlatformFramework::Run() {
    cVX9PlatformInput input([this] {
        const auto request = mRequestQuit;
        return request();
    });
    platform::SetInputEventHandler([&input](const platform::InputEvent& e) { input.HandleEvent(e); });
    // The framework runs its idle services (the city view's drawing among them) every fourth idle
    // call, a rate made for a loop that passes as fast as its 1 ms event wait lets it. This loop
    // passes once a frame, so every pass runs them: at every fourth, a city drew at a quarter of
    // the frame rate, 7.5 frames a second.
    const int32 idleInterval = GetOnIdleInterval();
    if (platform::GetFrameRate() != 0)
        SetOnIdleInterval(1);
    // In the background no idle work runs, but the frames (those of a modal loop too) still draw
    // what the platform asked to be repainted (a window moved off the game's, the window restored
    // from an icon). The graphic system draws only when something asks for a frame; with no idle
    // work that is mostly the repaint, so a game left in the background draws next to nothing.
    platform::RunFrameLoop([this] { return IsQuitRequested(); }, [this] { OnIdle(); },
                           [&input] {
                               if (!input.IsInBackground())
                                   return;
                               if (cIKWGraphicSystem* graphics = JN::GS())
                                   graphics->Draw();
                           });
    SetOnIdleInterval(idleInterval);
    platform::SetInputEventHandler(nullptr);
    if (IsTickEnabled())
        OnIdle();
}
