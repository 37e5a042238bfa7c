// Painting on the memory screen: what repaints when, windows clipped to themselves, private buffers
// presented where their windows stand, delayed plots and the siblings deferred behind them, the
// paint message to filters, and fades on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/win/kw_fade_tmp_win.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

// Fills the window's own rectangle, and more when asked, in its fill colour.
void FillSelf(ProbeWin& self, int32 spill = 0) {
    cIKWDrawContext* context = self.GetDrawContext();
    if (context == nullptr)
        return;
    context->SetColor(0xff000000u | self.GetFillColorRGB());
    cJNRect r = *self.GetAreaToDrawTo();
    context->Fill(cJNRect(r.left - spill, r.top - spill, r.right + spill, r.bottom + spill));
}

class WinPaint : public ToolkitWorld {
protected:
    ProbeWin* Filled(const std::string& name, cJNRect area, uint32 rgb, cIKWWin* parent = nullptr) {
        ProbeWin* w = Add(name, area, parent);
        w->SetFillColorRGB(rgb);
        w->onPaint = [](ProbeWin& self) { FillSelf(self); };
        return w;
    }
    std::vector<std::string> Painted() const {
        std::vector<std::string> names;
        for (const std::string& line : journal) {
            if (line.size() > 6 && line.compare(line.size() - 6, 6, " paint") == 0)
                names.push_back(line.substr(0, line.size() - 6));
        }
        return names;
    }
    uint8 ShadeAlpha(cIKWBuffer* buffer) {
        void* out = nullptr;
        if (buffer == nullptr || !buffer->QueryInterface(kIKWBufferShaderIID, &out))
            return 0;
        auto* shader = static_cast<cIKWBufferShader*>(out);
        uint8 r = 0, g = 0, b = 0, a = 0;
        // Opaque white is stored as "no shade colour".
        if (!shader->GetShadeColor(r, g, b, a))
            a = 255;
        shader->Release();
        return a;
    }
};

TEST_F(WinPaint, FillsLandOnTheScreenClippedToEachWindow) {
    ProbeWin* panel = Filled("panel", {10, 10, 40, 30}, 0x0000ff);
    ProbeWin* child = Filled("child", {5, 5, 15, 12}, 0xff0000, panel);
    child->onPaint = [](ProbeWin& self) { FillSelf(self, 100); }; // tries to paint everywhere
    manager->Plot();
    EXPECT_EQ(screen.Pixel(0, 0), 0xff000000u);
    EXPECT_EQ(screen.Pixel(10, 10), 0xff0000ffu);
    EXPECT_EQ(screen.Pixel(15, 15), 0xffff0000u);
    EXPECT_EQ(screen.Pixel(24, 21), 0xffff0000u);
    EXPECT_EQ(screen.Pixel(25, 21), 0xff0000ffu) << "the child stops at its own edge";
    EXPECT_EQ(screen.Pixel(39, 29), 0xff0000ffu);
    EXPECT_EQ(screen.Pixel(40, 30), 0xff000000u);
}

TEST_F(WinPaint, BufferedWindowsRepaintOnlyWhenInvalidAndArePresentedWhereTheyStand) {
    Filled("plain", {0, 0, 10, 10}, 0x00ff00);
    ProbeWin* buffered = Filled("buffered", {20, 20, 30, 28}, 0xffff00);
    ProbeWin* inside = Filled("inside", {2, 2, 4, 4}, 0xff00ff, buffered);
    buffered->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ASSERT_NE(buffered->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(inside->GetBufferToDrawTo(), buffered->GetPrivateBuffer()) << "the child draws into it";

    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"plain", "buffered", "inside"})) << "back-most first";
    EXPECT_EQ(screen.Pixel(21, 21), 0xffffff00u);
    EXPECT_EQ(screen.Pixel(22, 22), 0xffff00ffu) << "the child, through the parent's buffer";
    EXPECT_EQ(screen.Pixel(5, 5), 0xff00ff00u);

    ClearJournal();
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"plain"})) << "the valid buffer is presented unchanged";
    EXPECT_EQ(screen.Pixel(22, 22), 0xffff00ffu);

    ClearJournal();
    inside->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"plain", "buffered", "inside"}));

    // A resize makes the buffer again at the new size; the same size keeps it.
    cIKWBuffer* before = buffered->GetPrivateBuffer();
    buffered->KWWinMoveTo(30, 20);
    EXPECT_EQ(buffered->GetPrivateBuffer(), before);
    buffered->SetSize(12, 8);
    EXPECT_EQ(buffered->GetPrivateBuffer()->Width(), 12u);
}

