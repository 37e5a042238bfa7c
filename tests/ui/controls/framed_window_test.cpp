// The framed window and its title bar: the win-proc protocol (init, layout, the user area, the
// min/max record, paint hooks, point questions), the frame test that decides between moving and
// sizing, drags that stop at the minimum, closing by key and by the close button, the ellipsis of
// the title; and a text edit inside a framed window, driven by routed mouse and key input.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/base/host/win_cursors.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/title_bar.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Gen = cKWWinGen;

// A win proc that notes the messages it is offered and answers those it is told to.
class NoteProc : public cIKWWinProc, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoWinProcMessage(cIKWWin*, cKWMessage& m) override {
        seen.push_back(m.type);
        if (m.type == kWinProcMsgGetMinMaxInfo && minWidth > 0) {
            reinterpret_cast<tMinMaxInfo*>(m.data1)->minWidth = minWidth;
            return true;
        }
        if (m.type == kWinProcMsgUserAreaChanged)
            userArea = *reinterpret_cast<const cJNRect*>(m.data1);
        return m.type == kWinProcMsgInit || (m.type == kCommand && takesCommands) ||
               (m.type == kWinProcMsgPaintBackground && paintsBackground);
    }
    int Count(uint32 type) const { return int(std::count(seen.begin(), seen.end(), type)); }

    std::vector<uint32> seen;
    int32 minWidth = 0;
    bool takesCommands = false;
    bool paintsBackground = false;
    cJNRect userArea;
};

class FramedWindow : public ControlsWorld {
protected:
    FramedWindow() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        owner = AddProbe("owner", cJNRect(0, 0, 320, 240));
        journal.clear();
    }
    Gen* Make(uint32 flagsOn, uint32 flagsOff, cJNRect area, cIKWWinProc* proc = nullptr) {
        auto* gen = new Gen;
        gen->SetWinGenFlag(flagsOn, true);
        gen->SetWinGenFlag(flagsOff, false);
        gen->SetWinProc(proc);
        gen->SetArea(area);
        EXPECT_TRUE(owner->ChildAdd(gen));
        return gen;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* owner = nullptr;
};

TEST_F(FramedWindow, TheFrameTestChoosesBetweenMovingAndSizing) {
    // Without a title bar: moveable and sizeable windows move from any point of the frame.
    Gen* moving = Make(Gen::kWinGenFlagSizeable | Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90));
    Gen* sizing = Make(Gen::kWinGenFlagSizeable | Gen::kWinGenFlagNoTitleBar, Gen::kWinGenFlagMoveable,
                       cJNRect(120, 10, 220, 90));
    struct Case {
        int32 x, y;
        int32 moving, sizing;
    };
    const Case cases[] = {
        {50, 40, 0, 0},  {4, 4, 0, 0},  {96, 76, 0, 0}, // the user area, its edges included
        {1, 1, 1, 6},    {50, 1, 1, 4}, {98, 1, 1, 7},  {1, 40, 1, 2}, {98, 40, 1, 3},
        {1, 78, 1, 8},   {50, 78, 1, 5}, {98, 78, 1, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moving->calc_size_mode(c.x, c.y), c.moving) << c.x << "," << c.y;
        EXPECT_EQ(sizing->calc_size_mode(c.x, c.y), c.sizing) << c.x << "," << c.y;
    }
}

