// A window tree read from a script whose windows hear from one another while the tree is still being
// read: the generic window's procedure gets its children's notifications (a list given its lines and
// a picked line says its selection changed) and may close, hide or move windows of the tree before the
// script has ended. The rest of the tree is still read, nothing freed is touched, and the set the run
// returns still holds every window it made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls_world.h"
#include "framework/messages/kw_message.h"
#include "framework/object/kw_win_proc.h"
#include "scripted_windows.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;

// A procedure that answers a generic window's own messages and hands every command to `onCommand`.
class ReactingProc : public cIKWWinProc {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWWinProcIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWWinProc*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    bool DoWinMsg(cIKWWin* win, uint32 message, uintptr_t d1, uintptr_t d2, uintptr_t) override {
        if (message == kWinProcMsgInit)
            return true;
        if (message == nKWWinMsg::kCommand && onCommand) {
            ++commands;
            onCommand(win, uint32(d1), uint32(d2));
            return true;
        }
        return false;
    }
    std::function<void(cIKWWin*, uint32, uint32)> onCommand;
    uint32 refs = 1;
    int commands = 0;
};

class ScriptBuildReentry : public ControlsWorld {
protected:
    ScriptBuildReentry() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0xc8963c5c, font);
        controls->SetSystemFont(0x68963c4c, font);
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ReactingProc proc;
    ScriptedWindows scripts{fw};
};

// The list's selection is set before its lines arrive, so each line it is given moves the selection
// and tells the panel so while the panel's other children are still to come.
constexpr const char* kTree =
    "<LEGACY clsid=PQ3WinGen id=0x10 area=(0,0,300,200)>\n"
    "<children>\n"
    "<LEGACY clsid=KWWinListBox id=0x11 area=(10,10,100,100) initselection=0 listelement=\"A\" "
    "listelement=\"B\">\n"
    "<LEGACY clsid=PQ3WinGen id=0x12 area=(110,10,200,100)>\n"
    "<children>\n"
    "<LEGACY clsid=KWWinText id=0x13 area=(0,0,40,20) caption=\"inner\">\n"
    "</children>\n"
    "<LEGACY clsid=KWWinSlider id=0x14 area=(10,120,100,140)>\n"
    "</children>\n"
    "<LEGACY clsid=KWWinText id=0x15 area=(0,210,40,230)>\n";

TEST_F(ScriptBuildReentry, WindowsClosedHiddenOrMovedByANotificationDuringTheBuildLeaveASoundTree) {
    struct Case {
        const char* name;
        std::function<void(cIKWWin*, uint32, uint32)> react;
    };
    const Case cases[] = {
        {"the panel closes itself",
         [](cIKWWin* panel, uint32, uint32) {
             if (cIKWWin* parent = panel->GetParentWin())
                 parent->ChildRemove(panel);
             panel->Shutdown();
         }},
        {"the panel closes the list that spoke",
         [](cIKWWin* panel, uint32, uint32 id) {
             if (cIKWWin* list = panel->GetChildWindowFromID(id)) {
                 panel->ChildRemove(list);
                 list->Shutdown();
             }
         }},
        {"the window manager destroys the panel",
         [this](cIKWWin* panel, uint32, uint32) { manager->DestroyWindow(panel); }},
        {"the panel hides itself", [](cIKWWin* panel, uint32, uint32) { panel->HideWindow(); }},
        {"the panel moves the list to the main window",
         [this](cIKWWin* panel, uint32, uint32 id) {
             if (cIKWWin* list = panel->GetChildWindowFromID(id)) {
                 cJNAutoRefCount<cIKWWin> hold(list);
                 panel->ChildRemove(list);
                 Main()->ChildAdd(list);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proc.commands = 0;
        proc.onCommand = c.react;
        scripts.service->SetLegacyWinProc(&proc);
        cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(cJNString(kTree));
        scripts.service->SetLegacyWinProc(nullptr);
        ASSERT_NE(set, nullptr);
        EXPECT_GT(proc.commands, 0) << "no notification came during the build";
        // Every window of the script was made and kept, the later ones in their places.
        EXPECT_EQ(set->GetSize(), 6u);
        for (uint32 id = 0x10; id <= 0x15; ++id)
            EXPECT_NE(set->GetByIDAsIKWWin(id), nullptr) << std::hex << id;
        cIKWWin* panel = set->GetByIDAsIKWWin(0x10);
        cIKWWin* inner = set->GetByIDAsIKWWin(0x12);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetParentWin(), panel);
        EXPECT_EQ(set->GetByIDAsIKWWin(0x13)->GetParentWin(), inner);
        EXPECT_EQ(set->GetByIDAsIKWWin(0x14)->GetParentWin(), panel);
        EXPECT_EQ(set->GetByIDAsIKWWin(0x15)->GetParentWin(), Main());
        // The tree paints as it stands.
        Main()->PlotComposite();
        // Letting the set go takes its windows away, wherever they ended up.
        const uint32 before = Main()->GetChildCount();
        set->Release();
        EXPECT_LT(Main()->GetChildCount(), before);
        EXPECT_FALSE(Main()->IsWinInChildChain(panel));
    }
}

// Two windows of one script with the same id, one deep in the tree and one later at the top: the set
// answers the first the script made, and the window tree's own search finds each under its parent.
TEST_F(ScriptBuildReentry, AnIdGivenTwiceAtDifferentDepthsIsFoundFirstInScriptOrder) {
    cIKWScriptableControlSet* set = scripts.service->ExecuteScriptString(
        cJNString("<LEGACY clsid=PQ3WinGen id=1 area=(0,0,100,100)>\n<children>\n"
                  "<LEGACY clsid=PQ3WinGen id=2 area=(0,0,50,50)>\n<children>\n"
                  "<LEGACY clsid=KWWinText id=7 caption=\"deep\">\n"
                  "</children>\n</children>\n"
                  "<LEGACY clsid=KWWinText id=7 caption=\"top\">\n"));
    ASSERT_NE(set, nullptr);
    cJNAutoRefCount<cIKWScriptableControlSet> hold(set);
    set->Release();
    ASSERT_EQ(set->GetSize(), 4u);
    cIKWWin* found = set->GetByIDAsIKWWin(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, set->GetByIndexAsIKWWin(2));
    EXPECT_EQ(found->GetParentWin(), set->GetByIDAsIKWWin(2));
    EXPECT_EQ(Main()->GetChildWindowFromID(7), set->GetByIndexAsIKWWin(3));
    EXPECT_EQ(set->GetByIDAsIKWWin(1)->GetChildWindowFromIDRecursive(7), found);
}

} // namespace
