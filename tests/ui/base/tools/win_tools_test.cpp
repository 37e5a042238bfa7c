// The window-tree utilities, drag and drop between windows, and the window classes made by class id.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/keys/kw_win_key_accelerator_interface.h"
#include "ui/base/kw_win_classes.h"
#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/base/tools/kw_win_utils.h"
#include "ui/fakes/toolkit_world.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

// A toggle button that is only a window with a button face.
class ToggleWin : public ProbeWin, public cIKWWinBtn {
public:
    using ProbeWin::ProbeWin;
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != nKWControlIDs::kIButton)
            return ProbeWin::QueryInterface(iid, out);
        *out = static_cast<cIKWWinBtn*>(this);
        ProbeWin::AddRef();
        return true;
    }
    uint32 AddRef() override { return ProbeWin::AddRef(); }
    uint32 Release() override { return ProbeWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }
    bool SetFont(cIKWFont*) override { return true; }
    bool SetStyle(uint32, cIKWBuffer*, const cJNRect*) override { return true; }
    bool SetFontColor(uint32, uint32) override { return true; }
    bool SetCaptionStyle(uint32) override { return true; }
    bool SetGutters(uint8, uint8) override { return true; }
    bool SetBtnFlag(uint32, bool) override { return true; }
    bool ToggleOn() override { return on = true; }
    bool ToggleOff() override { return !(on = false); }
    bool IsOn() override { return on; }
    bool on = false;
};

class WinTools : public ToolkitWorld {};

TEST_F(WinTools, UtilitiesFindByIdDepthFirstAndAnswerFalseForWhatIsNotThere) {
    ProbeWin* dialog = Add("dialog", {0, 0, 40, 40}, nullptr, 1);
    ProbeWin* box = Add("box", {0, 0, 20, 20}, dialog, 2);
    ProbeWin* deep = Add("deep", {0, 0, 5, 5}, box, 5);
    ProbeWin* shallow = Add("shallow", {0, 0, 5, 5}, dialog, 5); // in front of box
    EXPECT_TRUE(nsKWWinUtils::SetWindowCaption(dialog, 5, cJNString("found")));
    EXPECT_STREQ(shallow->GetCaption()->ToChar(), "found") << "front-most child's subtree first";
    EXPECT_STREQ(deep->GetCaption()->ToChar(), "");

    dialog->InvalidateSelf();
    Main()->PlotComposite();
    EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(dialog, 5, true, true)) << "already visible";
    EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(dialog, 2, false, true));
    EXPECT_FALSE(nsKWWinUtils::GetWindowVisible(dialog, 2));
    EXPECT_FALSE(nsKWWinUtils::SetWindowVisible(dialog, 99, false, true));
    EXPECT_TRUE(nsKWWinUtils::SetWindowEnabled(dialog, 1, false));
    EXPECT_FALSE(dialog->IsEnabled());

    ProbeWin* listener = Add("listener", {0, 0, 1, 1});
    EXPECT_TRUE(nsKWWinUtils::SetWindowNotificationTargetRecursive(dialog, listener));
    EXPECT_EQ(deep->GetNotificationTarget(), listener);
    EXPECT_EQ(shallow->GetNotificationTarget(), listener);
    EXPECT_NE(dialog->GetNotificationTarget(), listener) << "not the window itself";
    EXPECT_TRUE(nsKWWinUtils::SetWindowNotificationTargetRecursive(dialog, 2, dialog));
    EXPECT_EQ(deep->GetNotificationTarget(), dialog);
    EXPECT_EQ(box->GetNotificationTarget(), listener);

    void* out = nullptr;
    EXPECT_TRUE(nsKWWinUtils::FindSiblingAs(box, 5, kIKWWinIID, &out));
    EXPECT_EQ(out, static_cast<cIKWWin*>(shallow));
    shallow->Release();
    EXPECT_FALSE(nsKWWinUtils::FindSiblingAs(Main(), 5, kIKWWinIID, &out)) << "no parent";
}

