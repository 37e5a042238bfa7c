#include "app/platform/platform_framework.h"

#include <utility>

#include "app/platform/platform_input.h"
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
    platform::RunFrameLoop([this] { return IsQuitRequested(); }, [this] { OnIdle(); });
    platform::SetInputEventHandler(nullptr);
    if (IsTickEnabled())
        OnIdle();
}