TEST_F(FramedWindow, DraggingTheRightEdgeStopsAtTheMinimumWithThePointerOnTheEdge) {
    Gen* gen = Make(Gen::kWinGenFlagSizeable | Gen::kWinGenFlagNoTitleBar, Gen::kWinGenFlagMoveable,
                    cJNRect(10, 10, 110, 90));
    // Screen point of the right edge: x = 10 + 98.
    Route(Mouse(kMouseDownL, 108, 50, kFlagLeftButton));
    Route(Mouse(kMouseMove, 60, 50, kFlagLeftButton));
    EXPECT_EQ(gen->GetW(), 100 - 48);
    Route(Mouse(kMouseMove, 0, 50, kFlagLeftButton));
    EXPECT_EQ(gen->GetW(), 8) << "the minimum without a title bar: two gutters";
    Route(Mouse(kMouseMove, 30, 50, kFlagLeftButton));
    EXPECT_EQ(gen->GetW(), 8 + 30 - 16) << "the pointer grabs the edge where it stands";
    Route(Mouse(kMouseUpL, 30, 50));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

TEST_F(FramedWindow, EveryBorderDragMovesItsOwnEdgesAndKeepsThePointerOnThem) {
    // A 100 x 80 window at (100, 100); each drag starts on a border and moves twice by (10, 6).
    struct Case {
        int32 x, y; // the press, in window coordinates
        cJNRect after;
    };
    const Case cases[] = {
        {1, 40, cJNRect(120, 100, 200, 180)},  // left
        {98, 40, cJNRect(100, 100, 220, 180)}, // right
        {50, 1, cJNRect(100, 112, 200, 180)},  // top
        {50, 78, cJNRect(100, 100, 200, 192)}, // bottom
        {1, 1, cJNRect(120, 112, 200, 180)},   // top-left
        {98, 1, cJNRect(100, 112, 220, 180)},  // top-right
        {1, 78, cJNRect(120, 100, 200, 192)},  // bottom-left
        {98, 78, cJNRect(100, 100, 220, 192)}, // bottom-right
    };
    for (const Case& c : cases) {
        Gen* gen = Make(Gen::kWinGenFlagSizeable | Gen::kWinGenFlagNoTitleBar, Gen::kWinGenFlagMoveable,
                        cJNRect(100, 100, 200, 180));
        Route(Mouse(kMouseDownL, 100 + c.x, 100 + c.y, kFlagLeftButton));
        Route(Mouse(kMouseMove, 110 + c.x, 106 + c.y, kFlagLeftButton));
        Route(Mouse(kMouseMove, 120 + c.x, 112 + c.y, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 120 + c.x, 112 + c.y));
        EXPECT_EQ(*gen->GetArea(), c.after) << c.x << "," << c.y;
        owner->ChildDelete(gen);
    }
}

TEST_F(FramedWindow, TurningTheTitleBarAndTheSideBarOnAndOffLaysTheFrameOutAgain) {
    Gen* gen = Make(Gen::kWinGenFlagSideBar, 0, cJNRect(10, 10, 210, 130));
    ASSERT_NE(gen->TitleBar(), nullptr);
    const int32 barBottom = gen->TitleBar()->GetB();
    cIKWWin* side = gen->GetChildWindowFromID(Gen::kWinGenSideBarID);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(*side->GetArea(), cJNRect(4, barBottom - 1, 12, 116));
    cJNRect user;

    gen->SetWinGenFlag(Gen::kWinGenFlagNoTitleBar, true);
    EXPECT_EQ(gen->TitleBar(), nullptr);
    EXPECT_EQ(gen->GetChildWindowFromID(Gen::kWinGenTitleBarID), nullptr);
    EXPECT_EQ(*side->GetArea(), cJNRect(4, 4, 12, 116));
    gen->GetUserArea(user);
    EXPECT_EQ(user, cJNRect(2 * 4 + 8, 4, 196, 116));
    EXPECT_EQ(gen->GetMinWidth(), 8);

    gen->SetWinGenFlag(Gen::kWinGenFlagNoTitleBar, false);
    ASSERT_NE(gen->TitleBar(), nullptr);
    EXPECT_EQ(gen->TitleBar()->GetB(), barBottom);
    EXPECT_EQ(*side->GetArea(), cJNRect(4, barBottom - 1, 12, 116));
    gen->GetUserArea(user);
    EXPECT_EQ(user, cJNRect(16, barBottom + 4, 196, 116));
    EXPECT_EQ(gen->GetMinWidth(), 128 + 8);

    gen->SetWinGenFlag(Gen::kWinGenFlagSideBar, false);
    manager->ProcessPostedMessages();
    EXPECT_EQ(gen->GetChildWindowFromID(Gen::kWinGenSideBarID), nullptr);
    gen->GetUserArea(user);
    EXPECT_EQ(user.left, 4);
    EXPECT_EQ(*gen->GetArea(), cJNRect(10, 10, 210, 130)) << "the window keeps its place and size";
}

TEST_F(FramedWindow, UserDataWordsAndKeyedObjects) {
    Gen* gen = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90));
    uint32 word = 0;
    EXPECT_TRUE(gen->SetUserData(0u, 77u));
    EXPECT_TRUE(gen->GetUserData(0u, word));
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(gen->GetUserData(), 77u);
    EXPECT_FALSE(gen->SetUserData(1u, 5u)) << "only key 0 holds a word";
    EXPECT_FALSE(gen->GetUserData(1u, word));
    EXPECT_EQ(word, 77u);

    // Objects by key: one reference each, given back when replaced, removed or at the end.
    cJNAutoRefCount<NoteProc> first(new NoteProc), second(new NoteProc);
    const uint32 base = first->AddRef() - 1;
    first->Release();
    void* out = nullptr;
    EXPECT_FALSE(gen->GetUserData(9u, 0u, &out)) << "no object under the key";
    gen->SetUserData(9u, static_cast<cIKWUnknown*>(first.get()));
    EXPECT_EQ(first->AddRef() - 1, base + 1);
    first->Release();
    gen->SetUserData(9u, static_cast<cIKWUnknown*>(second.get()));
    EXPECT_EQ(first->AddRef() - 1, base) << "the replaced object let go";
    first->Release();
    gen->SetUserData(10u, static_cast<cIKWUnknown*>(first.get()));
    EXPECT_TRUE(gen->RemoveUserData(10u));
    EXPECT_TRUE(gen->RemoveUserData(10u)) << "an absent key is no failure";
    EXPECT_EQ(first->AddRef() - 1, base);
    first->Release();
    owner->ChildDelete(gen);
    EXPECT_EQ(second->AddRef() - 1, base) << "the window let go of its objects";
    second->Release();
}