TEST_F(WinTools, ButtonStatesByIdAndExclusiveRanges) {
    auto* panel = Add("panel", {0, 0, 40, 40});
    std::vector<ToggleWin*> buttons;
    for (uint32 id = 10; id < 13; ++id) {
        auto* b = new ToggleWin(journal, "b" + std::to_string(id), id);
        panel->ChildAdd(b);
        buttons.push_back(b);
    }
    Add("label", {0, 0, 1, 1}, panel, 20);
    EXPECT_TRUE(nsKWWinUtils::ExcludeButtonByRange(panel, 10, 3, 11));
    EXPECT_EQ((std::vector<bool>{buttons[0]->on, buttons[1]->on, buttons[2]->on}),
              (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(nsKWWinUtils::GetButtonToggleState(panel, 11));
    nsKWWinUtils::ExcludeButtonByRange(panel, 10, 3, 99);
    EXPECT_FALSE(buttons[1]->on) << "a selection outside the range turns every button off";
    EXPECT_FALSE(nsKWWinUtils::SetButtonToggleState(panel, 20, true)) << "a label is no button";
    EXPECT_FALSE(nsKWWinUtils::GetButtonToggleState(panel, 20));
    EXPECT_FALSE(nsKWWinUtils::SetEditText(panel, 10, cJNString("x"))) << "a button is no text edit";
    EXPECT_FALSE(nsKWWinUtils::SetSpinnerValue(panel, 10, 3));
}

// The utilities on a window outside the tree, and on a panel whose children are being destroyed:
// a child that loses the focus as its panel goes reaches for its siblings through the panel.
TEST_F(WinTools, UtilitiesWorkOnADetachedWindowAndOnAPanelBeingDestroyed) {
    cJNAutoRefCount<ProbeWin> loose(new ProbeWin(journal, "loose", 1));
    auto* inner = new ProbeWin(journal, "inner", 2);
    loose->ChildAdd(inner);
    EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(loose, 2, false, true));
    EXPECT_FALSE(inner->IsVisible());
    EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(loose, 1, false, true)) << "the window itself, with no parent";
    EXPECT_TRUE(nsKWWinUtils::SetWindowNotificationTargetRecursive(loose, Main()));
    EXPECT_EQ(inner->GetNotificationTarget(), Main());

    ProbeWin* panel = Add("panel", {0, 0, 40, 40}, nullptr, 10);
    ProbeWin* field = Add("field", {0, 0, 10, 10}, panel, 11);
    for (uint32 id = 12; id < 16; ++id)
        Add("other" + std::to_string(id), {0, 10, 10, 20}, panel, id);
    manager->KWSetFocus(field);
    int reached = 0;
    field->onMessage = [&](ProbeWin&) {
        if (journal.back().rfind("field blur", 0) != 0)
            return;
        ++reached;
        for (uint32 id = 10; id < 17; ++id) {
            nsKWWinUtils::SetWindowVisible(panel, id, false, true);
            nsKWWinUtils::SetWindowCaption(panel, id, cJNString("closing"));
        }
        nsKWWinUtils::SetWindowNotificationTargetRecursive(panel, Main());
        nsKWWinUtils::ExcludeButtonByRange(panel, 10, 7, 12);
    };
    manager->DestroyWindow(panel);
    EXPECT_GT(reached, 0) << "the field heard it lost the focus";
    EXPECT_FALSE(manager->IsWindowValid(field));
    EXPECT_FALSE(nsKWWinUtils::SetWindowVisible(Main(), 11, true, true)) << "gone from the tree";
}

