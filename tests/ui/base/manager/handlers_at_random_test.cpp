// Handlers that do anything to any window while the toolkit is in the middle of telling them: close
// it, hide or show it, disable it, move it to another parent or to the back, give it the focus or
// the capture, post to it, run a modal loop on it or end one, picked at random from every message
// and paint of every window, while the player moves, clicks, scrolls and types. Each run must end
// cleanly (the sanitizers watch the memory), tell a window that was closed nothing more than that it
// lost the focus, the capture or the pointer, leave the focus and the capture on live windows or
// none, and end every loop it opened.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class HandlersAtRandom : public ToolkitWorld {
protected:
    // The windows of a run, named by their place in `windows`; a window that was closed stays named
    // but is never touched again (the manager says which are alive, their flags which are open).
    void Build() {
        windows.clear();
        ProbeWin* d1 = Add("d1", {0, 0, 32, 24});
        ProbeWin* d2 = Add("d2", {32, 0, 64, 24});
        windows = {d1, Add("a", {0, 0, 16, 12}, d1), Add("b", {16, 0, 32, 12}, d1), d2,
                   Add("e", {0, 0, 16, 24}, d2), Add("f", {16, 0, 32, 24}, d2), Add("g", {0, 24, 64, 48})};
        windows.push_back(Add("b1", {2, 2, 8, 8}, windows[2]));
        windows.push_back(Add("c", {0, 12, 32, 24}, d1));
        for (ProbeWin* w : windows) {
            w->onMessage = [this](ProbeWin& self) { MaybeAct(self); };
            w->onPaint = [this](ProbeWin& self) { MaybeAct(self); };
        }
    }

    ProbeWin* AnyLive() {
        std::vector<ProbeWin*> live;
        for (ProbeWin* w : windows)
            if (manager->IsWindowValid(w) && w->GetFlag(cIKWWin::kWinFlagInit))
                live.push_back(w);
        if (live.empty())
            return nullptr;
        return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng)];
    }

    void MaybeAct(ProbeWin& self) {
        const std::string& last = journal.back();
        const bool leaving = last.find(" exit to ") != std::string::npos ||
                             last.find(" blur to ") != std::string::npos ||
                             last.find(" capture ") != std::string::npos;
        if (!self.GetFlag(cIKWWin::kWinFlagInit) && !leaving)
            ADD_FAILURE() << "seed " << seed << ": a window shut down heard: " << last;
        if (acting > 2 || std::uniform_int_distribution<int>(0, 5)(rng) != 0)
            return;
        ++acting;
        Act();
        --acting;
    }

    void Act() {
        ProbeWin* target = AnyLive();
        if (target == nullptr)
            return;
        switch (std::uniform_int_distribution<int>(0, 18)(rng)) {
        case 0:
        case 1:
            manager->DestroyWindow(target);
            break;
        case 2:
            target->HideWindow();
            break;
        case 3:
            target->ShowWindow();
            break;
        case 4:
            target->SetFlag(cIKWWin::kWinFlagEnabled, false);
            break;
        case 5:
            target->SetFlag(cIKWWin::kWinFlagEnabled, true);
            break;
        case 6: {
            // To another parent: any live window outside the target's own branch, or the main window.
            ProbeWin* other = AnyLive();
            cIKWWin* to = other != nullptr && other != target && !other->IsWinInParentChain(target)
                              ? static_cast<cIKWWin*>(other)
                              : Main();
            cIKWWin* from = target->GetParentWin();
            if (from == nullptr || from == to)
                break;
            // The windows told of the move may close either end of it meanwhile.
            cJNAutoRefCount<cIKWWin> hold(target), holdTo(to);
            if (from->ChildRemove(target) && to->GetFlag(cIKWWin::kWinFlagInit))
                to->ChildAdd(target);
            break;
        }
        case 7:
            manager->KWSetFocus(target);
            break;
        case 8:
            target->KWSetCapture();
            break;
        case 9:
            manager->KWReleaseCapture(manager->KWGetCapture());
            break;
        case 10:
            manager->PostMessageToTarget(target, kCommand, 9, 0, 0);
            break;
        case 11:
            target->KWWinMoveTo(std::uniform_int_distribution<int>(-4, 40)(rng),
                                std::uniform_int_distribution<int>(-4, 30)(rng));
            break;
        case 12:
            target->PullToFront();
            break;
        case 13:
            if (manager->GetModalNestCount() < 2) {
                // The loop takes a few of the player's events and then its end, which may come while
                // a loop opened inside it still runs, or after the window went.
                const int events = std::uniform_int_distribution<int>(0, 4)(rng);
                for (int i = 0; i < events; ++i)
                    queue.Then([this] { PlayerEvent(); });
                queue.Then([this, target] { manager->EndModal(target, 1); });
                ++loops;
                manager->DoModalWin(target);
                --loops;
            }
            break;
        case 14:
            // An end for any window, whether or not a loop of it runs.
            manager->EndModal(target, 2);
            break;
        case 15:
            // Closed as a framed window closes: its parent is asked to delete it at the next tick.
            if (cIKWWin* parent = target->GetParentWin())
                manager->PostMessageToTarget(parent, kChildDelete, Word(target), 0, 0);
            break;
        case 16:
            manager->PostMessageToTarget(nullptr, kCommand, 8, 0, 0);
            break;
        case 17:
            if (cIKWWin* parent = target->GetParentWin())
                parent->ChildToBack(target);
            break;
        case 18:
            target->SetFlag(cIKWWin::kWinFlagIgnoreMouse, !target->GetFlag(cIKWWin::kWinFlagIgnoreMouse));
            break;
        }
    }

    void PlayerEvent() {
        std::uniform_int_distribution<int> x(0, kScreenWidth - 1), y(0, kScreenHeight - 1);
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
        case 1:
            Route(kMouseMove, x(rng), y(rng));
            break;
        case 2:
            Route(kMouseDownL, x(rng), y(rng));
            break;
        case 3:
            Route(kMouseUpL, x(rng), y(rng));
            break;
        case 4:
            Route(kMouseDownR, x(rng), y(rng));
            break;
        case 5:
            Route(kMouseWheel, x(rng), y(rng), 0, 120);
            break;
        case 6:
            Press('a');
            Press('a', kCharacter);
            break;
        case 7:
            Press(9); // Tab hands the keyboard on
            break;
        case 8:
            manager->OnTick(0);
            break;
        case 9:
            manager->Plot();
            break;
        }
        EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->IsWindowValid(manager->KWGetFocus()))
            << "seed " << seed;
        EXPECT_TRUE(manager->KWGetCapture() == nullptr || manager->IsWindowValid(manager->KWGetCapture()))
            << "seed " << seed;
    }

    std::mt19937 rng;
    uint32 seed = 0;
    int acting = 0;
    int loops = 0;
    std::vector<ProbeWin*> windows;
};

TEST_F(HandlersAtRandom, AnyHandlerDoingAnythingToAnyWindowLeavesASoundToolkit) {
    for (seed = 1; seed <= 5000; ++seed) {
        rng.seed(seed);
        Build();
        for (int i = 0; i < 60; ++i)
            PlayerEvent();
        // Events that loops left behind (a loop whose window went ends before its script) run as
        // the game's next events.
        while (queue.Pending() > 0) {
            cIKWWinEventQueue::tPosted posted{};
            queue.WaitAndDispatch(0, posted);
        }
        EXPECT_EQ(loops, 0) << "seed " << seed;
        EXPECT_EQ(manager->GetModalNestCount(), 0) << "seed " << seed;
        for (ProbeWin* w : windows)
            if (manager->IsWindowValid(w) && w->GetParentWin() == Main())
                manager->DestroyWindow(w);
        for (ProbeWin* w : windows)
            if (manager->IsWindowValid(w))
                manager->DestroyWindow(w);
        manager->OnTick(0);
        journal.clear();
        if (HasFailure())
            break;
    }
}

} // namespace