// Choosing the buffers of a branch works out each window's area once, whatever the depth: each
// window of a branch working out its whole branch's areas again cost the cube of the depth, and a
// chain of 200 buffered windows (one script window made inside another) took minutes to close.
TEST_F(WinPaint, ABranchsBuffersAreChosenWithEachAreaWorkedOutOnce) {
    struct Counting : ProbeWin {
        using ProbeWin::ProbeWin;
        bool SetAreaToDrawTo() override {
            ++areas;
            return cKWWin::SetAreaToDrawTo();
        }
        int areas = 0;
    };
    constexpr int kDepth = 30;
    std::vector<Counting*> chain;
    cIKWWin* parent = Main();
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(Add<Counting>("link", {1, 1, 40 - i, 40 - i}, parent));
        chain.back()->SetFlag(cIKWWin::kWinFlagPBuff, true);
        parent = chain.back();
    }
    for (Counting* w : chain)
        w->areas = 0;
    chain.front()->SetBufferToDrawToRecursive();
    for (Counting* w : chain)
        EXPECT_EQ(w->areas, 1);
    Counting* deepest = chain.back();
    ASSERT_NE(deepest->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(deepest->GetBufferToDrawTo(), deepest->GetPrivateBuffer());
    const cJNRect* own = deepest->GetAreaToDrawTo();
    EXPECT_TRUE(own->left == 0 && own->top == 0 && own->right == 10 && own->bottom == 10);

    chain.front()->HideWindow();
    chain.front()->ShowWindow();
    EXPECT_EQ(deepest->GetBufferToDrawTo(), deepest->GetPrivateBuffer());
    manager->DestroyWindow(chain.front());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link dies"), kDepth);
}

// Hiding and closing a chain of buffered windows (a script that makes each window inside the last)
// works out each window's area a few times, whatever the depth: each window of the branch going
// through the branch below it again as its buffer went, and again as it was hidden on its way out,
// made closing 200 such windows take many seconds. The buffers come and go as before.
TEST_F(WinPaint, HidingAndClosingAChainOfBufferedWindowsWorksOutEachAreaAFewTimes) {
    static int areas = 0;
    struct Counting : ProbeWin {
        using ProbeWin::ProbeWin;
        bool SetAreaToDrawTo() override {
            ++areas;
            return cKWWin::SetAreaToDrawTo();
        }
    };
    constexpr int kDepth = 40;
    std::vector<Counting*> chain;
    cIKWWin* parent = Main();
    for (int i = 0; i < kDepth; ++i) {
        chain.push_back(Add<Counting>("link", {1, 1, 60 - i, 60 - i}, parent));
        chain.back()->SetFlag(cIKWWin::kWinFlagPBuff, true);
        parent = chain.back();
    }
    cIKWBuffer* screenBuffer = Main()->GetBufferToDrawTo();
    const auto each = [&](const std::function<bool(Counting*)>& test) {
        return std::all_of(chain.begin(), chain.end(), test);
    };
    ASSERT_TRUE(each([](Counting* w) { return w->GetPrivateBuffer() != nullptr; }));

    areas = 0;
    chain.front()->HideWindow();
    EXPECT_LE(areas, 2 * kDepth) << "hiding the first";
    EXPECT_TRUE(each([&](Counting* w) {
        return w->GetPrivateBuffer() == nullptr && w->GetBufferToDrawTo() == screenBuffer;
    })) << "the hidden chain holds no buffer and draws to none that went";
    areas = 0;
    chain.front()->ShowWindow();
    EXPECT_TRUE(each([](Counting* w) {
        const cJNRect* at = w->GetAreaToDrawTo();
        return w->GetPrivateBuffer() != nullptr && w->GetBufferToDrawTo() == w->GetPrivateBuffer() &&
               at->left == 0 && at->top == 0 && at->right == w->GetW() && at->bottom == w->GetH();
    })) << "shown again, each window draws into a buffer of its own";

    // A buffered window brought under a hidden one keeps its buffer until it is hidden itself.
    chain.front()->HideWindow();
    Counting* brought = Add<Counting>("brought", {100, 100, 120, 120});
    brought->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ASSERT_NE(brought->GetPrivateBuffer(), nullptr);
    ASSERT_TRUE(chain.back()->ChildAdd(brought));
    brought->HideWindow();
    EXPECT_EQ(brought->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(brought->GetBufferToDrawTo(), screenBuffer);

    chain.front()->ShowWindow();
    areas = 0;
    manager->DestroyWindow(chain.front());
    EXPECT_LE(areas, 3 * kDepth) << "closing the first, and the rest with it";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link dies"), kDepth);
}

// What closing a chain of buffered windows looks at grows no faster than the square of the depth
// (each window may look up its chain of parents, or down its branch): a chain twice as deep costs at
// most about four times the looks at whether a window shows. Each parent of each window asking
// for itself whether it showed cost the cube.
TEST_F(WinPaint, ClosingADeeperChainOfBufferedWindowsLooksAtTheTreeNoMoreThanTheSquareOfItsDepth) {
    static int looks = 0;
    struct Counting : ProbeWin {
        using ProbeWin::ProbeWin;
        bool IsVisible() override {
            ++looks;
            return ProbeWin::IsVisible();
        }
    };
    const auto close = [&](int depth) {
        std::vector<Counting*> chain;
        cIKWWin* parent = Main();
        for (int i = 0; i < depth; ++i) {
            chain.push_back(Add<Counting>("link", {1, 1, 30, 30}, parent));
            chain.back()->SetFlag(cIKWWin::kWinFlagPBuff, true);
            parent = chain.back();
        }
        looks = 0;
        manager->DestroyWindow(chain.front());
        return looks;
    };
    const int shallow = close(30), deep = close(60);
    EXPECT_LE(deep, 5 * shallow) << "depth 30: " << shallow << " looks, depth 60: " << deep;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "link dies"), 90);
}

