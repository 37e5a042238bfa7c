#include "framework/core/kw_framework.h"
#include "platform/loop/frame_loop.h"

void cKWFramework::Run() {
    platform::RunFrameLoop([this] { return IsQuitRequested(); }, [this] { OnIdle(); });
}