TEST_F(FramedWindow, AltF4ClosesAndOtherKeysGoToTheTarget) {
    Gen* gen = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90));
    gen->SetNotificationTarget(owner);
    manager->KWSetFocus(gen);
    Press(0x73);
    EXPECT_EQ(CountEntries(journal, "owner key 115"), 1) << "F4 alone is an ordinary key";
    EXPECT_EQ(CountEntries(journal, "owner keyup 115"), 1);
    manager->ProcessPostedMessages();
    EXPECT_EQ(owner->GetChildCount(), 1u);
    Press(0x73, kFlagAlt);
    manager->ProcessPostedMessages();
    EXPECT_EQ(owner->GetChildCount(), 0u);
}

TEST_F(FramedWindow, HoverCursorsShowTheBorderOnlyOnAMoveableSizeableWindow) {
    cIKWCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    // A sizing cursor the manager lacks is its cursor 17.
    auto standard = [&](uint32 id) {
        cIKWCursor* c = nKWWinHost::GetCursor(cursors, id);
        return c != nullptr ? c : nKWWinHost::GetCursor(cursors, 17);
    };
    cIKWCursor* arrow = nKWWinHost::GetCursor(cursors, nKWWinHost::kArrowCursorID);
    cIKWCursor* beam = nKWWinHost::GetCursor(cursors, nKWWinHost::kTextCursorID);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(standard(10), nullptr);
    // 200 x 120 with its title bar from (4, 4) to (196, 28).
    Gen* gen = Make(Gen::kWinGenFlagSizeable, 0, cJNRect(10, 10, 210, 130));
    gen->SetCursor(beam, false);
    struct Case {
        int32 x, y;
        cIKWCursor* shown;
    };
    const Case cases[] = {
        {1, 60, standard(10)}, {198, 60, standard(10)}, // left, right
        {100, 1, standard(8)}, {100, 118, standard(8)}, // top, bottom
        {1, 1, standard(9)},   {198, 118, standard(9)}, // top-left, bottom-right
        {198, 1, standard(7)}, {1, 118, standard(7)},   // top-right, bottom-left
        {100, 10, arrow},                               // the title bar: moving
        {100, 60, beam},                                // the user area: the window's own
    };
    for (const Case& c : cases) {
        gen->KWOnMouseMove(c.x, c.y, 0);
        EXPECT_EQ(nKWWinHost::ShownCursor(cursors), c.shown) << c.x << "," << c.y;
    }

    Gen* fixed = Make(Gen::kWinGenFlagSizeable, Gen::kWinGenFlagMoveable, cJNRect(10, 140, 210, 230));
    Gen* still = Make(0, 0, cJNRect(220, 10, 310, 100));
    for (Gen* g : {fixed, still}) {
        nKWWinHost::SetCursor(cursors, arrow);
        g->KWOnMouseMove(1, 1, 0);
        EXPECT_EQ(nKWWinHost::ShownCursor(cursors), arrow) << "sizeable or moveable alone: no cursor change";
    }
}