TEST_F(WinPaint, ASiblingInFrontOfADelayedWindowWaitsAndIsDrawnAfterIt) {
    // Front to back: front (overlaps the delayed one), apart, delayed.
    ProbeWin* delayed = Filled("delayed", {0, 0, 20, 20}, 0x0000ff);
    Filled("apart", {40, 0, 50, 10}, 0x00ff00);
    ProbeWin* front = Filled("front", {10, 10, 30, 30}, 0xff0000);
    delayed->SetFlag(cIKWWin::kWinFlagDelayedPlot, true);
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"apart", "delayed", "front"}));
    EXPECT_EQ(screen.Pixel(15, 15), 0xffff0000u) << "front stays in front";
    EXPECT_EQ(screen.Pixel(5, 5), 0xff0000ffu);
    EXPECT_FALSE(front->GetFlag(cIKWWin::kWinFlagPlotQueued) && front->GetPrivateBuffer() != nullptr);

}

// A delayed window with a buffer of its own, inside a buffered panel, is presented straight onto the
// screen where it stands, after the panel.
TEST_F(WinPaint, ADelayedBufferedWindowIsPresentedOnTheScreenWhereItStands) {
    ProbeWin* panel = Filled("panel", {10, 10, 40, 40}, 0x0000ff);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ProbeWin* delayed = Filled("delayed", {5, 5, 15, 15}, 0x00ff00, panel);
    delayed->SetFlag(cIKWWin::kWinFlagPBuff, true);
    delayed->SetFlag(cIKWWin::kWinFlagDelayedPlot, true);
    ASSERT_NE(delayed->GetPrivateBuffer(), nullptr);
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"panel", "delayed"}));
    EXPECT_EQ(screen.Pixel(15, 15), 0xff00ff00u);
    EXPECT_EQ(screen.Pixel(24, 24), 0xff00ff00u);
    EXPECT_EQ(screen.Pixel(25, 25), 0xff0000ffu);
    EXPECT_EQ(screen.Pixel(14, 14), 0xff0000ffu);
    EXPECT_EQ(screen.Pixel(5, 5), 0xff000000u) << "not at its place in the panel's buffer";
    EXPECT_FALSE(delayed->GetFlag(cIKWWin::kWinFlagPlotQueued)) << "cleared as it presented itself";

    ClearJournal();
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(screen.Pixel(20, 20), 0xff00ff00u) << "presented again over the valid panel";
    EXPECT_EQ(screen.Pixel(30, 30), 0xff0000ffu);
}

