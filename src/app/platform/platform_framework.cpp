#include "app/platform/platform_framework.h"

#include <utility>

#include "app/platform/platform_input.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"

cVX9PlatformFramework::cVX9PlatformFramework() : mRequestQuit([this] { Quit(0); }) {}

void cVX9PlatformFramework::SetQuitRequest(std::function<void()> requestQuit) {
    mRequestQuit = requestQuit ? std::move(requestQuit) : std::function<void()>([this] { Quit(0); });
}

void cVX9PlatformFramework::Run() {
    cVX9PlatformInput input([this] {
        const auto request = mRequestQuit;
        request();
    });
    platform::SetInputEventHandler([&input](const platform::InputEvent& e) { input.HandleEvent(e); });
    platform::RunFrameLoop([this] { return IsQuitRequested(); }, [this] { OnIdle(); });
    platform::SetInputEventHandler(nullptr);
    if (IsTickEnabled())
        OnIdle();
}