TEST_F(FramedWindow, TheFrameIsPaintedByItsFlagsAndBackground) {
    // A 50 x 40 window at (10, 10) without title bar over a screen cleared to black.
    constexpr uint32 kFill = 0xff306090u, kBlack = 0xff000000u, kTile = 0xff80c040u;
    constexpr uint32 kRaisedLight = 0xff6898c8u; // the fill raised by 56 on each channel
    cJNAutoRefCount<cKWBuffer> tile(new cKWBuffer);
    tile->Init(4, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    tile->Fill(kTile, nullptr);
    cJNAutoRefCount<NoteProc> proc(new NoteProc);
    struct Case {
        uint32 flags;
        bool bitmap;
        uint32 corner, farCorner, inside;
    };
    const Case cases[] = {
        {0, false, kRaisedLight, 0xff002858u, kFill},                 // a raised rectangle
        {Gen::kWinGenFlagNoOutline, false, kFill, kFill, kFill},      // the fill alone
        {Gen::kWinGenFlagNoFill, false, 0xffffffffu, kBlack, kBlack}, // the outline alone
        {Gen::kWinGenFlagNoFill | Gen::kWinGenFlagNoOutline, false, kBlack, kBlack, kBlack},
        {0, true, 0xffffffffu, kBlack, kTile}, // the tiled bitmap, outlined
        {Gen::kWinGenFlagNoOutline, true, kTile, kTile, kTile},
        {Gen::kWinGenFlagNoPaint, false, kBlack, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        Gen* gen = Make(Gen::kWinGenFlagNoTitleBar | c.flags, 0, cJNRect(10, 10, 60, 50));
        gen->SetFillColor(kFill);
        gen->SetBackgroundBitmap(Gen::kBltTiled, c.bitmap ? static_cast<cIKWBuffer*>(tile.get()) : nullptr);
        screen.Clear(kBlack);
        owner->InvalidateSelfAndParents();
        manager->Plot();
        EXPECT_EQ(screen.Pixel(10, 10), c.corner) << std::hex << c.flags << " " << c.bitmap;
        EXPECT_EQ(screen.Pixel(59, 49), c.farCorner) << std::hex << c.flags << " " << c.bitmap;
        EXPECT_EQ(screen.Pixel(30, 30), c.inside) << std::hex << c.flags << " " << c.bitmap;
        owner->ChildDelete(gen);
    }
    // A win proc that paints the background itself leaves the frame unpainted.
    proc->paintsBackground = true;
    Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 60, 50), proc)->SetFillColor(kFill);
    screen.Clear(kBlack);
    owner->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(30, 30), kBlack);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgPaint), 1);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgPostPaint), 1);
}