TEST_F(WinPaint, InvalidationClimbsNoFurtherThanADelayedWindow) {
    ProbeWin* panel = Filled("panel", {0, 0, 40, 40}, 0x0000ff);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    ProbeWin* delayed = Filled("delayed", {0, 0, 10, 10}, 0x00ff00, panel);
    delayed->SetFlag(cIKWWin::kWinFlagDelayedPlot, true);
    ProbeWin* inner = Filled("inner", {1, 1, 3, 3}, 0xff0000, delayed);
    manager->Plot();
    ClearJournal();
    inner->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"delayed", "inner"}))
        << "the panel stays valid; its delayed child is plotted on its own";
}

TEST_F(WinPaint, AFilterThatTakesThePaintMessageKeepsTheWindowAndItsChildrenUnpainted) {
    struct PaintTaker : cIKWWinMessageFilter, cJNRefCount {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool DoMessage(cIKWWin* w, cKWMessage& m) override {
            if (m.type == nKWWinMsg::kPaint)
                w->RemoveMessageFilter(this); // waits for the next composite
            return m.type == nKWWinMsg::kPaint;
        }
    };
    ProbeWin* panel = Filled("panel", {0, 0, 20, 20}, 0x0000ff);
    Filled("child", {1, 1, 5, 5}, 0xff0000, panel);
    cJNAutoRefCount<PaintTaker> filter(new PaintTaker);
    panel->AddMessageFilter(filter);
    manager->Plot();
    EXPECT_TRUE(Painted().empty());
    manager->Plot();
    EXPECT_EQ(Painted(), (std::vector<std::string>{"panel", "child"})) << "removed at the first composite";
}

TEST_F(WinPaint, AFadedWindowFadesInOnTheClockAndLeavesAFadeWindowWhenHidden) {
    ProbeWin* dialog = Filled("dialog", {10, 10, 30, 30}, 0xffffff);
    dialog->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
    dialog->HideWindow();
    dialog->SetFlag(cIKWWin::kWinFlagFade, true);
    dialog->SetFadeEffectPeriod(400, 200);

    dialog->ShowWindow();
    ASSERT_NE(dialog->GetPrivateBuffer(), nullptr);
    manager->Plot();
    EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 0);
    EXPECT_EQ(screen.Pixel(20, 20), 0xff000000u) << "fully transparent at the start";
    clock.Advance(200);
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 127);
    const uint32 half = screen.Pixel(20, 20);
    EXPECT_GT(half & 0xff, 0x70u);
    EXPECT_LT(half & 0xff, 0x90u);
    clock.Advance(300);
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 255);
    EXPECT_GE(screen.Pixel(20, 20) & 0xff, 0xf8u) << "opaque, within the blender's rounding";

    // Hidden: a fade window takes the picture and fades it out over 200 ms, then goes.
    dialog->HideWindow();
    EXPECT_EQ(dialog->GetPrivateBuffer(), nullptr);
    ASSERT_EQ(Main()->GetChildCount(), 2u);
    auto* fade = dynamic_cast<cKWFadeTmpWin*>(static_cast<cKWWin*>(Main()->GetChildWindowFromPoint(20, 20)));
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->GetFlag(cIKWWin::kWinFlagIgnoreMouse));
    clock.Advance(100);
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(ShadeAlpha(fade->GetPrivateBuffer()), 127);
    clock.Advance(150);
    manager->Plot(); // the fade ends here
    manager->Plot(); // and the window goes at the next plot
    EXPECT_EQ(Main()->GetChildCount(), 1u);

    // Hiding a fade window never makes another; hiding one whose parent is hidden makes none.
    ProbeWin* holder = Add("holder", {0, 0, 40, 40});
    ProbeWin* inner = Filled("inner", {0, 0, 10, 10}, 0xffffff, holder);
    inner->SetFlag(cIKWWin::kWinFlagPBuff, true);
    inner->SetFlag(cIKWWin::kWinFlagFade, true);
    manager->Plot();
    holder->HideWindow();
    EXPECT_EQ(holder->GetChildCount(), 1u);
}

