#include "ui/base/host/win_event_queue.h"

#include "platform/desktop/display.h"
#include "platform/desktop/gl_window.h"
#include "platform/input/posted_events.h"
#include "platform/loop/frame_loop.h"

namespace {

cIKWWinEventQueue::eWait WaitOf(platform::NestedLoopPass pass) {
    switch (pass) {
    case platform::NestedLoopPass::kDispatched:
        return cIKWWinEventQueue::eWait::kDispatched;
    case platform::NestedLoopPass::kPosted:
        return cIKWWinEventQueue::eWait::kPosted;
    case platform::NestedLoopPass::kNothing:
        break;
    }
    return cIKWWinEventQueue::eWait::kNothing;
}

class cPlatformEventQueue : public cIKWWinEventQueue {
public:
    eWait WaitAndDispatch(uint32 timeoutMs, tPosted& message) override {
        return WaitOf(platform::RunNestedLoopPass(timeoutMs, message.number, message.word1, message.word2));
    }
    eWait WaitForFrameAndDispatch(tPosted& message, bool& frameDue,
                                  const std::function<bool()>& loopEnds) override {
        return WaitOf(platform::RunPacedNestedLoopPass(frameDue, message.number, message.word1, message.word2,
                                                       loopEnds));
    }
    bool PostSystemMessage(uint32 number, uintptr_t word1, uintptr_t word2) override {
        return MacTools::PostWindowsEventWide(number, word1, word2);
    }
    bool FlushInputMessageQueue() override { return platform::FlushInputEvents(); }
    bool WarpCursor(int32 x, int32 y) override { return platform::WarpMouseInMainWindow(x, y); }
};

cPlatformEventQueue gPlatformQueue;
cIKWWinEventQueue* gInstalledQueue = nullptr;

} // namespace

namespace nKWWinHost {

cIKWWinEventQueue& EventQueue() {
    return gInstalledQueue != nullptr ? *gInstalledQueue : gPlatformQueue;
}

void SetEventQueue(cIKWWinEventQueue* queue) {
    gInstalledQueue = queue;
}

} // namespace nKWWinHost