// A field that closes itself as it loses the focus, hidden or disabled through the utilities by id:
// the call answers and nothing touches the field after it went.
TEST_F(WinTools, AWindowThatClosesAsTheUtilitiesHideOrDisableItEndsTheCallCleanly) {
    for (int how = 0; how < 3; ++how) {
        ProbeWin* panel = Add("panel", {0, 0, 40, 40}, nullptr, 20);
        ProbeWin* field = Add("field", {0, 0, 10, 10}, panel, 21);
        manager->KWSetFocus(field);
        field->onMessage = [&](ProbeWin& self) {
            if (journal.back().rfind("field blur", 0) == 0)
                manager->DestroyWindow(&self);
        };
        ClearJournal();
        if (how == 0)
            EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(Main(), 21, false, true));
        else if (how == 1)
            EXPECT_TRUE(nsKWWinUtils::SetWindowVisible(Main(), 21, false, false));
        else
            EXPECT_TRUE(nsKWWinUtils::SetWindowEnabled(Main(), 21, false));
        EXPECT_TRUE(Said("field dies")) << how;
        EXPECT_FALSE(nsKWWinUtils::GetWindowVisible(Main(), 21)) << how;
        manager->Plot();
        manager->DestroyWindow(panel);
    }
}

class DragAndDrop : public ToolkitWorld {
protected:
    DragAndDrop() {
        drags = new cKWWinDragAndDropManager;
        drags->Init();
        source = Add("source", {0, 0, 10, 10});
        target = Add("target", {30, 0, 50, 20});
        deaf = Add("deaf", {30, 25, 50, 40});
        deaf->SetFlag(cIKWWin::kWinFlagAcceptFocus, false);
        inside = Add("inside", {6, 6, 9, 9}, source);
        EXPECT_FALSE(drags->AddDropSourceProxy(source, true)) << "new to the list";
        EXPECT_TRUE(drags->AddDropSourceProxy(source, true));
    }
    ~DragAndDrop() override { drags->Shutdown(); }

    // Moves carry the left button from its press to its release, as the canvas reports them.
    bool Mouse(uint32 kind, int32 x, int32 y) {
        if (kind == kMouseDownL || kind == kMouseUpL)
            leftHeld = kind == kMouseDownL;
        const uint32 flags = kind == kMouseMove && leftHeld ? kFlagLeftButton : 0;
        cKWMessage m{kind, Word(x), Word(y), uintptr_t(flags) << 16};
        return manager->ProcessMouseMessage(m);
    }
    bool leftHeld = false;
    // The drag messages the windows heard (through DragEar filters).
    std::vector<std::string> heard;

    cJNAutoRefCount<cKWWinDragAndDropManager> drags;
    ProbeWin* source;
    ProbeWin* target;
    ProbeWin* deaf;
    ProbeWin* inside;
};

// Notes the drag messages a window receives.
class DragEar : public cIKWWinMessageFilter, public cJNRefCount {
public:
    DragEar(std::vector<std::string>& heard, std::string name) : mHeard(heard), mName(std::move(name)) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        const char* what = nullptr;
        switch (m.type) {
        case nKWDragMsg::kShown: what = "shown"; break;
        case nKWDragMsg::kEnter: what = "enter"; break;
        case nKWDragMsg::kLeave: what = "leave"; break;
        case nKWDragMsg::kMove: what = "move"; break;
        case nKWDragMsg::kDrop: what = "drop"; break;
        case nKWDragMsg::kCancel: what = "cancel"; break;
        default: return false;
        }
        mHeard.push_back(mName + " " + what);
        return true;
    }

private:
    std::vector<std::string>& mHeard;
    std::string mName;
};

TEST_F(DragAndDrop, PressAndReleaseWithoutMovingArmsAndCancelsSilently) {
    cJNAutoRefCount<DragEar> ear(new DragEar(heard, "source"));
    source->AddMessageFilter(ear);
    Mouse(kMouseDownL, 5, 5);
    EXPECT_TRUE(drags->IsDragging());
    EXPECT_TRUE(drags->GetDragData()->pending);
    Mouse(kMouseUpL, 5, 5);
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_TRUE(heard.empty());

    Mouse(kMouseDownL, 5, 5);
    cKWMessage key{kKeyDown, 'A', 0, 1};
    source->DoMessage(key);
    EXPECT_FALSE(drags->IsDragging()) << "any key on the proxy cancels an armed drag";
}