// A fade switched off half way ends opaque at once and stays so: the clock no longer moves it.
TEST_F(WinPaint, AFadeSwitchedOffHalfWayEndsOpaque) {
    ProbeWin* dialog = Filled("dialog", {10, 10, 30, 30}, 0xffffff);
    dialog->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
    dialog->HideWindow();
    dialog->SetFlag(cIKWWin::kWinFlagFade, true);
    dialog->SetFadeEffectPeriod(400, 200);
    dialog->ShowWindow();
    clock.Advance(200);
    manager->Plot();
    ASSERT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 127);

    dialog->SetFlag(cIKWWin::kWinFlagFade, false);
    EXPECT_FALSE(dialog->GetFlag(cIKWWin::kWinFlagFade));
    EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 255);
    clock.Advance(100);
    screen.Clear(0xff000000);
    manager->Plot();
    EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 255);
    EXPECT_GE(screen.Pixel(20, 20) & 0xff, 0xf8u) << "opaque, within the blender's rounding";

    // Hidden without the fade, it leaves no fade window behind.
    dialog->HideWindow();
    EXPECT_EQ(Main()->GetChildCount(), 1u);
}

// A fade-in of no time (or less) shows the window at once, opaque, whether it is shown or the fade
// is switched on while it is shown.
TEST_F(WinPaint, AFadeInOfNoTimeShowsTheWindowAtOnce) {
    for (int32 period : {0, -300}) {
        ProbeWin* dialog = Filled("dialog", {10, 10, 30, 30}, 0xffffff);
        dialog->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
        dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
        dialog->SetFadeEffectPeriod(period, 200);
        dialog->SetFlag(cIKWWin::kWinFlagFade, true);
        ASSERT_NE(dialog->GetPrivateBuffer(), nullptr);
        screen.Clear(0xff000000);
        manager->Plot();
        EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 255) << period;
        dialog->HideWindow();
        clock.Advance(300);
        manager->Plot();
        manager->Plot(); // the fade window goes
        ASSERT_EQ(Main()->GetChildCount(), 1u);
        dialog->ShowWindow();
        ASSERT_NE(dialog->GetPrivateBuffer(), nullptr);
        screen.Clear(0xff000000);
        manager->Plot();
        EXPECT_EQ(ShadeAlpha(dialog->GetPrivateBuffer()), 255) << period;
        EXPECT_GE(screen.Pixel(20, 20) & 0xff, 0xf8u) << period;
        Main()->ChildDelete(dialog);
    }
}

