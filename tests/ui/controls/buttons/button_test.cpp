// The button: the frame its strip shows in every state (tables for four and eight frames), the
// commands and sounds of clicks, keys and releases outside, the strip arithmetic of SetStyle,
// caption layout, flashing on the timer queue, Init's defaults and the tool-tip requests.
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "framework/messages/kw_message.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "ui/base/host/win_sounds.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/command_log.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/tool_tip_info.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Btn = cKWWinBtn;

cJNAutoRefCount<cIKWBuffer> Strip(int32 w, int32 h) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    b->Init(uint32(w), uint32(h), MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    return cJNAutoRefCount<cIKWBuffer>(b.get());
}

class Button : public ControlsWorld {
protected:
    Button() {
        font = new uitest::FixedFont(8, 16, 12);
        log = Add(new CommandLog, cJNRect(0, 0, 320, 240));
    }
    // A button of `style` on a strip of `frames` frames of 20 x 10, at (10, 10).
    Btn* Make(uint32 style, int32 frames) {
        auto* b = new Btn;
        strip = Strip(20 * frames, 10);
        const cJNRect whole(0, 0, 20 * frames, 10);
        b->SetStyle(style, strip, &whole);
        b->SetArea(cJNRect(10, 10, 30, 20));
        EXPECT_TRUE(log->ChildAdd(b));
        b->SetSoundID(Btn::kSoundPress, 11);
        b->SetSoundID(Btn::kSoundRelease, 12);
        b->SetSoundID(Btn::kSoundActivate, 13);
        return b;
    }
    std::vector<std::string> Delivered() {
        manager->ProcessPostedMessages();
        std::vector<std::string> seen = log->seen;
        log->seen.clear();
        return seen;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    cJNAutoRefCount<cIKWBuffer> strip;
    CommandLog* log = nullptr;
    FakeMonotonicClock timers;
};

struct StateCase {
    uint32 style;
    bool enabled, lit, pressed, on, hovered;
    int32 frame;
};

TEST_F(Button, TheStripFrameOfEveryState) {
    const StateCase cases[] = {
        // Four frames (push 2, toggle 3): 0 disabled, 1 normal, 2 pressed (toggle: or on), 3 lit/hovered.
        {2, true, false, false, false, false, 1},
        {2, true, false, true, false, false, 2},
        {2, true, false, false, true, false, 1}, // a push button never shows its on state
        {3, true, false, false, true, false, 2},
        {2, true, false, false, false, true, 3},
        {2, true, true, false, false, false, 3},
        {2, true, true, true, false, false, 3}, // the flash wins over the press
        {2, false, false, true, false, true, 0},
        {3, false, false, false, true, false, 0},
        // Eight frames (check box 4): on/off pairs for normal, lit or hovered, pressed; 6 and 7 disabled.
        {4, true, false, false, true, false, 0},
        {4, true, false, false, false, false, 1},
        {4, true, false, false, true, true, 2},
        {4, true, false, false, false, true, 3},
        {4, true, true, false, false, false, 3},
        {4, true, false, true, true, false, 4},
        {4, true, false, true, false, true, 5}, // pressed wins over hovered
        {4, true, true, true, true, false, 2},  // the flash wins over the press
        {4, false, false, false, true, false, 6},
        {4, false, true, true, false, true, 7},
    };
    for (const StateCase& c : cases) {
        Btn* b = Make(c.style, c.style == 4 ? 8 : 4);
        b->SetBtnFlag(Btn::kFlagOn, c.on);
        b->SetBtnFlag(Btn::kFlagPressed, c.pressed);
        b->SetBtnFlag(Btn::kFlagHovered, c.hovered);
        b->SetFlag(cIKWWin::kWinFlagEnabled, c.enabled);
        if (c.lit)
            b->Flash(1, 1000);
        EXPECT_EQ(b->CurrentFrame(), c.frame)
            << "style " << c.style << " enabled " << c.enabled << " lit " << c.lit << " pressed " << c.pressed
            << " on " << c.on << " hovered " << c.hovered;
        log->ChildDelete(b);
    }
}

TEST_F(Button, ClicksReportInOrderAndAReleaseOutsideActivatesNothing) {
    Btn* b = Make(2, 4);
    Delivered();
    Route(Mouse(kMouseDownL, 15, 15, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 15, 15));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"3 287259f9 0 1", "3 287259f8 0 1", "3 287259f8 0 0",
                                                     "3 287259f7 0 1", "3 287259f6 0 1", "3 287259f9 0 0"}))
        << "hovered and pressed at the press; pressed 0, on changed and activated at the release; the "
           "capture's "
           "end clears the hover";
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 12, 13}));
    EXPECT_EQ(b->CurrentFrame(), 1) << "a push button that is on looks idle";

    Sounds().clear();
    Route(Mouse(kMouseDownL, 15, 15, kFlagLeftButton));
    EXPECT_EQ(b->CurrentFrame(), 2);
    Route(Mouse(kMouseMove, 200, 200, kFlagLeftButton));
    EXPECT_EQ(b->CurrentFrame(), 2) << "the pressed frame stays while the pointer is dragged away";
    Route(Mouse(kMouseUpL, 200, 200));
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 12}));
    EXPECT_TRUE(log->Values(Btn::kActivated).empty() && Delivered().size() == 2) << "pressed 1 and 0 only";
    EXPECT_TRUE(b->IsOn());
}