TEST_F(FramedWindow, TheWinProcSeesInitLayoutAndTheUserArea) {
    cJNAutoRefCount<NoteProc> proc(new NoteProc);
    Gen* gen = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90), proc);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgAttach), 1);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgInit), 1);
    EXPECT_EQ(proc->userArea, cJNRect(4, 4, 96, 76));
    proc->seen.clear();
    gen->SetArea(cJNRect(30, 30, 130, 110));
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgUserAreaChanged), 1);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgGetMinMaxInfo), 0) << "a pure move asks no limits";

    proc->minWidth = 300;
    gen->SetArea(cJNRect(30, 30, 100, 110));
    EXPECT_EQ(gen->GetW(), 300 + 2 * 4) << "the win proc's minimum user width and the frame";

    cKWMessage other{0xa2bf8ad8, 12345, 0, 0};
    EXPECT_FALSE(gen->DoMessage(other)) << "the layout broadcast of another window";
    gen->SetID(12345);
    EXPECT_TRUE(gen->DoMessage(other));
    owner->ChildDelete(gen);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgShutdown), 1);
    EXPECT_EQ(proc->Count(cIKWWinProc::kWinProcMsgDetach), 1);
}

TEST_F(FramedWindow, EscapeClosesOnlyWithTheDefaultKeys) {
    Gen* plain = Make(Gen::kWinGenFlagNoTitleBar, Gen::kWinGenFlagDefaultKeys, cJNRect(10, 10, 110, 90));
    plain->SetNotificationTarget(owner);
    manager->KWSetFocus(plain);
    Press(0x1b);
    EXPECT_EQ(CountEntries(journal, "owner key 27"), 1) << "passed on to the target";
    Gen* closing = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(120, 10, 220, 90));
    manager->KWSetFocus(closing);
    Press(0x1b);
    manager->ProcessPostedMessages();
    EXPECT_EQ(owner->GetChildCount(), 1u) << "the window asked its parent to delete it";
}

TEST_F(FramedWindow, AModalWindowEndsItsRunWithTheCloseCodeAndKeepsOtherKeys) {
    Gen* gen = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90));
    gen->SetNotificationTarget(owner);
    queue.Then([&] {
        manager->KWSetFocus(gen);
        EXPECT_FALSE(gen->KWOnKeyDown('Q', 0)) << "a modal window hands no key on";
        EXPECT_FALSE(gen->KWOnKeyUp('Q', 0));
        EXPECT_TRUE(gen->KWOnKeyDown(0x1b, 0));
    });
    EXPECT_EQ(manager->DoModalWin(gen), Gen::kWinGenCloseBtnID);
    EXPECT_EQ(CountEntries(journal, "owner key 81"), 0);
    EXPECT_EQ(owner->GetChildCount(), 1u) << "the run ends; the window stays for its owner";
}

