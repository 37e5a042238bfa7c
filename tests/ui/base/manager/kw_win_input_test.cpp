// Input routing: mouse messages through capture, the modal window and the tree; key messages to the
// focus window with their notifications to the key filters and the ancestors; synthetic input.
#include <gtest/gtest.h>

#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

cKWMessage Mouse(uint32 kind, int32 x, int32 y, uint32 flags = 0, int16 wheel = 0) {
    return cKWMessage{kind, Word(x), Word(y), (uintptr_t(flags) << 16) | uint16(wheel)};
}

cKWMessage Key(uint32 kind, uint32 key, uint32 flags = 0) {
    return cKWMessage{kind, key, flags, 1};
}

// A key filter that notes the notifications it sees and takes those of one kind.
class NoteFilter : public cIKWWinMessageFilter, public cJNRefCount {
public:
    NoteFilter(WinJournal& journal, uint32 takes) : mJournal(journal), mTakes(takes) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin* window, cKWMessage& m) override {
        mJournal.push_back(std::string("filter ") + std::to_string(m.type) + (window ? " on a window" : ""));
        return m.type == mTakes;
    }

private:
    WinJournal& mJournal;
    uint32 mTakes;
};

class WinInput : public ToolkitWorld {
protected:
    WinInput() { screen.canvas = cJNRect(0, 0, 64, 48); }
    bool Route(cKWMessage m) { return manager->ProcessMouseMessage(m); }
    bool Press(uint32 kind, uint32 key) {
        cKWMessage m = Key(kind, key);
        return manager->ProcessKeyboardMessage(m);
    }
};

TEST_F(WinInput, ButtonsGoToTheFrontMostEnabledWindowUnderThePointInItsCoordinates) {
    ProbeWin* panel = Add("panel", {10, 10, 50, 40});
    ProbeWin* back = Add("back", {0, 0, 20, 20}, panel);
    ProbeWin* front = Add("front", {5, 5, 15, 15}, panel);
    ProbeWin* ghost = Add("ghost", {0, 0, 40, 30}, panel);
    Add("ghostchild", {0, 0, 40, 30}, ghost);
    ghost->SetFlag(cIKWWin::kWinFlagIgnoreMouse, true);

    EXPECT_TRUE(Route(Mouse(kMouseDownL, 17, 18)));
    EXPECT_EQ(journal.back(), "front downL 2,3") << "the ignored window and its subtree are passed over";
    EXPECT_EQ(manager->KWGetFocus(), front);

    // A disabled child still hears moves, but is passed over for buttons: the sibling behind it
    // gets the press.
    front->SetFlag(cIKWWin::kWinFlagEnabled, false);
    ClearJournal();
    EXPECT_TRUE(Route(Mouse(kMouseMove, 17, 18)));
    EXPECT_EQ(journal, (WinJournal{"front move 2,3"})) << "it already is the mouse window";
    EXPECT_TRUE(Route(Mouse(kMouseDownL, 17, 18)));
    EXPECT_EQ(journal.back(), "back downL 7,8");

    // Outside every child the parent itself; the press brings it to the front.
    back->SetFlag(cIKWWin::kWinFlagEnabled, false);
    ClearJournal();
    EXPECT_TRUE(Route(Mouse(kMouseDownR, 45, 35)));
    EXPECT_EQ(journal.back(), "panel downR 35,25");
    EXPECT_TRUE(Route(Mouse(kMouseWheel, 45, 35, kFlagShift, -120)));
    EXPECT_EQ(journal.back(), "panel wheel 35,25 1 -120");
}

TEST_F(WinInput, CaptureTakesEveryMoveEvenOutsideItAndNoButtonsWhenDisabled) {
    ProbeWin* slider = Add("slider", {20, 20, 30, 30});
    ProbeWin* other = Add("other", {0, 0, 10, 10});
    slider->KWSetCapture();
    ClearJournal();
    EXPECT_TRUE(Route(Mouse(kMouseMove, 5, 6)));
    EXPECT_EQ(journal.back(), "slider move -15,-14");
    EXPECT_TRUE(Route(Mouse(kMouseDownL, 5, 6)));
    EXPECT_EQ(journal.back(), "slider downL -15,-14");
    EXPECT_EQ(manager->KWGetFocus(), slider);

    slider->SetFlag(cIKWWin::kWinFlagEnabled, false); // gives up the capture
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    // A disabled capture window gets no buttons; the window under the point becomes the mouse
    // window and hears of nothing but its entering.
    slider->KWSetCapture();
    ClearJournal();
    EXPECT_FALSE(Route(Mouse(kMouseDownL, 5, 6)));
    EXPECT_EQ(journal, (WinJournal{"slider exit to other", "other enter from slider"}));
    int32 x = 0, y = 0;
    EXPECT_TRUE(manager->GetCursorRelativePosition(other, x, y));
    EXPECT_EQ(std::pair(x, y), std::pair(5, 6));
}