// The release of a press on a proxy that went to another window (the pointer left the proxy in
// one move, or the game lost the focus and the release came elsewhere) ends the armed drag at the
// proxy's next move, which comes with the button up: no drag follows the pointer unheld.
TEST_F(DragAndDrop, AnArmedDragWhoseReleaseWentElsewhereStartsNoDragLater) {
    cJNAutoRefCount<DragEar> sourceEar(new DragEar(heard, "source"));
    cJNAutoRefCount<DragEar> targetEar(new DragEar(heard, "target"));
    source->AddMessageFilter(sourceEar);
    target->AddMessageFilter(targetEar);
    for (const bool focusLost : {false, true}) {
        SCOPED_TRACE(focusLost ? "the focus went" : "off the proxy in one move");
        Mouse(kMouseDownL, 2, 2);
        ASSERT_TRUE(drags->IsDragging());
        if (focusLost)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        else
            Mouse(kMouseMove, 40, 10);
        Mouse(kMouseUpL, 40, 10); // heard by the target, not the proxy
        Mouse(kMouseMove, 4, 3);
        Mouse(kMouseMove, 8, 2);
        Mouse(kMouseMove, 40, 10);
        EXPECT_FALSE(drags->IsDragging());
        EXPECT_EQ(manager->KWGetCapture(), nullptr);
        EXPECT_EQ(drags->GetParentWin(), nullptr);
        EXPECT_TRUE(heard.empty()) << heard.front();
    }
    // A press held over the proxy still drags.
    Mouse(kMouseDownL, 2, 2);
    Mouse(kMouseMove, 4, 3);
    Mouse(kMouseMove, 8, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"source shown"}));
    Mouse(kMouseUpL, 40, 10);
}

TEST_F(DragAndDrop, AVisibleDragFindsDestinationsAndDropsOnRelease) {
    cJNAutoRefCount<DragEar> sourceEar(new DragEar(heard, "source"));
    cJNAutoRefCount<DragEar> targetEar(new DragEar(heard, "target"));
    source->AddMessageFilter(sourceEar);
    target->AddMessageFilter(targetEar);
    Mouse(kMouseDownL, 2, 2);
    Mouse(kMouseMove, 4, 3); // the proxy's move gives the drag window the capture
    EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(drags.get()));
    EXPECT_TRUE(drags->GetDragData()->pending) << "not 3 pixels yet";
    Mouse(kMouseMove, 7, 2);
    EXPECT_FALSE(drags->GetDragData()->pending);
    EXPECT_EQ(heard, (std::vector<std::string>{"source shown"}));
    EXPECT_EQ(drags->GetParentWin(), Main()) << "the drag window floats over the tree";

    heard.clear();
    Mouse(kMouseMove, 8, 8); // over the source itself: no destination
    EXPECT_EQ(drags->GetDragData()->destination, nullptr);
    Mouse(kMouseMove, 35, 30); // over a window that takes no focus
    EXPECT_EQ(drags->GetDragData()->destination, nullptr);
    Mouse(kMouseMove, 40, 10);
    EXPECT_EQ(drags->GetDragData()->destination, target);
    EXPECT_EQ(heard, (std::vector<std::string>{"source move", "source move", "target enter", "source enter",
                                               "target move", "source move"}));
    heard.clear();
    Mouse(kMouseUpR, 40, 10);
    EXPECT_TRUE(drags->IsDragging()) << "a right release ends only a right-button drag";
    Mouse(kMouseUpL, 40, 10);
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_EQ(heard, (std::vector<std::string>{"target drop", "source drop"}));
    manager->Plot(); // the drag window leaves at its first paint after the drag
    EXPECT_EQ(drags->GetParentWin(), nullptr);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// The source is given a private buffer only while the drag takes its picture: a drag that ends