TEST_F(Button, ACheckBoxClickedTwiceTurnsOnThenOff) {
    Make(4, 8);
    Delivered();
    Click(15, 15);
    Click(15, 15);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kOnChanged), (std::vector<uint32>{1, 0}));
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{1, 0}));
}

TEST_F(Button, TriggerOnDownAndTheRightButton) {
    Btn* b = Make(2, 4);
    b->SetBtnFlag(Btn::kFlagTriggerOnDown, true);
    Delivered();
    Route(Mouse(kMouseDownL, 15, 15, kFlagLeftButton));
    EXPECT_EQ(log->Values(Btn::kActivated).size(), 0u);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{1})) << "activated at the press";
    Route(Mouse(kMouseUpL, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated).size(), 1u) << "and not again at the release";

    b->SetBtnFlag(Btn::kFlagTriggerOnDown, false);
    log->seen.clear();
    Route(Mouse(kMouseDownR, 15, 15, kFlagRightButton));
    Route(Mouse(kMouseUpR, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kRightClicked), (std::vector<uint32>{0}));
    EXPECT_TRUE(log->Values(Btn::kActivated).empty());
    b->SetBtnFlag(Btn::kFlagRightActivates, true);
    Route(Mouse(kMouseDownR, 15, 15, kFlagRightButton));
    Route(Mouse(kMouseUpR, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{0}))
        << "with 0x800 the right button activates";
}

TEST_F(Button, TheRightButtonTriggeringOnDown) {
    Btn* b = Make(2, 4);
    b->SetBtnFlag(Btn::kFlagTriggerOnDown, true);
    Delivered();
    Sounds().clear();
    Route(Mouse(kMouseDownR, 15, 15, kFlagRightButton));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kRightClicked), (std::vector<uint32>{0})) << "reported at the press";
    Route(Mouse(kMouseUpR, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kRightClicked).size(), 1u) << "and not again at the release";
    EXPECT_TRUE(log->Values(Btn::kActivated).empty());
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 12}));

    b->SetBtnFlag(Btn::kFlagRightActivates, true);
    Sounds().clear();
    Route(Mouse(kMouseDownR, 15, 15, kFlagRightButton));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{1})) << "with 0x800 the press activates";
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 13}));
    Route(Mouse(kMouseUpR, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated).size(), 1u);
    // A left press of a right-activating button does not trigger on down.
    Route(Mouse(kMouseDownL, 15, 15, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 15, 15));
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated).size(), 1u);
}

// Both buttons down at once: the press belongs to the button that made it. The other button's
// press is ignored, and so is its release; the press ends with its own button's release.
TEST_F(Button, ASecondButtonPressedAndReleasedDuringAPressLeavesThePressAlone) {
    struct Case {
        uint32 firstDown, secondDown, secondUp, firstUp;
        uint32 firstHeld, bothHeld;
        size_t activated, rightClicked;
    };
    const Case cases[] = {
        {kMouseDownL, kMouseDownR, kMouseUpR, kMouseUpL, kFlagLeftButton, kFlagLeftButton | kFlagRightButton, 1, 0},
        {kMouseDownR, kMouseDownL, kMouseUpL, kMouseUpR, kFlagRightButton, kFlagLeftButton | kFlagRightButton, 0, 1},
    };
    Btn* b = Make(2, 4);
    for (const Case& c : cases) {
        Delivered();
        log->seen.clear();
        Route(Mouse(c.firstDown, 15, 15, c.firstHeld));
        Route(Mouse(c.secondDown, 15, 15, c.bothHeld));
        Route(Mouse(c.secondUp, 15, 15, c.firstHeld));
        manager->ProcessPostedMessages();
        EXPECT_TRUE(log->Values(Btn::kActivated).empty() && log->Values(Btn::kRightClicked).empty())
            << "the other button's release reports nothing (first " << c.firstDown << ")";
        EXPECT_TRUE(b->GetBtnFlag(Btn::kFlagPressed)) << "the press goes on";
        EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(b)) << "with the mouse held by the button";
        Route(Mouse(c.firstUp, 15, 15));
        manager->ProcessPostedMessages();
        EXPECT_EQ(log->Values(Btn::kActivated).size(), c.activated) << "first " << c.firstDown;
        EXPECT_EQ(log->Values(Btn::kRightClicked).size(), c.rightClicked) << "first " << c.firstDown;
        EXPECT_FALSE(b->GetBtnFlag(Btn::kFlagPressed));
        EXPECT_EQ(manager->KWGetCapture(), nullptr);
    }
}