TEST_F(FramedWindow, TheTitleBarShortensItsCaptionAndItsCloseButtonCloses) {
    cJNAutoRefCount<cKWBuffer> buttons(new cKWBuffer);
    buttons->Init(48, 48, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    controls->SetSystemBMP(0xe2b14589, buttons);
    Gen* gen = Make(0, 0, cJNRect(10, 10, 20, 20));
    ASSERT_NE(gen->TitleBar(), nullptr);
    EXPECT_EQ(gen->GetW(), 128 + 8) << "never narrower than the title bar's minimum";
    cKWWinGenTitleBar* bar = gen->TitleBar();
    EXPECT_EQ(bar->GetH(), 16 + 8);
    // The bar is 128 wide: the caption runs from 4 to the close button's left at 128 - 4 - 12.
    EXPECT_EQ(bar->CaptionRight(), 112);
    struct Case {
        const char* caption;
        const char* shown;
    };
    const Case cases[] = {
        {"W", "W"},                       // one character is never shortened
        {"Thirteen char", "Thirteen char"}, // 13 x 8 = 104 fits in 108
        {"Fourteen chars", "Fourteen c..."}, // 108 - 24 for "..." leaves room for 10 characters
        {"Nine char wide text", "Nine char..."}, // the blank before the cut is trimmed
    };
    for (const Case& c : cases) {
        gen->SetCaption(cJNString(c.caption));
        EXPECT_EQ(bar->DisplayCaption().str(), c.shown) << c.caption;
    }
    // A new font cuts the caption again in its own widths: 16 a letter leave room for 108 / 16 = 6,
    // or for 3 beside the 48 pixels of "...".
    gen->SetCaption(cJNString("Thirteen char"));
    cJNAutoRefCount<uitest::FixedFont> wide(new uitest::FixedFont(16, 16, 12));
    bar->SetTitleFont(wide);
    EXPECT_EQ(bar->DisplayCaption().str(), "Thi...");
    bar->SetTitleFont(font);
    EXPECT_EQ(bar->DisplayCaption().str(), "Thirteen char");
    gen->SetWinGenFlag(Gen::kWinGenFlagCloseVisible, false);
    EXPECT_EQ(bar->CaptionRight(), 124) << "with no button the caption runs to 4 pixels from the end";
    gen->SetWinGenFlag(Gen::kWinGenFlagCloseVisible, true);
    const cJNRect* close = bar->GetChildWindowFromID(cKWWinGenTitleBar::kCloseID)->GetAreaAbsolute();
    Click(close->left + 2, close->top + 2);
    manager->ProcessPostedMessages(); // the button's command
    manager->ProcessPostedMessages(); // the window's request to be deleted
    EXPECT_EQ(owner->GetChildCount(), 0u);
}

TEST_F(FramedWindow, TheTitleTakesTheControlManagersEllipsisAndDropsItWhenOnlyItFits) {
    cJNAutoRefCount<cKWBuffer> buttons(new cKWBuffer);
    buttons->Init(48, 48, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    controls->SetSystemBMP(0xe2b14589, buttons);
    Gen* gen = Make(0, 0, cJNRect(10, 10, 20, 20));
    cKWWinGenTitleBar* bar = gen->TitleBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->CaptionRight() - 4, 108) << "the room for the caption";
    struct Case {
        const char* ellipsis;
        const char* shown;
    };
    const Case cases[] = {
        {"~", "Fourteen cha~"},             // 108 - 8 leaves room for 12 characters
        {"[and so on..]", "[and so on..]"}, // 104 of 108: no character fits beside it
        {"[and so on...]", ""},             // 112: only the ellipsis would fit, and not even it
    };
    for (const Case& c : cases) {
        cJNAutoRefCount<cJNString> ellipsis(new cJNString(c.ellipsis));
        controls->SetDefaultText(0x5377be31, ellipsis);
        gen->SetCaption(cJNString("Fourteen chars"));
        EXPECT_EQ(bar->DisplayCaption().str(), c.shown) << c.ellipsis;
    }
}

TEST_F(FramedWindow, WithoutAControlManagerTheWindowGoesOnWithoutItsTitleBar) {
    controls->AddRef(); // the framework's reference goes with the service
    fw->RemoveSystemService(controls);
    Gen* gen = Make(0, 0, cJNRect(10, 10, 110, 90));
    EXPECT_EQ(gen->TitleBar(), nullptr) << "the title bar could not start";
    EXPECT_EQ(gen->GetChildWindowFromID(Gen::kWinGenTitleBarID), nullptr);
    EXPECT_EQ(gen->GetMinWidth(), 8);
    cJNRect user;
    gen->GetUserArea(user);
    EXPECT_EQ(user, cJNRect(4, 4, 96, 76));
    cIKWBuffer* background = nullptr;
    uint32 type = 9;
    gen->GetBackgroundBitmap(type, background);
    EXPECT_EQ(background, nullptr) << "no default background";
    EXPECT_TRUE(gen->AddDividerH(77, 30));
    auto* divider = dynamic_cast<cKWWinFlatRect*>(static_cast<cKWWin*>(gen->GetChildWindowFromID(77)));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(*divider->GetArea(), cJNRect(3, 30, 96, 38));
    uint8 r = 9, g = 9, b = 9;
    divider->GetOutlineColor(0, r, g, b);
    EXPECT_EQ(r + g + b, 0) << "no default colours";
    EXPECT_FALSE(gen->AddDividerH(77, 40)) << "the id is taken";
    fw->AddSystemService(controls);
    controls->Release();
}

TEST_F(FramedWindow, TheFramesChildrenAnswerToTheirKnownIdsAndFlags) {
    Gen* gen = Make(Gen::kWinGenFlagGoBackVisible | Gen::kWinGenFlagMinMaxVisible | Gen::kWinGenFlagSideBar, 0,
                    cJNRect(10, 10, 200, 120));
    cIKWWin* bar = gen->GetChildWindowFromID(Gen::kWinGenTitleBarID);
    ASSERT_EQ(bar, static_cast<cIKWWin*>(gen->TitleBar()));
    EXPECT_NE(gen->GetChildWindowFromID(Gen::kWinGenSideBarID), nullptr);
    for (uint32 id : {Gen::kWinGenCloseBtnID, Gen::kWinGenMinMaxBtnID, Gen::kWinGenGoBackBtnID})
        EXPECT_NE(bar->GetChildWindowFromID(id), nullptr) << std::hex << id;
    EXPECT_TRUE(gen->TitleBar()->GetTitleBarFlag(cKWWinGenTitleBar::kTitleBarFlagCloseVisible |
                                                 cKWWinGenTitleBar::kTitleBarFlagMinMaxVisible |
                                                 cKWWinGenTitleBar::kTitleBarFlagGoBackVisible));
    EXPECT_FALSE(gen->TitleBar()->GetTitleBarFlag(cKWWinGenTitleBar::kTitleBarFlagCloseDisabled |
                                                  cKWWinGenTitleBar::kTitleBarFlagMinMaxDisabled |
                                                  cKWWinGenTitleBar::kTitleBarFlagGoBackDisabled));
    // A command with the end id ends the window as the close button does.
    EXPECT_TRUE(gen->KWOnCommand(Gen::kButtonClicked, Gen::kWinGenEndBtnID));
}

TEST_F(FramedWindow, TheInterfacesOtherFormsOfTheBackgroundGuttersAndWinProc) {
    cJNAutoRefCount<NoteProc> proc(new NoteProc);
    Gen* gen = Make(Gen::kWinGenFlagNoTitleBar, 0, cJNRect(10, 10, 110, 90));
    EXPECT_EQ(gen->GetCLSID(), 0x4386d516u);
    void* out = &out;
    EXPECT_FALSE(gen->GetWinProcAs(0x1234u, &out)) << "no win proc";
    EXPECT_TRUE(gen->SetUserTarget(proc.get()));
    EXPECT_EQ(gen->GetWinProc(), proc.get());
    EXPECT_FALSE(gen->GetWinProcAs(0x1234u, &out)) << "the win proc refuses every id";

    // The blit type is set without touching the bitmap; the pointer form adds a reference.
    cJNAutoRefCount<cKWBuffer> tile(new cKWBuffer);
    tile->Init(4, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    cIKWBuffer* bitmap = nullptr;
    EXPECT_TRUE(gen->GetBackgroundBitmap(&bitmap));
    EXPECT_EQ(bitmap, nullptr);
    gen->SetBackgroundBitmap(Gen::kBltTiled, tile.get());
    EXPECT_TRUE(gen->SetBackgroundBlitType(Gen::kBltPlain));
    Gen::BGBltType type = Gen::kBltEdge;
    EXPECT_TRUE(gen->GetBackgroundBlitType(type));
    EXPECT_EQ(type, Gen::kBltPlain);
    const uint32 before = tile->AddRef() - 1;
    tile->Release();
    EXPECT_TRUE(gen->GetBackgroundBitmap(&bitmap));
    EXPECT_EQ(bitmap, static_cast<cIKWBuffer*>(tile.get()));
    EXPECT_EQ(tile->AddRef() - 1, before + 1);
    tile->Release();
    bitmap->Release();
    EXPECT_TRUE(gen->GetBackgroundBitmap(nullptr));

    // The four-side gutters keep left and top.
    EXPECT_TRUE(gen->SetGutters(int8(6), int8(7), int8(20), int8(30)));
    int32 l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(gen->GetGutters(l, t, r, b));
    EXPECT_EQ(std::vector<int32>({l, t, r, b}), std::vector<int32>({6, 7, 6, 7}));
    gen->SetUserTarget(nullptr);
}

TEST_F(FramedWindow, TypingIntoATextEditInsideAFramedWindow) {
    Gen* gen = Make(0, Gen::kWinGenFlagCloseVisible, cJNRect(20, 20, 220, 140));
    cJNRect user;
    gen->GetUserArea(user);
    EXPECT_EQ(user, cJNRect(4, 4 + 24 + 4, 196, 116));
    auto* edit = new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kAllowUndo | cKWWinTextEdit::kOpaque);
    edit->SetFont(font);
    edit->SetArea(user);
    ASSERT_TRUE(gen->ChildAdd(edit));

    // A click into the edit focuses it, characters and keys reach it through the routing.
    const int32 left = 20 + user.left, top = 20 + user.top;
    Route(Mouse(kMouseMove, left + 10, top + 5));
    Route(Mouse(kMouseDownL, left + 10, top + 5, kFlagLeftButton));
    Route(Mouse(kMouseUpL, left + 10, top + 5));
    manager->KWSetFocus(edit);
    Type("Hello, world");
    Press(0x25);
    Press(0x25, kFlagShift);
    Press(0x25, kFlagShift);
    Type("W");
    EXPECT_EQ(edit->Text(), "Hello, woWd") << "\"rl\" selected backwards and typed over";
    Press(0x5a, kFlagControl);
    EXPECT_EQ(edit->Text(), "Hello, world");

    // Dragging the title bar moves the window and everything in it.
    Route(Mouse(kMouseDownL, 20 + 60, 20 + 10, kFlagLeftButton));
    Route(Mouse(kMouseMove, 20 + 90, 20 + 30, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20 + 90, 20 + 30));
    EXPECT_EQ(gen->GetL(), 50);
    EXPECT_EQ(gen->GetT(), 40);
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(edit)) << "the keyboard stays in the field";
    Press(0x23); // End
    Type("!");
    EXPECT_EQ(edit->Text(), "Hello, world!");
    // With the keyboard elsewhere, a press on the bar brings it to the window.
    manager->KWSetFocus(owner);
    Route(Mouse(kMouseDownL, 50 + 60, 40 + 10, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 50 + 60, 40 + 10));
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(gen));
    clock.Advance(1000);
    Route(Mouse(kMouseDownL, 50 + user.left + 1, 40 + user.top + 3, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 50 + user.left + 1, 40 + user.top + 3));
    EXPECT_EQ(edit->GetInsertionIndex(), 0u) << "the edit took the click at its new place";
}