// before its picture was taken (cancelled by Escape, dropped, or cancelled by the source as it is
// shown) leaves the source's flags as they were, and one cancelled as it shows shows nothing.
TEST_F(DragAndDrop, ADragEndedBeforeItsPictureWasTakenLeavesTheSourceAsItWas) {
    const auto showDrag = [&] {
        Mouse(kMouseDownL, 2, 2);
        Mouse(kMouseMove, 4, 3);
        Mouse(kMouseMove, 7, 2);
    };
    showDrag();
    ASSERT_TRUE(drags->IsDragging());
    ASSERT_FALSE(drags->GetDragData()->pending);
    cKWMessage escape{kKeyDown, 27, 0, 1};
    ASSERT_TRUE(manager->ProcessKeyboardMessage(escape));
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "after Escape";
    manager->Plot();

    showDrag();
    Mouse(kMouseUpL, 7, 2);
    EXPECT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "after a drop";
    manager->Plot();

    struct Canceller : DragEar {
        Canceller(std::vector<std::string>& heard, cKWWinDragAndDropManager* drags)
            : DragEar(heard, "canceller"), drags(drags) {}
        bool DoMessage(cIKWWin* w, cKWMessage& m) override {
            if (m.type == nKWDragMsg::kShown)
                drags->CancelDrag();
            return DragEar::DoMessage(w, m);
        }
        cKWWinDragAndDropManager* drags;
    };
    cJNAutoRefCount<Canceller> canceller(new Canceller(heard, drags.get()));
    source->AddMessageFilter(canceller);
    showDrag();
    EXPECT_FALSE(drags->IsDragging());
    EXPECT_FALSE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "cancelled as it shows";
    EXPECT_EQ(drags->GetParentWin(), nullptr) << "no drag window for a drag that ended";
    EXPECT_EQ(manager->KWGetFocus(), source);
    source->RemoveMessageFilter(canceller);
}

// A drag started in code is visible at once. It ends only with its own button, any press or a
// capture that goes elsewhere cancels it, and a source that keeps a private buffer of its own still
// has it afterwards: the drag lent it nothing.
TEST_F(DragAndDrop, ADragStartedInCodeEndsByItsOwnButtonAndLeavesTheSourcesBufferAlone) {
    cJNAutoRefCount<DragEar> sourceEar(new DragEar(heard, "source"));
    source->AddMessageFilter(sourceEar);
    source->SetFlag(cIKWWin::kWinFlagPBuff, true);
    const struct {
        uint32 button;
        uint32 end; // the mouse message or, for 0, the capture going to the target
        bool stillDragging;
        std::vector<std::string> heard;
    } cases[] = {
        {nKWDragMsg::kRightButton, kMouseUpR, false, {"source move", "source drop"}},
        {nKWDragMsg::kLeftButton, kMouseUpL, false, {"source move", "source drop"}},
        {nKWDragMsg::kRightButton, kMouseUpL, true, {"source move"}},
        {nKWDragMsg::kLeftButton, kMouseUpR, true, {"source move"}},
        {nKWDragMsg::kRightButton, kMouseDownL, false, {"source move", "source cancel"}},
        {nKWDragMsg::kLeftButton, kMouseDownR, false, {"source move", "source cancel"}},
        {nKWDragMsg::kLeftButton, 0, false, {"source move", "source cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.end) + " ends a drag of button " + std::to_string(c.button));
        heard.clear();
        cJNVariant value;
        cIKWWinDragAndDropManager::DragData drag;
        drags->CreateDragData(&drag, 0x7e57, value, source, c.button, 2, 2, nullptr, nullptr);
        ASSERT_TRUE(drags->StartDrag(&drag, false));
        EXPECT_EQ(drags->GetParentWin(), Main()) << "shown at once";
        drags->KWSetCapture();
        Mouse(kMouseMove, 20, 30);
        EXPECT_TRUE(source->GetFlag(cIKWWin::kWinFlagPBuff)) << "the source's own buffer";
        if (c.end == 0)
            target->KWSetCapture();
        else
            Mouse(c.end, 20, 30);
        EXPECT_EQ(drags->IsDragging(), c.stillDragging);
        EXPECT_EQ(heard, c.heard);
        drags->CancelDrag();
        if (cIKWWin* holder = manager->KWGetCapture())
            manager->KWReleaseCapture(holder);
        manager->Plot();
    }
    EXPECT_TRUE(source->GetFlag(cIKWWin::kWinFlagPBuff));
    source->RemoveMessageFilter(sourceEar);
}

// Moving from one destination to the next tells the first it was left before the next hears the
// drag enter.
TEST_F(DragAndDrop, ADestinationLeftHearsSoBeforeTheNextHearsTheDragEnter) {
    ProbeWin* other = Add("other", {52, 0, 62, 20});
    cJNAutoRefCount<DragEar> sourceEar(new DragEar(heard, "source"));
    cJNAutoRefCount<DragEar> targetEar(new DragEar(heard, "target"));
    cJNAutoRefCount<DragEar> otherEar(new DragEar(heard, "other"));
    source->AddMessageFilter(sourceEar);
    target->AddMessageFilter(targetEar);
    other->AddMessageFilter(otherEar);
    Mouse(kMouseDownL, 2, 2);
    Mouse(kMouseMove, 4, 3);
    Mouse(kMouseMove, 7, 2);
    Mouse(kMouseMove, 40, 10);
    ASSERT_EQ(drags->GetDragData()->destination, target);
    heard.clear();
    Mouse(kMouseMove, 56, 10);
    EXPECT_EQ(drags->GetDragData()->destination, other);
    EXPECT_EQ(heard, (std::vector<std::string>{"target leave", "source leave", "other enter", "source enter",
                                               "other move", "source move"}));
    heard.clear();
    Mouse(kMouseMove, 20, 40); // over nothing that takes drops
    EXPECT_EQ(drags->GetDragData()->destination, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"other leave", "source leave", "source move"}));
    drags->CancelDrag();
    manager->Plot();
    source->RemoveMessageFilter(sourceEar);
    target->RemoveMessageFilter(targetEar);
    other->RemoveMessageFilter(otherEar);
}