TEST_F(WinPaint, ShownWindowsThatChangeAskTheScreenForAFrameAndAnUnchangedTreeAsksNothing) {
    ProbeWin* panel = Filled("panel", {0, 0, 30, 30}, 0x0000ff);
    ProbeWin* child = Filled("child", {2, 2, 8, 8}, 0xff0000, panel);
    ProbeWin* hidden = Filled("hidden", {0, 0, 4, 4}, 0x00ff00, panel);
    hidden->HideWindow();
    manager->Plot();
    const auto asksFor = [&](const std::function<void()>& change) {
        const int before = screen.framesAsked;
        change();
        return screen.framesAsked > before;
    };
    EXPECT_FALSE(asksFor([&] { manager->Plot(); })) << "painting an unchanged tree asks for no frame";

    const struct {
        const char* what;
        std::function<void()> change;
        bool asks;
    } cases[] = {
        {"invalidated", [&] { child->InvalidateSelf(); }, true},
        {"moved", [&] { child->KWWinMoveTo(3, 3); }, true},
        {"moved to where it is", [&] { child->KWWinMoveTo(3, 3); }, false},
        {"brought to the front", [&] { panel->ChildToFront(child); }, true},
        {"disabled", [&] { child->SetFlag(cIKWWin::kWinFlagEnabled, false); }, true},
        {"made moveable", [&] { child->SetFlag(cIKWWin::kWinFlagMoveable, true); }, false},
        {"shade colour", [&] { child->SetShadeColor(cJNColor(0x80ffffff)); }, true},
        {"hidden window invalidated", [&] { hidden->InvalidateSelf(); }, false},
        {"hidden window moved", [&] { hidden->KWWinMoveTo(1, 1); }, false},
        {"shown", [&] { hidden->ShowWindow(); }, true},
        {"hidden", [&] { child->HideWindow(); }, true},
        {"child of a hidden window invalidated", [&] {
             panel->HideWindow();
             const int before = screen.framesAsked;
             hidden->InvalidateSelf();
             EXPECT_EQ(screen.framesAsked, before);
             panel->ShowWindow();
         }, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asksFor(c.change), c.asks) << c.what;
}

TEST_F(WinPaint, InputAsksForOneFrameUntilTheNextPaint) {
    Filled("panel", {0, 0, 30, 30}, 0x0000ff);
    manager->Plot();
    const int before = screen.framesAsked;
    for (int i = 0; i < 3; ++i) {
        cKWMessage move{nKWWinMsg::kMouseMove, nKWWinMsg::Word(5 + i), 5, 0};
        manager->ProcessMouseMessage(move);
    }
    cKWMessage key{nKWWinMsg::kKeyDown, 'A', 0, 0};
    manager->ProcessKeyboardMessage(key);
    EXPECT_EQ(screen.framesAsked, before + 1) << "a burst of input asks once";
    manager->Plot();
    cKWMessage move{nKWWinMsg::kMouseMove, 9, 9, 0};
    manager->ProcessMouseMessage(move);
    EXPECT_EQ(screen.framesAsked, before + 2) << "and again after the frame was painted";
}

TEST_F(WinPaint, ARunningFadeAsksForEveryFrameUntilItEnds) {
    ProbeWin* dialog = Filled("dialog", {10, 10, 30, 30}, 0xffffff);
    dialog->SetFlag(cIKWWin::kWinFlagPBuff, true);
    dialog->HideWindow();
    dialog->SetFlag(cIKWWin::kWinFlagFade, true);
    dialog->SetFadeEffectPeriod(400, 200);
    dialog->ShowWindow();
    for (int step = 0; step < 3; ++step) {
        const int before = screen.framesAsked;
        manager->Plot();
        EXPECT_GT(screen.framesAsked, before) << "step " << step;
        clock.Advance(100);
    }
    clock.Advance(200);
    manager->Plot(); // the fade reaches opaque here
    const int before = screen.framesAsked;
    manager->Plot();
    EXPECT_EQ(screen.framesAsked, before) << "a faded-in window rests";
}

TEST_F(WinPaint, PointTestsSkipTransparentPixelsOfMouseTransparentWindows) {
    ProbeWin* picture = Filled("picture", {0, 0, 10, 10}, 0x00ff00);
    picture->onPaint = [](ProbeWin& self) {
        cIKWDrawContext* context = self.GetDrawContext();
        context->SetColor(0xffff00ffu); // the transparent colour below
        context->Fill(cJNRect(0, 0, 10, 10));
        context->SetColor(0xff00ff00u);
        context->Fill(cJNRect(0, 0, 5, 10));
    };
    picture->SetFlag(cIKWWin::kWinFlagPBuff, true);
    picture->GetPrivateBuffer()->SetTransparency(0xffff00ffu);
    picture->SetFlag(cIKWWin::kWinFlagMouseTrans, true);
    manager->Plot();
    EXPECT_TRUE(picture->IsPointInWindowScreenCoordinates(2, 2));
    EXPECT_FALSE(picture->IsPointInWindowScreenCoordinates(7, 2));
    EXPECT_EQ(Main()->GetChildWindowFromPoint(7, 2), Main());
}

} // namespace