TEST_F(Button, MinimumAndMaximumSizeOfEachStyle) {
    constexpr int32 U = 0x7fffffff;
    cJNAutoRefCount<cIKWBuffer> image = Strip(80, 10);
    const cJNRect four(0, 0, 80, 10), eight(0, 0, 160, 10);
    struct Case {
        const char* what;
        uint32 style;
        const cJNRect* strip;
        const char* caption;
        cJNRect limits;
    };
    // "OK" is 16 x 16 in the fixed font; the gutters add 6 across and 8 down; frames are 20 x 10.
    const Case cases[] = {
        {"label", 1, nullptr, "OK", cJNRect(22, 24, U, U)},
        {"label without caption", 1, nullptr, "", cJNRect(6, 8, U, U)},
        {"push with caption", 2, &four, "OK", cJNRect(22, 24, U, U)},
        {"push without caption", 2, &four, "", cJNRect(20, 10, U, U)},
        {"check box without caption", 4, &eight, "", cJNRect(20, 10, 20, 10)},
        {"a rejected style keeps the image it had", 7, &four, "OK", cJNRect(20, 16, 20, 16)},
        {"a rejected style keeps the image it had, no caption", 7, &four, "", cJNRect(20, 10, 20, 10)},
    };
    for (const Case& c : cases) {
        auto* b = new Btn;
        b->SetFont(font);
        b->SetGutters(1, 3, 5, 5);
        b->SetArea(cJNRect(0, 0, 40, 30));
        if (c.style == 7)
            b->SetStyle(2, image, c.strip);
        b->SetStyle(c.style, c.style == 1 ? nullptr : image.get(), c.strip);
        b->SetCaption(cJNString(c.caption));
        cJNRect limits;
        EXPECT_TRUE(b->GetMinMaxInfo(limits));
        EXPECT_EQ(limits, c.limits) << c.what;
        b->Release();
    }
    // Not initialised (style 0) and without image: the caption's size, or the window's.
    auto* b = new Btn;
    b->SetFont(font);
    b->SetArea(cJNRect(0, 0, 40, 30));
    cJNRect limits;
    b->GetMinMaxInfo(limits);
    EXPECT_EQ(limits, cJNRect(40, 30, 40, 30));
    b->SetCaption(cJNString("OK"));
    b->GetMinMaxInfo(limits);
    EXPECT_EQ(limits, cJNRect(16, 16, 16, 16));
    b->Release();
}

TEST_F(Button, SpaceActsAsAClickReturnActivatesAtOnceAndOtherKeysGoToTheTarget) {
    Btn* b = Make(3, 4);
    manager->KWSetFocus(b);
    Delivered();
    Sounds().clear();
    cKWMessage down = Key(kKeyDown, 0x20);
    manager->ProcessKeyboardMessage(down);
    down = Key(kKeyDown, 0x20);
    manager->ProcessKeyboardMessage(down);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kPressedChanged), (std::vector<uint32>{1})) << "a held space repeats nothing";
    cKWMessage up = Key(kKeyUp, 0x20);
    manager->ProcessKeyboardMessage(up);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{1}));
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 12, 13}));

    log->seen.clear();
    Sounds().clear();
    Press(0x0d);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(Btn::kActivated), (std::vector<uint32>{1}))
        << "the on state is reported, not changed";
    EXPECT_TRUE(log->Values(Btn::kOnChanged).empty());
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(b->IsOn());

    log->seen.clear();
    Press('A');
    EXPECT_EQ(log->seen, (std::vector<std::string>{"5 41 0 0", "6 41 0 0"}));
}

