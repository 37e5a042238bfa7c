// Every control class made by its id as a script makes it, put on the screen with nothing more set,
// and handled as a player would: clicked, double-clicked, dragged with either button, typed into,
// keyed, painted, and taken away while a button is still held.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
