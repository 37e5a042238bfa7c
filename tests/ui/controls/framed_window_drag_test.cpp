// A framed window handled as a player handles it: dragged by its title bar past every edge of the
// screen and back, sized to nothing, closed from its bar or by key while a drag or a child's press
// is still under way.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/title_bar.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Gen = cKWWinGen;

class FramedWindowDrag : public ControlsWorld {
protected:
    FramedWindowDrag() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        buttons = new cKWBuffer;
        buttons->Init(48, 48, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        controls->SetSystemBMP(0xe2b14589, buttons);
        owner = AddProbe("owner", cJNRect(0, 0, 320, 240));
        journal.clear();
    }
    Gen* Make(uint32 flagsOn, cJNRect area) {
        auto* gen = new Gen;
        gen->SetWinGenFlag(flagsOn, true);
        gen->SetArea(area);
        EXPECT_TRUE(owner->ChildAdd(gen));
        return gen;
    }
    void Drain() {
        for (int i = 0; i < 4; ++i)
            manager->ProcessPostedMessages();
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    cJNAutoRefCount<cKWBuffer> buttons;
    ProbeWin* owner = nullptr;
};

TEST_F(FramedWindowDrag, DraggedByTheTitleBarPastEveryEdgeAndBackKeepsItsSize) {
    Gen* gen = Make(Gen::kWinGenFlagSizeable, cJNRect(100, 80, 240, 180));
    const int32 w = gen->GetW(), h = gen->GetH();
    // A point on the caption, left of the buttons.
    int32 px = 100 + 20, py = 80 + 8;
    Route(Mouse(kMouseMove, px, py));
    Route(Mouse(kMouseDownL, px, py, kFlagLeftButton));
    ASSERT_EQ(manager->KWGetCapture(), gen);
    const int32 targets[][2] = {{-2000, py}, {5000, py}, {px, -3000}, {px, 9000}, {-4000, -4000}, {px, py}};
    for (const auto& t : targets) {
        Route(Mouse(kMouseMove, t[0], t[1], kFlagLeftButton));
        EXPECT_EQ(gen->GetW(), w) << t[0] << "," << t[1];
        EXPECT_EQ(gen->GetH(), h) << t[0] << "," << t[1];
    }
    Route(Mouse(kMouseUpL, px, py));
    EXPECT_EQ(*gen->GetArea(), cJNRect(100, 80, 100 + w, 80 + h)) << "back where it started";
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// A window inside a panel smaller than the screen, dragged by its title bar or its top edge with
// the pointer far outside the panel and let go there: the point of the bar it was taken by stays
// inside the panel, where the player can take it again.
TEST_F(FramedWindowDrag, AWindowInsideAPanelIsDraggedNoFurtherThanThePanelShowsIt) {
    ProbeWin* panel = AddProbe("panel", cJNRect(60, 50, 260, 200), owner);
    const struct {
        const char* what;
        int32 x, y; // the press in the window
    } grips[] = {{"the title bar", 20, 8}, {"the top edge", 60, 0}};
    for (const auto& grip : grips) {
        SCOPED_TRACE(grip.what);
        auto* gen = new Gen;
        gen->SetWinGenFlag(Gen::kWinGenFlagSizeable, true);
        gen->SetArea(cJNRect(20, 20, 160, 120));
        ASSERT_TRUE(panel->ChildAdd(gen));
        const int32 px = 60 + 20 + grip.x, py = 50 + 20 + grip.y;
        Route(Mouse(kMouseMove, px, py));
        Route(Mouse(kMouseDownL, px, py, kFlagLeftButton));
        ASSERT_EQ(manager->KWGetCapture(), gen);
        for (const auto& to : {std::pair{-900, -900}, {5000, 5000}, {-900, 5000}, {5000, -900}}) {
            Route(Mouse(kMouseMove, to.first, to.second, kFlagLeftButton));
            const cJNRect a = *gen->GetArea();
            EXPECT_TRUE(a.left + grip.x >= 0 && a.left + grip.x < panel->GetW() && a.top + grip.y >= 0 &&
                        a.top + grip.y < panel->GetH())
                << "pointer at " << to.first << "," << to.second << ": the window at " << a.left << "," << a.top;
        }
        Route(Mouse(kMouseUpL, -900, -900));
        // Taken again where it was left, it comes back.
        const cJNRect left = *gen->GetAreaAbsolute();
        Route(Mouse(kMouseDownL, left.left + grip.x, left.top + grip.y, kFlagLeftButton));
        EXPECT_EQ(manager->KWGetCapture(), gen);
        Route(Mouse(kMouseUpL, left.left + grip.x, left.top + grip.y));
        panel->ChildDelete(gen);
    }
}

// A window a script made reaching to the end of the coordinate range, dragged by its title bar
// toward that end: it goes as far as the range does and keeps its size. Its edges, moved in 32
// bits, overflowed.
TEST_F(FramedWindowDrag, AWindowAtTheEndOfTheCoordinateRangeStopsThere) {
    Gen* gen = Make(Gen::kWinGenFlagSizeable, cJNRect(100, 80, INT32_MAX - 5, 180));
    const int32 w = gen->GetW();
    ASSERT_EQ(gen->GetR(), INT32_MAX - 5);
    Route(Mouse(kMouseMove, 120, 88));
    Route(Mouse(kMouseDownL, 120, 88, kFlagLeftButton));
    ASSERT_EQ(manager->KWGetCapture(), gen);
    Route(Mouse(kMouseMove, 170, 150, kFlagLeftButton));
    EXPECT_EQ(*gen->GetArea(), cJNRect(105, 142, INT32_MAX, 142 + gen->GetH())) << "moved right by what is left";
    EXPECT_EQ(gen->GetW(), w);
    Route(Mouse(kMouseMove, 120, 88, kFlagLeftButton));
    EXPECT_EQ(gen->GetL(), 100) << "the pointer's way back moves it back";
    Route(Mouse(kMouseUpL, 120, 88));
}

TEST_F(FramedWindowDrag, SizedToNothingOrInsideOutItKeepsItsMinimum) {
    Gen* gen = Make(Gen::kWinGenFlagSizeable, cJNRect(10, 10, 200, 120));
    const cJNRect areas[] = {cJNRect(50, 50, 50, 50), cJNRect(50, 50, 10, 10), cJNRect(0, 0, -100000, -100000)};
    for (const cJNRect& a : areas) {
        gen->SetArea(a);
        EXPECT_EQ(gen->GetW(), 128 + 8) << a.left << "," << a.right;
        EXPECT_GE(gen->GetH(), 8) << a.left << "," << a.right;
        cJNRect user;
        gen->GetUserArea(user);
        EXPECT_LE(user.top, user.bottom);
        EXPECT_LE(user.left, user.right);
    }
    // The bottom-right corner dragged up and left far past the top-left corner.
    gen->SetArea(cJNRect(100, 100, 300, 200));
    const int32 x = 100 + gen->GetW() - 1, y = 100 + gen->GetH() - 1;
    Route(Mouse(kMouseDownL, x, y, kFlagLeftButton));
    Route(Mouse(kMouseMove, -500, -500, kFlagLeftButton));
    EXPECT_EQ(gen->GetW(), 128 + 8);
    EXPECT_EQ(gen->GetArea()->left, 100) << "sizing from the right never moves the left edge";
    Route(Mouse(kMouseUpL, -500, -500));
}

TEST_F(FramedWindowDrag, ClosedByKeyInTheMiddleOfADrag) {
    Gen* gen = Make(Gen::kWinGenFlagSizeable, cJNRect(100, 80, 240, 180));
    manager->KWSetFocus(gen);
    Route(Mouse(kMouseDownL, 110, 88, kFlagLeftButton));
    Route(Mouse(kMouseMove, 120, 98, kFlagLeftButton));
    ASSERT_EQ(manager->KWGetCapture(), gen);
    Press(0x1b);
    Drain();
    EXPECT_EQ(owner->GetChildCount(), 0u);
    EXPECT_EQ(manager->KWGetCapture(), nullptr) << "the capture goes with the window";
    // The rest of the drag reaches nobody.
    Route(Mouse(kMouseMove, 150, 120, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 150, 120));
    Click(150, 120);
}

TEST_F(FramedWindowDrag, TheCloseButtonHeldWhileTheWindowGoesOrLosesItsTitleBar) {
    for (int round = 0; round < 2; ++round) {
        Gen* gen = Make(0, cJNRect(100, 80, 240, 180));
        manager->KWSetFocus(gen);
        cKWWinGenTitleBar* bar = gen->TitleBar();
        ASSERT_NE(bar, nullptr);
        const cJNRect close = *bar->GetChildWindowFromID(cKWWinGenTitleBar::kCloseID)->GetAreaAbsolute();
        Route(Mouse(kMouseMove, close.left + 2, close.top + 2));
        Route(Mouse(kMouseDownL, close.left + 2, close.top + 2, kFlagLeftButton));
        if (round == 0) {
            Press(0x1b); // the window closes by key while its close button is held
            Drain();
            EXPECT_EQ(owner->GetChildCount(), 0u);
        } else {
            gen->SetWinGenFlag(Gen::kWinGenFlagNoTitleBar, true); // the bar goes while its button is held
            EXPECT_EQ(gen->TitleBar(), nullptr);
        }
        if (round == 0)
            EXPECT_EQ(manager->KWGetCapture(), nullptr) << "the capture goes with the window";
        Route(Mouse(kMouseMove, close.left + 3, close.top + 3, kFlagLeftButton));
        Route(Mouse(kMouseUpL, close.left + 3, close.top + 3));
        Drain();
        if (round == 1) {
            EXPECT_EQ(owner->GetChildCount(), 1u) << "a button that is gone closes nothing";
            owner->ChildDelete(gen);
        }
    }
}

TEST_F(FramedWindowDrag, TheCloseButtonClickedTwiceClosesOnce) {
    Gen* gen = Make(0, cJNRect(100, 80, 240, 180));
    const cJNRect close = *gen->TitleBar()->GetChildWindowFromID(cKWWinGenTitleBar::kCloseID)->GetAreaAbsolute();
    Click(close.left + 2, close.top + 2);
    Click(close.left + 2, close.top + 2);
    Drain();
    EXPECT_EQ(owner->GetChildCount(), 0u);
    Click(close.left + 2, close.top + 2);
    Drain();
}

// A drag by the title bar, or by the border, cut off when the game loses the focus: the button comes
// up elsewhere, and the window stays where it was left when the pointer next passes over it with no
// button held.
TEST_F(FramedWindowDrag, ADragCutOffByALostCaptureEndsThere) {
    struct Case {
        const char* what;
        int32 x, y; // the press, in window coordinates
        bool hide;  // the window hidden and shown again, rather than the focus lost
    };
    const Case cases[] = {{"the title bar", 20, 8, false},
                          {"the right border", 139, 60, false},
                          {"the bottom-left corner", 0, 99, false},
                          {"the title bar, hidden", 20, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gen* gen = Make(Gen::kWinGenFlagSizeable, cJNRect(100, 80, 240, 180));
        const cJNRect before = *gen->GetArea();
        Route(Mouse(kMouseMove, 100 + c.x, 80 + c.y));
        Route(Mouse(kMouseDownL, 100 + c.x, 80 + c.y, kFlagLeftButton));
        ASSERT_EQ(manager->KWGetCapture(), gen);
        Route(Mouse(kMouseMove, 110 + c.x, 84 + c.y, kFlagLeftButton));
        ASSERT_NE(*gen->GetArea(), before) << "the drag has begun";
        if (c.hide) {
            gen->HideWindow(); // its owner puts it away in the middle of the drag
            gen->ShowWindow();
        } else {
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        }
        const cJNRect left = *gen->GetArea();
        // With no button held the pointer passes over the window and its border.
        for (const auto& p : {std::pair{left.left + 30, left.top + 8}, {left.left + 60, left.top + 40},
                              {left.right - 1, left.top + 40}, {left.left + 5, left.bottom - 1}})
            Route(Mouse(kMouseMove, p.first, p.second));
        EXPECT_EQ(*gen->GetArea(), left) << "no button is held";
        // A fresh drag works as before.
        Route(Mouse(kMouseDownL, left.left + 20, left.top + 8, kFlagLeftButton));
        Route(Mouse(kMouseMove, left.left + 25, left.top + 8, kFlagLeftButton));
        Route(Mouse(kMouseUpL, left.left + 25, left.top + 8));
        EXPECT_EQ(gen->GetArea()->left, left.left + 5);
        owner->ChildDelete(gen);
    }
}

// The bar's three buttons clicked as a player clicks them: go-back and min/max leave the window
// where it is, a disabled close button closes nothing, and the close button hidden and shown again
// still closes.
TEST_F(FramedWindowDrag, TheBarsButtonsClickedInTurn) {
    Gen* gen = Make(Gen::kWinGenFlagGoBackVisible | Gen::kWinGenFlagMinMaxVisible | Gen::kWinGenFlagCloseDisabled,
                    cJNRect(60, 60, 260, 180));
    gen->SetNotificationTarget(owner);
    cKWWinGenTitleBar* bar = gen->TitleBar();
    ASSERT_NE(bar, nullptr);
    auto centre = [&](uint32 id) {
        const cJNRect* a = bar->GetChildWindowFromID(id)->GetAreaAbsolute();
        return std::pair{(a->left + a->right) / 2, (a->top + a->bottom) / 2};
    };
    for (uint32 id : {cKWWinGenTitleBar::kGoBackID, cKWWinGenTitleBar::kMinMaxID, cKWWinGenTitleBar::kCloseID}) {
        const auto [x, y] = centre(id);
        Click(x, y);
        Click(x, y);
        Drain();
        EXPECT_EQ(owner->GetChildCount(), 1u) << std::hex << id;
        EXPECT_EQ(*gen->GetArea(), cJNRect(60, 60, 260, 180)) << std::hex << id;
    }
    gen->SetWinGenFlag(Gen::kWinGenFlagCloseDisabled, false);
    gen->SetWinGenFlag(Gen::kWinGenFlagCloseVisible, false);
    gen->SetWinGenFlag(Gen::kWinGenFlagCloseVisible, true);
    const auto [x, y] = centre(cKWWinGenTitleBar::kCloseID);
    Click(x, y);
    Drain();
    EXPECT_EQ(owner->GetChildCount(), 0u);
}

} // namespace