TEST_F(Button, StylesAndTheirStrips) {
    auto* b = new Btn;
    cJNAutoRefCount<cIKWBuffer> image = Strip(100, 10);
    const cJNRect whole(0, 0, 100, 10);
    struct Case {
        uint32 style;
        bool result;
        int32 frameWidth;
    };
    // The rectangle is the whole strip: a frame is its width over the style's frame count.
    const Case cases[] = {{2, true, 25}, {3, true, 25}, {4, true, 12}, {0, false, 12}, {7, false, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(b->SetStyle(c.style, image, &whole), c.result) << c.style;
        EXPECT_EQ(b->GetImageW(), c.frameWidth) << c.style;
    }
    EXPECT_EQ(b->GetStyle(), 7u) << "a style outside 1 to 4 is still stored";
    EXPECT_TRUE(b->SetStyle(2, nullptr, nullptr) == false && b->CurrentFrame() == -1)
        << "neither image nor rectangle: no strip, a flat face";
    b->SetStyle(4, image, &whole);
    EXPECT_FALSE(b->GetBtnFlag(Btn::kFlagShiftCaption)) << "a check box never shifts its caption";
    EXPECT_TRUE(b->SetButtonStyle(2));
    EXPECT_EQ(b->GetImageW(), 24) << "the eight frames of 12 regrouped as four of 24";
    b->Release();
}

TEST_F(Button, CaptionLayout) {
    auto* b = new Btn;
    b->SetFont(font);
    b->SetStyle(1, nullptr, nullptr);
    b->SetBtnFlag(Btn::kFlagAutoSize, false);
    b->SetArea(cJNRect(0, 0, 60, 30));
    b->SetCaption(cJNString("OK"));
    EXPECT_TRUE(b->GetBtnFlag(Btn::kFlagCaption));
    struct Case {
        uint32 captionStyle;
        int32 x;
    };
    for (const Case& c : {Case{0, 22}, Case{1, 0}, Case{2, 44}}) {
        b->SetCaptionStyle(c.captionStyle);
        EXPECT_EQ(b->TextRect(), cJNRect(c.x, 7, c.x + 16, 23)) << c.captionStyle;
    }
    // A check box: the frame at the left (right for caption style 1) centred, the caption beside it.
    cJNAutoRefCount<cIKWBuffer> image = Strip(96, 12);
    const cJNRect whole(0, 0, 96, 12);
    b->SetStyle(4, image, &whole);
    b->SetGutters(2, 2);
    b->SetCaptionStyle(2);
    EXPECT_EQ(b->ImagePosition(), cJNPoint(0, 9));
    EXPECT_EQ(b->TextRect(), cJNRect(14, 2, 30, 18));
    b->SetCaptionStyle(1);
    EXPECT_EQ(b->ImagePosition(), cJNPoint(48, 9));
    EXPECT_EQ(b->TextRect(), cJNRect(2, 2, 18, 18));
    cJNRect limits;
    b->GetMinMaxInfo(limits);
    EXPECT_EQ(limits, cJNRect(16 + 4 + 12, 20, 0x7fffffff, 20));
    // Wrapped: several lines take their width from the font's width of lines, one line from its area.
    b->SetStyle(2, nullptr, &whole);
    b->SetGutters(0, 0);
    b->SetBtnFlag(Btn::kFlagWrapCaption, true);
    b->SetCaption(cJNString("one two three"));
    EXPECT_EQ(b->TextRect().Height(), 32);
    EXPECT_EQ(b->TextRect().Width(), 7 * 8);
    b->SetCaption(cJNString("ok"));
    EXPECT_EQ(b->TextRect().Width(), 16);
    b->SetCaption(cJNString(""));
    EXPECT_FALSE(b->GetBtnFlag(Btn::kFlagCaption));
    EXPECT_EQ(b->TextRect().Width() + b->TextRect().Height(), 0);
    b->Release();
}

TEST_F(Button, FlashingShowsThePhaseOfTheCountBeforeEachTick) {
    Btn* b = Make(2, 4);
    auto tick = [&] {
        timers.AdvanceMs(100);
        platform::FireDueMainThreadTimers();
        manager->ProcessPostedMessages();
        return b->CurrentFrame();
    };
    b->Flash(4, 100);
    std::vector<int32> frames{b->CurrentFrame()};
    for (int i = 0; i < 6; ++i)
        frames.push_back(tick());
    EXPECT_EQ(frames, (std::vector<int32>{1, 1, 3, 1, 3, 1, 1}))
        << "normal, normal, lit, normal, lit, normal";
    EXPECT_EQ(b->GetFlashCount(), 0u);
    b->Flash(0xffffffffu, 100);
    frames = {b->CurrentFrame()};
    for (int i = 0; i < 4; ++i)
        frames.push_back(tick());
    EXPECT_EQ(frames, (std::vector<int32>{3, 3, 1, 3, 1})) << "until the next Flash";
    b->Flash(0, 100);
    EXPECT_EQ(tick(), 1);
}

// The system sounds of the control manager, by kind.
class SystemSounds : public cIKWWinSystemSounds {
public:
    void SetSystemSndVol(int32) override {}
    int32 GetSystemSndVol() override { return 0; }
    uint32 SystemSndID(uint32 kind) override { return kind < 3 ? ids[kind] : 0; }
    void SetSystemSndID(uint32 kind, uint32 id) override {
        if (kind < 3)
            ids[kind] = id;
    }
    uint32 ids[3] = {};
};

TEST_F(Button, InitMakesAPushButtonFromTheManagersStripAndSounds) {
    SystemSounds sounds;
    nKWWinHost::SetSystemSounds(&sounds);
    const AtScopeEnd undoSystemSounds([] { nKWWinHost::SetSystemSounds(nullptr); });
    cJNAutoRefCount<cIKWBuffer> image = Strip(64, 16);
    controls->SetSystemBMP(0xe8963ef1, image);
    controls->SetSystemSndID(1, 77);
    auto* b = new Btn;
    b->SetSoundID(Btn::kSoundPress, 5);
    b->SetArea(cJNRect(0, 0, 50, 50));
    ASSERT_TRUE(log->ChildAdd(b));
    EXPECT_EQ(b->GetStyle(), 2u);
    EXPECT_EQ(b->GetW(), 16) << "auto-size fits the window to one frame";
    EXPECT_EQ(b->GetH(), 16);
    EXPECT_EQ(b->GetSoundID(Btn::kSoundPress), 5u) << "a sound set before Init is kept";
    EXPECT_EQ(b->GetSoundID(Btn::kSoundRelease), 77u);
    controls->SetSystemBMP(0xe8963ef1, nullptr);
    auto* flat = new Btn;
    ASSERT_TRUE(log->ChildAdd(flat));
    EXPECT_TRUE(flat->GetStyle() == 2 && flat->CurrentFrame() == -1) << "without a strip the face is flat";
}

// The tool-tip manager's side of the conversation: it starts tips with increasing ids and notes
// every stop.
class TipManager : public cIKWMessageTarget, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cKWMessage& m) override {
        if (m.type == nKWToolTips::kStartTip) {
            auto* info = reinterpret_cast<tKWTipInfo*>(m.data1);
            info->tipID = ++last;
            started.push_back(*info);
        } else {
            stopped.push_back({m.type, uint32(m.data1)});
        }
        return true;
    }
    uint32 last = 0;
    std::vector<tKWTipInfo> started;
    std::vector<std::pair<uint32, uint32>> stopped;
};

