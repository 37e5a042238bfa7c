// Every control class made by its id as a script makes it, put on the screen with nothing more set,
// and handled as a player would: clicked, double-clicked, dragged with either button, typed into,
// keyed, painted, and taken away while a button is still held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls_world.h"
#include "framework/object/game_class_ids.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class EveryClassByHand : public ControlsWorld {
protected:
    EveryClassByHand() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
    }
    cJNAutoRefCount<uitest::FixedFont> font;
};

// The combo box is left out: its list runs a modal loop of its own.
const uint32 kClasses[] = {
    kKWWinFlatRectCLSID,  kKWWinSliderCLSID,    kKWWinScrollbarCLSID, kKWWinListBoxCLSID,  kKWWinTextEditCLSID,
    kKWWinGenCLSID,       kKWWinBtnCLSID,       kKWWinTextCLSID,      kKWWinOptGrpCLSID,   kKWWinLineInputCLSID,
    kKWWinSpinnerCLSID,   kKWWinScrollbar2CLSID, kKWWinOutlineCLSID,  kKWWinFoldersCLSID,
    kKWWinTextTickerCLSID, kKWWinBMPCLSID,      kKWWinTreeViewCLSID,  kKWWinFileBrowserCLSID, kKWWinPieMenuCLSID,
    kKWWinGridCLSID,
};

TEST_F(EveryClassByHand, MadeByIdAndHandledWithNothingSet) {
    for (uint32 id : kClasses) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("class " + std::to_string(id) + (round == 0 ? " in a window" : " of no size"));
            void* made = nullptr;
            ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(id, kIKWWinIID, &made));
            auto* w = static_cast<cIKWWin*>(made);
            w->SetArea(round == 0 ? cJNRect(40, 40, 200, 160) : cJNRect(40, 40, 40, 40));
            const bool added = Main()->ChildAdd(w);
            w->Release();
            if (!added)
                continue;
            manager->KWSetFocus(w);
            manager->Plot();
            const int32 points[][2] = {{41, 41}, {120, 100}, {198, 158}, {190, 45}, {45, 150}};
            for (const auto& p : points) {
                Click(p[0], p[1]);
                clock.Advance(50);
                Click(p[0], p[1]);
                Route(Mouse(kMouseDownL, p[0], p[1], kFlagLeftButton));
                Route(Mouse(kMouseMove, p[0] + 300, p[1] - 300, kFlagLeftButton));
                Route(Mouse(kMouseMove, p[0] - 300, p[1] + 300, kFlagLeftButton));
                Route(Mouse(kMouseUpL, -10, -10));
                Route(Mouse(kMouseDownR, p[0], p[1], kFlagRightButton));
                Route(Mouse(kMouseMove, p[0] + 5, p[1] + 5, kFlagRightButton));
                Route(Mouse(kMouseUpR, p[0] + 5, p[1] + 5));
                Route(Mouse(kMouseWheel, p[0], p[1], 0, -120));
                clock.Advance(400);
                manager->Plot();
            }
            Type("ab\t\r");
            for (uint32 key : {37u, 38u, 39u, 40u, 33u, 34u, 35u, 36u, 9u, 8u, 46u, 13u, 32u})
                Press(key);
            manager->Plot();
            manager->ProcessPostedMessages();
            // Taken away with the left button held on it.
            if (w->GetParentWin() != nullptr) {
                Route(Mouse(kMouseDownL, 120, 100, kFlagLeftButton));
                Main()->ChildDelete(w);
                manager->ProcessPostedMessages();
                Route(Mouse(kMouseMove, 130, 110, kFlagLeftButton));
                Route(Mouse(kMouseUpL, 130, 110));
                manager->Plot();
            }
            Press(27);
            manager->ProcessPostedMessages();
            EXPECT_EQ(Main()->GetChildCount(), 0u);
        }
    }
}

// Once every button is up again and the pointer has left, no control is left holding the mouse: both
// buttons pressed at once in either order and let go in either order, a press taken far outside the
// game and let go there, and a wheel turned during a press, at each of a few points of the control.
TEST_F(EveryClassByHand, NoControlKeepsTheMouseOnceEveryButtonIsUp) {
    struct Step {
        uint32 kind;
        int32 dx, dy;
        uint32 held;
    };
    constexpr uint32 L = kFlagLeftButton, R = kFlagRightButton;
    const std::vector<std::vector<Step>> presses = {
        {{kMouseDownL, 0, 0, L}, {kMouseDownR, 0, 0, L | R}, {kMouseUpR, 0, 0, L}, {kMouseUpL, 0, 0, 0}},
        {{kMouseDownL, 0, 0, L}, {kMouseDownR, 0, 0, L | R}, {kMouseUpL, 0, 0, R}, {kMouseUpR, 0, 0, 0}},
        {{kMouseDownR, 0, 0, R}, {kMouseDownL, 0, 0, L | R}, {kMouseUpL, 0, 0, R}, {kMouseUpR, 0, 0, 0}},
        {{kMouseDownR, 0, 0, R}, {kMouseDownL, 0, 0, L | R}, {kMouseUpR, 0, 0, L}, {kMouseUpL, 0, 0, 0}},
        {{kMouseDownL, 0, 0, L}, {kMouseMove, -5000, -5000, L}, {kMouseUpL, -5000, -5000, 0}},
        {{kMouseDownR, 0, 0, R}, {kMouseMove, 5000, 5000, R}, {kMouseUpR, 5000, 5000, 0}},
        {{kMouseDownL, 0, 0, L}, {kMouseWheel, 0, 0, L}, {kMouseMove, 3, 3, L}, {kMouseUpL, 3, 3, 0}},
    };
    for (uint32 id : kClasses) {
        SCOPED_TRACE("class " + std::to_string(id));
        void* made = nullptr;
        ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(id, kIKWWinIID, &made));
        auto* w = static_cast<cIKWWin*>(made);
        w->SetArea(cJNRect(40, 40, 200, 160));
        const bool added = Main()->ChildAdd(w);
        w->Release();
        if (!added)
            continue;
        manager->Plot();
        const int32 points[][2] = {{41, 41}, {120, 100}, {198, 158}, {190, 45}, {45, 150}};
        for (const auto& p : points) {
            for (size_t n = 0; n < presses.size(); ++n) {
                for (const Step& s : presses[n]) {
                    const int16 wheel = s.kind == kMouseWheel ? -120 : 0;
                    Route(Mouse(s.kind, p[0] + s.dx, p[1] + s.dy, s.held, wheel));
                    manager->ProcessPostedMessages();
                }
                // A control may hold the mouse while it is over it (the spinner's buttons light up
                // so): the pointer goes away first.
                Route(Mouse(kMouseMove, -5000, -5000));
                EXPECT_EQ(manager->KWGetCapture(), nullptr)
                    << "press " << n << " at (" << p[0] << ", " << p[1] << ")";
                manager->KWSetCapture(nullptr); // the next press starts clean
                clock.Advance(1000);
            }
        }
        Main()->ChildDelete(w);
        manager->ProcessPostedMessages();
    }
}

} // namespace
