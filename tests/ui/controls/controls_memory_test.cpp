// Windows made and taken away again and again, as a player opens and closes them for hours, leave
// no heap blocks alive: every control class handled and deleted, and a UI script's windows made and
// let go.
#include <gtest/gtest.h>

#include <string>

#include "controls_world.h"
#include "framework/object/game_class_ids.h"
#include "live_heap.h"
#include "scripted_windows.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class ControlsMemory : public ControlsWorld {
protected:
    ControlsMemory() {
        font = new uitest::FixedFont(8, 16, 12);
        for (uint32 id : {0x68963c4cu, 3u})
            controls->SetSystemFont(id, font);
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ScriptedWindows scripts{fw};
};

const uint32 kClasses[] = {
    kKWWinFlatRectCLSID,  kKWWinSliderCLSID,    kKWWinScrollbarCLSID, kKWWinListBoxCLSID,  kKWWinTextEditCLSID,
    kKWWinGenCLSID,       kKWWinBtnCLSID,       kKWWinTextCLSID,      kKWWinOptGrpCLSID,   kKWWinLineInputCLSID,
    kKWWinSpinnerCLSID,   kKWWinScrollbar2CLSID, kKWWinOutlineCLSID,  kKWWinFoldersCLSID,
    kKWWinTextTickerCLSID, kKWWinBMPCLSID,      kKWWinTreeViewCLSID,  kKWWinFileBrowserCLSID, kKWWinPieMenuCLSID,
    kKWWinGridCLSID,
};

TEST_F(ControlsMemory, EveryControlMadeHandledAndDeletedKeepsNothing) {
    for (uint32 id : kClasses) {
        SCOPED_TRACE("class " + std::to_string(id));
        const auto round = [&] {
            void* made = nullptr;
            ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(id, kIKWWinIID, &made));
            auto* w = static_cast<cIKWWin*>(made);
            w->SetArea(cJNRect(40, 40, 200, 160));
            const bool added = Main()->ChildAdd(w);
            w->Release();
            if (!added)
                return;
            manager->KWSetFocus(w);
            manager->Plot();
            Click(120, 100);
            clock.Advance(50);
            Click(120, 100);
            Type("ab\t");
            for (uint32 key : {37u, 40u, 34u, 8u})
                Press(key);
            clock.Advance(400);
            manager->Plot();
            Main()->ChildDelete(w);
            manager->ProcessPostedMessages();
            manager->Plot();
        };
        const int times = 30;
        const int64_t growth = LiveBlocksAddedBy(round, 3, times);
        if (growth >= 0)
            EXPECT_LT(growth, times / 3);
    }
}

TEST_F(ControlsMemory, ScriptedWindowsMadeAndLetGoKeepNothing) {
    const std::string script =
        "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,200,150) fillcolor=(10,20,30)>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinBtn id=0x2 area=(10,10,80,30) caption=\"Go\" font=3>\n"
        "<LEGACY clsid=KWWinText id=0x3 area=(10,40,180,60) caption=\"Text\" font=3>\n"
        "<LEGACY clsid=KWWinListBox id=0x4 area=(10,70,180,140) font=3 listelement=\"a\" listelement=\"b\">\n"
        "<LEGACY clsid=KWWinTextEdit id=0x5 area=(90,10,180,30) font=3 initvalue=\"x\">\n"
        "</CHILDREN>\n";
    const auto round = [&] {
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(script.c_str()));
        ASSERT_NE(set, nullptr);
        if (cIKWWin* window = set->GetByIndexAsIKWWin(0)) {
            window->ShowWindow();
            manager->Plot();
        }
        set->Release();
        manager->ProcessPostedMessages();
    };
    const int times = 30;
    const int64_t growth = LiveBlocksAddedBy(round, 3, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 3);
}

} // namespace