TEST_F(Button, TipsStartOnEnterAndOnlyTheButtonsOwnTipIsStopped) {
    cJNAutoRefCount<TipManager> tips(new TipManager);
    for (uint32 type : {nKWToolTips::kStartTip, nKWToolTips::kStopTip, nKWToolTips::kHideAnyTip})
        messages->AddNotification(tips.get(), type);
    Btn* b = Make(2, 4);
    Btn* silent = Make(2, 4);
    silent->KWWinMoveTo(100, 100);
    b->SetTipText(cJNString("Bulldoze"));
    b->SetTipColor(1, 0x10, 0x20, 0x30);
    Route(Mouse(kMouseMove, 15, 15));
    ASSERT_EQ(tips->started.size(), 1u);
    const tKWTipInfo& info = tips->started[0];
    EXPECT_EQ(info.flags, 0x3u) << "the default flags show the tip at once and keep it";
    EXPECT_EQ(std::string(info.text->Data(), info.text->Strlen()), "Bulldoze");
    EXPECT_EQ(cJNRect(info.left, info.top, info.right, info.bottom), cJNRect(10, 10, 30, 20));
    EXPECT_EQ(info.backgroundColor, 0x102030u);
    EXPECT_EQ(b->GetTipID(), 1u);
    Route(Mouse(kMouseMove, 105, 105));
    Route(Mouse(kMouseMove, 200, 200));
    EXPECT_EQ(tips->stopped, (std::vector<std::pair<uint32, uint32>>{{nKWToolTips::kStopTip, 1}}))
        << "leaving the tipless button stops nothing";
    b->SetTipText(cJNString(""));
    EXPECT_FALSE(b->GetBtnFlag(Btn::kFlagTips));
    Route(Mouse(kMouseMove, 15, 15));
    EXPECT_EQ(tips->started.size(), 1u);
    for (uint32 type : {nKWToolTips::kStartTip, nKWToolTips::kStopTip, nKWToolTips::kHideAnyTip})
        messages->RemoveNotification(tips.get(), type);
}

} // namespace