TEST_F(FramedWindow, DraggingTheLeftOrTopEdgeStopsAtTheMinimumWithoutMovingTheOtherEdges) {
    // A 100 x 80 window at (100, 100) without a title bar: its minimum is 8 x 8 (two gutters).
    struct Case {
        int32 x, y;   // the press, in window coordinates
        int32 tx, ty; // where the pointer goes, far past the opposite edges
        cJNRect after;
    };
    const Case cases[] = {
        {1, 40, 300, 140, cJNRect(192, 100, 200, 180)},  // left
        {50, 1, 150, 300, cJNRect(100, 172, 200, 180)},  // top
        {1, 1, 300, 300, cJNRect(192, 172, 200, 180)},   // top-left
        {98, 1, 0, 300, cJNRect(100, 172, 108, 180)},    // top-right
        {1, 78, 300, 0, cJNRect(192, 100, 200, 108)},    // bottom-left
    };
    for (const Case& c : cases) {
        Gen* gen = Make(Gen::kWinGenFlagSizeable | Gen::kWinGenFlagNoTitleBar, Gen::kWinGenFlagMoveable,
                        cJNRect(100, 100, 200, 180));
        Route(Mouse(kMouseDownL, 100 + c.x, 100 + c.y, kFlagLeftButton));
        Route(Mouse(kMouseMove, c.tx, c.ty, kFlagLeftButton));
        Route(Mouse(kMouseMove, c.tx + 40, c.ty + 40, kFlagLeftButton));
        EXPECT_EQ(*gen->GetArea(), c.after) << c.x << "," << c.y;
        Route(Mouse(kMouseUpL, c.tx + 40, c.ty + 40));
        owner->ChildDelete(gen);
    }
}

} // namespace