TEST_F(DragAndDrop, ProxiesAreRemovedAndFoundById) {
    EXPECT_TRUE(drags->AddDropSourceProxy(source, false));
    EXPECT_TRUE(drags->AddDropSourceProxy(source, false)) << "no longer a proxy";
    Mouse(kMouseDownL, 2, 2);
    EXPECT_FALSE(drags->IsDragging()) << "a press on a window that is no proxy arms nothing";
    Mouse(kMouseUpL, 2, 2);

    target->SetID(77);
    EXPECT_FALSE(drags->AddDropSourceProxy(99, nullptr, true)) << "no window with that id";
    EXPECT_FALSE(drags->AddDropSourceProxy(77, nullptr, true)) << "new to the list";
    Mouse(kMouseDownL, 35, 5);
    EXPECT_TRUE(drags->IsDragging());
    EXPECT_EQ(drags->GetDragData()->source, target);
    Mouse(kMouseUpL, 35, 5);
    EXPECT_TRUE(drags->AddDropSourceProxy(77, Main(), false));
}

// The drag window shows the drag's image, or its alternate when the choice is 1.
TEST_F(DragAndDrop, TheDragWindowShowsTheChosenImage) {
    auto picture = [](uint32 colour) {
        cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
        b->Init(6, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        b->Fill(colour, nullptr);
        return b;
    };
    cJNAutoRefCount<cIKWBuffer> red = picture(0xffff0000u), blue = picture(0xff0000ffu);
    cJNVariant value;
    cIKWWinDragAndDropManager::DragData drag;
    drags->CreateDragData(&drag, 0x7e57, value, source, nKWDragMsg::kLeftButton, 0, 0, red, blue);
    ASSERT_TRUE(drags->StartDrag(&drag, false));
    EXPECT_EQ(*drags->GetArea(), cJNRect(0, 0, 6, 4)) << "at the grip point, the image's size";
    // The drag window is blended a little with what lies under it: the image's colour dominates.
    const auto dominant = [&](int32 x, int32 y) {
        const uint32 p = screen.Pixel(x, y);
        const uint32 r = (p >> 16) & 0xff, b = p & 0xff;
        return r > 0xe0 && b < 0x20 ? 'r' : b > 0xe0 && r < 0x20 ? 'b' : '.';
    };
    manager->Plot();
    EXPECT_EQ(dominant(2, 2), 'r');
    EXPECT_EQ(dominant(5, 3), 'r');
    drags->GetDragData()->imageChoice = 1;
    drags->InvalidateSelf();
    manager->Plot();
    EXPECT_EQ(dominant(2, 2), 'b') << "the alternate";
    EXPECT_EQ(dominant(6, 2), '.') << "nothing beside the image";
    drags->CancelDrag();
    manager->Plot();
    EXPECT_EQ(drags->GetParentWin(), nullptr);
}

TEST_F(DragAndDrop, ClassesComeOutOfTheWindowDirector) {
    JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
    ASSERT_TRUE(KWRegisterWinClasses());
    cIKWCOM* com = KWCOM();
    void* out = nullptr;
    ASSERT_TRUE(com->GetClassObject(kKWWinCLSID, kIKWWinIID, &out));
    cJNAutoRefCount<cIKWWin> plain(static_cast<cIKWWin*>(out));
    plain->Release();
    EXPECT_TRUE(plain->IsVisible() && plain->IsEnabled());
    EXPECT_EQ(plain->GetParentWin(), nullptr);
    EXPECT_TRUE(manager->IsWindowValid(plain));

    ASSERT_TRUE(com->GetClassObject(kKWWinDragAndDropManagerCLSID, kIKWWinDragAndDropManagerIID, &out));
    auto* made = static_cast<cIKWWinDragAndDropManager*>(out);
    void* asWindow = nullptr;
    void* asService = nullptr;
    ASSERT_TRUE(made->QueryInterface(kIKWWinIID, &asWindow));
    ASSERT_TRUE(made->QueryInterface(kIKWSystemServiceIID, &asService));
    auto* object = dynamic_cast<cKWWinDragAndDropManager*>(made);
    EXPECT_EQ(static_cast<cIKWWin*>(asWindow), static_cast<cIKWWin*>(object));
    EXPECT_EQ(static_cast<cIKWSystemService*>(asService), static_cast<cIKWSystemService*>(object));
    static_cast<cIKWWin*>(asWindow)->Release();
    static_cast<cIKWSystemService*>(asService)->Release();
    made->Release();

    ASSERT_TRUE(com->GetClassObject(kKWWinMgrCLSID, kIKWWinMgrIID, &out)) << "through the platform child director";
    static_cast<cIKWWinMgr*>(out)->Release();
    EXPECT_TRUE(GetKWWin32COMDllDirector()->HasCls(kKWWinMgrCLSID));
    EXPECT_TRUE(com->GetClassObject(kJNWinKeyAcceleratorCLSID, kIKWWinKeyAcceleratorIID, &out));
    static_cast<cIKWWinKeyAccelerator*>(out)->Release();
}

TEST_F(DragAndDrop, StartingTheWindowDirectorPutsItsTwoServicesInServiceOnceAndMakesItAHook) {
    JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
    ASSERT_TRUE(KWRegisterWinClasses());
    auto* director = static_cast<cKWWinCOMDirector*>(GetKWWinCOMDllDirector());
    const auto service = [this](uint32 id) {
        cJNAutoRefCount<cIKWSystemService> found;
        return fw->GetSystemService(id, kIKWSystemServiceIID, found.AsPPVoidParam()) ? found.get() : nullptr;
    };
    ASSERT_EQ(service(kKWWinCtrlMgrServiceID), nullptr);
    cIKWSystemService* ours = service(kKWWinMgrServiceID);

    EXPECT_TRUE(director->OnStart(KWCOM()));
    cIKWSystemService* controls = service(kKWWinCtrlMgrServiceID);
    ASSERT_NE(controls, nullptr) << "the control manager is made and added";
    EXPECT_EQ(service(kKWWinMgrServiceID), ours) << "a second window manager is refused";
    EXPECT_TRUE(director->OnStart(KWCOM()));
    EXPECT_EQ(service(kKWWinCtrlMgrServiceID), controls) << "and so is a second control manager";

    EXPECT_TRUE(fw->RemoveHook(static_cast<cIKWFrameWorkHooks*>(director)));
    EXPECT_TRUE(fw->RemoveSystemService(controls));
}

} // namespace