namespace {

// A flashing button closed with its panel while a tick is on its way: the tick finds nobody, and
// the timer ticks no more.
TEST_F(Button, AFlashingButtonClosedWithATickOnItsWay) {
    auto* panel = Add(new CommandLog, cJNRect(0, 0, 100, 100), log);
    auto* b = new Btn;
    b->SetArea(cJNRect(10, 10, 30, 20));
    ASSERT_TRUE(panel->ChildAdd(b));
    b->Flash(0xffffffffu, 100);
    timers.AdvanceMs(100);
    platform::FireDueMainThreadTimers(); // the tick is posted
    log->ChildDelete(panel);
    for (int i = 0; i < 5; ++i) {
        manager->ProcessPostedMessages();
        timers.AdvanceMs(100);
        platform::FireDueMainThreadTimers();
    }
    manager->ProcessPostedMessages();
    EXPECT_FALSE(manager->IsWindowValid(b));
    uint64 due = 0;
    EXPECT_FALSE(platform::NextMainThreadTimerDue(due)) << "no timer is left";
}

} // namespace

namespace {

// A space press cut off before its release (the game losing the focus, another window taking the
// mouse, the focus moved on with Tab while the space is down): the release never reaches the
// button, and the next space press on it clicks it as ever.
TEST_F(Button, ASpacePressCutOffBeforeItsRelease) {
    enum Cut { kDeactivated, kCaptureTaken, kFocusMoved };
    for (Cut cut : {kDeactivated, kCaptureTaken, kFocusMoved}) {
        SCOPED_TRACE(cut);
        Btn* b = Make(3, 4);
        Btn* next = Make(3, 4);
        next->KWWinMoveTo(40, 10);
        manager->KWSetFocus(b);
        cKWMessage down = Key(kKeyDown, 0x20);
        manager->ProcessKeyboardMessage(down);
        if (cut == kDeactivated)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        else if (cut == kCaptureTaken)
            manager->KWSetCapture(log);
        else
            manager->KWSetFocus(next);
        cKWMessage up = Key(kKeyUp, 0x20);
        if (cut != kDeactivated)
            manager->ProcessKeyboardMessage(up); // to whichever window has the keys now
        if (cut == kCaptureTaken)
            manager->KWSetCapture(nullptr);
        Delivered();
        EXPECT_FALSE(b->GetBtnFlag(Btn::kFlagPressed)) << "the press ended with the cut";

        manager->KWSetFocus(b);
        Press(0x20);
        manager->ProcessPostedMessages();
        EXPECT_EQ(log->Values(Btn::kActivated).size(), 1u) << "the next space press clicks the button";
        log->ChildDelete(b);
        log->ChildDelete(next);
        Delivered();
    }
}

// A font colour given as packed RGB is stored in the window's native form and read back packed; an
// unset slot answers false and leaves the colour given as it was.
TEST_F(Button, FontColoursAsPackedRgbGoThroughTheNativeForm) {
    cIKWWinBtnControl* face = Make(2, 4);
    EXPECT_TRUE(face->SetFontColor(1, cJNColor(0x123456)));
    uint32 native = 0;
    ASSERT_TRUE(face->GetFontColor(1, native));
    Btn* b = static_cast<Btn*>(face);
    EXPECT_EQ(native, b->ConvertPackedRGBToNative(0x123456));
    cJNColor packed;
    ASSERT_TRUE(face->GetFontColor(1, packed));
    EXPECT_EQ(packed.value, b->ConvertNativeToPackedRGB(native));
    EXPECT_EQ(packed.value & 0xFFFFFF, 0x123456u);

    cJNColor untouched(0xABCDEF);
    EXPECT_FALSE(face->GetFontColor(2, untouched)) << "never set";
    EXPECT_EQ(untouched.value, 0xABCDEFu);
    EXPECT_FALSE(face->SetFontColor(6, cJNColor(0x123456))) << "no sixth slot";
}

} // namespace