TEST_F(WinPaint, AScreenThatKeepsItsPictureIsRedrawnOnlyAroundWhatChangedAndLooksAsIfRedrawnWhole) {
    // Front to back: a buffered window that changes, a label that paints straight onto the screen
    // (an opaque face through its context, then marks written into the screen's pixels past every
    // clip, as text is), two buffered windows apart.
    ProbeWin* apart = Filled("apart", {2, 2, 14, 14}, 0x00ff00);
    ProbeWin* kept = Filled("kept", {20, 2, 32, 14}, 0x0000ff);
    ProbeWin* label = Filled("label", {30, 20, 60, 40}, 0x303030);
    label->onPaint = [this](ProbeWin& self) {
        FillSelf(self);
        const cJNRect& at = *self.GetAreaAbsolute();
        for (int32 y = at.top; y < at.bottom; y += 2) {
            for (int32 x = at.left; x < at.right; x += 3)
                screen.pixels->SetPixel(x, y, screen.pixels->GetPixel(x, y) + 0x00202020u);
        }
    };
    ProbeWin* changing = Filled("changing", {50, 34, 62, 46}, 0xff0000);
    for (ProbeWin* w : {apart, kept, changing})
        w->SetFlag(cIKWWin::kWinFlagPBuff, true);
    manager->Plot();
    const auto snapshot = [&] {
        std::vector<uint32> pixels;
        for (int32 y = 0; y < kScreenHeight; ++y) {
            for (int32 x = 0; x < kScreenWidth; ++x)
                pixels.push_back(screen.Pixel(x, y));
        }
        return pixels;
    };

    // One window changes: the kept window is not presented again (the mark on it stays), and the
    // label it overlaps is drawn whole, once.
    changing->SetFillColorRGB(0xffff00);
    changing->InvalidateSelfAndParents();
    screen.pixels->SetPixel(25, 8, 0xffabcdefu);
    ClearJournal();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(25, 8), 0xffabcdefu) << "outside what changed nothing is drawn";
    EXPECT_EQ(screen.Pixel(55, 40), 0xffffff00u);
    EXPECT_EQ(Painted(), (std::vector<std::string>{"label", "changing"}));
    std::vector<uint32> partial = snapshot();

    // The same state drawn whole on a cleared screen.
    screen.Clear(0xff000000u);
    manager->InvalidateAllWindows();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(25, 8), 0xff0000ffu);
    partial[8 * kScreenWidth + 25] = 0xff0000ffu;
    EXPECT_EQ(snapshot(), partial) << "the partial plot left the picture a whole plot draws";

    // Anything but an invalidation (here input, which may change a control that does not say so)
    // redraws everything; so does a screen that does not keep its picture.
    const std::function<void()> wholeAfter[] = {
        [&] {
            cKWMessage move{nKWWinMsg::kMouseMove, 5, 5, 0};
            manager->ProcessMouseMessage(move);
            changing->InvalidateSelfAndParents();
        },
        [&] {
            screen.keepsPicture = false;
            changing->InvalidateSelfAndParents();
        },
        [&] { changing->KWWinOffset(-1, 0); },
    };
    for (size_t i = 0; i < std::size(wholeAfter); ++i) {
        manager->Plot();
        screen.pixels->SetPixel(25, 8, 0xffabcdefu);
        wholeAfter[i]();
        manager->Plot();
        EXPECT_EQ(screen.Pixel(25, 8), 0xff0000ffu) << "case " << i;
    }
}

// Closing a chain of buffered windows looks at each window's flags and buffer a few times, whatever
// the depth: each window invalidating its parents the whole way up, asking whether it showed, and
// looking up for its buffer and its placement, made the cost of each window grow with the chain.
// The deepest window, which has the focus and the pointer, hears what it heard before, in the same
// order; every window goes.
TEST_F(WinPaint, ClosingAChainOfBufferedWindowsLooksAtEachWindowAFewTimes) {
    static int64 lookedUp = 0;
    struct Counting : ProbeWin {
        using ProbeWin::ProbeWin;
        bool IsVisible() override {
            ++lookedUp;
            return cKWWin::IsVisible();
        }
        bool GetFlag(uint32 flag) override {
            ++lookedUp;
            return cKWWin::GetFlag(flag);
        }
        cIKWBuffer* GetPrivateBuffer() override {
            ++lookedUp;
            return cKWWin::GetPrivateBuffer();
        }
    };
    const auto close = [&](int depth) {
        std::vector<Counting*> chain;
        cIKWWin* parent = Main();
        for (int i = 0; i < depth; ++i) {
            chain.push_back(Add<Counting>("link" + std::to_string(i), {1, 1, 300 - i, 300 - i}, parent));
            chain.back()->SetFlag(cIKWWin::kWinFlagPBuff, true);
            parent = chain.back();
        }
        manager->KWSetFocus(chain.back());
        manager->SetCurrentMouseWin(chain.back());
        journal.clear();
        lookedUp = 0;
        manager->DestroyWindow(chain.front());
        return lookedUp;
    };
    const WinJournal expected = {"link3 blur to win", "link3 exit to none", "link3 dies", "link2 dies",
                                 "link1 dies", "link0 dies"};
    close(4);
    EXPECT_EQ(journal, expected);
    const int64 per = close(100) / 100;
    const int64 perDeeper = close(400) / 400;
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) { return line.ends_with(" dies"); }),
              400);
    EXPECT_LE(perDeeper, per + 2) << "looks at each window of 100: " << per << ", of 400: " << perDeeper;
}