// A hidden window is given no mouse input: hiding the capture window gives up the capture, and
// the window under the point hears the next press. Showing a window takes nothing from another.
TEST_F(WinInput, HidingTheCaptureWindowGivesUpTheCapture) {
    ProbeWin* slider = Add("slider", {20, 20, 30, 30});
    ProbeWin* other = Add("other", {0, 0, 10, 10});
    slider->KWSetCapture();
    ClearJournal();
    slider->HideWindow();
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "slider capture slider>none"), journal.end());
    ClearJournal();
    EXPECT_TRUE(Route(Mouse(kMouseDownL, 5, 6)));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "other downL 5,6"), journal.end());

    other->KWSetCapture();
    slider->ShowWindow();
    EXPECT_EQ(manager->KWGetCapture(), other);
}

TEST_F(WinInput, TheWindowUnderTheMouseShowsItsCursorAndTheArrowWithoutOne) {
    cIKWCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr) << "the window manager starts the graphics system's cursor manager";
    cIKWCursor* arrow = cursors->GetCursor(cIKWCursor::kArrow);
    cIKWCursor* beam = cursors->GetCursor(cIKWCursor::kIBeam);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(beam, nullptr);
    ProbeWin* field = Add("field", {0, 0, 10, 10});
    Add("plain", {20, 0, 30, 10});
    field->SetCursor(beam, false);
    Route(Mouse(kMouseMove, 5, 5));
    EXPECT_EQ(cursors->GetCursor(), beam);
    Route(Mouse(kMouseMove, 25, 5));
    EXPECT_EQ(cursors->GetCursor(), arrow);
}

TEST_F(WinInput, KeysGoToTheFocusAloneWithNotificationsAroundThem) {
    auto* dialog = Add<PreviewProbeWin>("dialog", {0, 0, 40, 40});
    auto* field = Add<PreviewProbeWin>("field", {0, 0, 10, 10}, dialog);
    manager->KWSetFocus(field);
    cJNAutoRefCount<NoteFilter> filter(new NoteFilter(journal, 0));
    EXPECT_TRUE(manager->KWRegisterKeyFilter(filter));
    EXPECT_FALSE(manager->KWRegisterKeyFilter(filter));

    field->handles = false;
    dialog->handles = false;
    ClearJournal();
    EXPECT_FALSE(Press(kKeyDown, 'A'));
    EXPECT_EQ(journal, (WinJournal{"filter 26", "field preview 5", "dialog preview 5", "field key 65",
                                   "field unhandled 5", "dialog unhandled 5", "filter 27"}));
    EXPECT_TRUE(manager->GetKeyboard()->IsKeyDown('A'));
    Press(kKeyUp, 'A');
    EXPECT_FALSE(manager->GetKeyboard()->IsKeyDown('A'));

    // An ancestor that takes the unhandled key ends the climb.
    dialog->takesUnhandled = true;
    ClearJournal();
    EXPECT_TRUE(Press(kKeyDown, 'B'));
    EXPECT_EQ(journal.back(), "dialog unhandled 5");

    // A filter that takes the key in the first pass keeps it from the focus window.
    cJNAutoRefCount<NoteFilter> eater(new NoteFilter(journal, kKeyPreview));
    manager->KWUnregisterKeyFilter(filter);
    manager->KWRegisterKeyFilter(eater);
    ClearJournal();
    EXPECT_TRUE(Press(kKeyDown, 'C'));
    EXPECT_EQ(journal, (WinJournal{"filter 26"}));
    manager->KWUnregisterKeyFilter(eater);

    // Without an enabled focus window the main window gets the key; with neither, nobody does.
    field->SetFlag(cIKWWin::kWinFlagEnabled, false);
    manager->KWSetFocus(field); // the focus only asks for the accept flag
    Main()->SetFlag(cIKWWin::kWinFlagEnabled, false);
    ClearJournal();
    EXPECT_FALSE(Press(kKeyDown, 'D'));
    EXPECT_TRUE(journal.empty());
}

TEST_F(WinInput, SyntheticInputIsRefusedByTheQueueAndOtherKindsPostNumberZero) {
    EXPECT_FALSE(manager->KWWinMsgPost_Mouse(kMouseDownL, 3, 4, kFlagShift | kFlagLeftButton));
    ASSERT_EQ(queue.posts.size(), 1u);
    EXPECT_EQ(queue.posts[0].number, 0x201u);
    EXPECT_EQ(queue.posts[0].word1, 0x5u) << "shift and the left button in the platform's bits";
    EXPECT_EQ(queue.posts[0].word2, (4u << 16) | 3u);
    EXPECT_FALSE(manager->KWWinMsgPost_Keyboard(kKeyDown, 'X', 0));
    EXPECT_EQ(queue.posts[1].number, 0x100u);
    EXPECT_TRUE(manager->KWWinMsgPost(kCharacter, 'x', 0));
    EXPECT_EQ(queue.posts[2].number, 0u);
    EXPECT_TRUE(manager->FlushInputMessageQueue());
    EXPECT_EQ(queue.flushes, 1u);
    EXPECT_TRUE(manager->SetCursorPosition(7, 8));
    int32 x = 0, y = 0;
    manager->GetCursorScreenPosition(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(7, 8));
    ASSERT_EQ(queue.warps.size(), 1u);
}

} // namespace
