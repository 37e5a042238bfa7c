// Tool tips: the manager's ticks (shown at the first, hidden at the third, at once with its flag,
// kept without a time-out), stopping only the current tip or any, the id written into the request;
// the tip window's lines measured at the line feeds, each cut with the ellipsis to the 256 pixels of
// the tip less its gutters, the placement codes and the clamp 2 pixels inside the main window.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/tips/tool_tip.h"
#include "ui/controls/tips/tool_tip_manager.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWToolTips;

class ToolTips : public ControlsWorld {
protected:
    ToolTips() {
        font = new uitest::FixedFont(8, 16, 12);
        tips = new cKWWinToolTipMgr;
        tips->AddRef();
        EXPECT_TRUE(tips->Init(font, 3, 2));
        tip = dynamic_cast<cKWWinToolTip*>(Main()->GetChildWindowFromID(kTipWindowID));
    }
    ~ToolTips() override {
        tips->Shutdown();
        tips->Release();
    }
    // Starts a tip for a tool at (l, t, r, b); answers the request (its id written in).
    tKWTipInfo Start(const char* text, uint32 flags, cJNRect tool = cJNRect(100, 100, 140, 120)) {
        caption = cJNString(text);
        tKWTipInfo info;
        info.flags = flags;
        info.text = &caption;
        info.left = tool.left;
        info.top = tool.top;
        info.right = tool.right;
        info.bottom = tool.bottom;
        info.backgroundColor = 0xffffe0;
        messages->MessageSend(cKWMessage{kStartTip, nKWWinMsg::Word(&info), 0, 0});
        Deliver();
        return info;
    }
    // One period of the manager's timer: its tick is posted, then delivered.
    void Tick() {
        PostTick();
        messages->OnTick(0);
        Deliver();
    }
    void PostTick() {
        timers.AdvanceMs(kTickPeriod);
        platform::FireDueMainThreadTimers();
    }
    void Deliver() { manager->ProcessPostedMessages(); }
    bool Visible() { return tip != nullptr && tip->GetFlag(cIKWWin::kWinFlagVisible); }
    cJNRect Area() {
        cJNRect a;
        tip->GetArea(a);
        return a;
    }

    FakeMonotonicClock timers; // before the manager, whose timer reads it
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWWinToolTipMgr* tips = nullptr;
    cKWWinToolTip* tip = nullptr;
    cJNString caption;
};

TEST_F(ToolTips, ShownAtTheFirstTickHiddenAtTheThird) {
    ASSERT_NE(tip, nullptr);
    const tKWTipInfo info = Start("Bulldoze", 0);
    EXPECT_EQ(info.tipID, 1u);
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(tips->TimerRunning());
    Tick();
    EXPECT_TRUE(Visible());
    Tick();
    EXPECT_TRUE(Visible());
    Tick();
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(tips->TimerRunning());
    EXPECT_EQ(tips->CurrentTip(), kNoTip);

    EXPECT_EQ(Start("At once", kShowAtOnce).tipID, 2u);
    EXPECT_TRUE(Visible());
    Start("Stays", kNoTimeout);
    EXPECT_TRUE(Visible());
    EXPECT_FALSE(tips->TimerRunning()) << "no time-out";
}

// The pointer moves on to another tool while a tick of the first tip's timer waits in the queue:
// the second tip waits its own delay, and only the ticks of its own run count.
TEST_F(ToolTips, ATickQueuedBeforeATipStartsDoesNotCountForIt) {
    Start("Bulldoze", 0);
    PostTick(); // in the queue, not yet delivered
    const tKWTipInfo second = Start("Zone", 0, cJNRect(200, 100, 240, 120));
    messages->OnTick(0);
    Deliver();
    EXPECT_FALSE(Visible()) << "the earlier run's tick is not the second tip's delay";
    EXPECT_EQ(tips->CurrentTip(), second.tipID);
    Tick();
    EXPECT_TRUE(Visible()) << "shown at its own first tick";
    Tick();
    Tick();
    EXPECT_FALSE(Visible()) << "and hidden at its third";

    // A tick left over from a tip that was stopped starts nothing either.
    const tKWTipInfo third = Start("Query", 0);
    PostTick();
    messages->MessageSend(cKWMessage{kStopTip, third.tipID, 0, 0});
    Start("Roads", 0);
    messages->OnTick(0);
    Deliver();
    EXPECT_FALSE(Visible());
}

TEST_F(ToolTips, StoppingOnlyTheCurrentTipOrAny) {
    const tKWTipInfo info = Start("Zone", kShowAtOnce);
    messages->MessageSend(cKWMessage{kStopTip, info.tipID + 5, 0, 0});
    Deliver();
    EXPECT_TRUE(Visible()) << "another tip's id changes nothing";
    messages->MessageSend(cKWMessage{kHideAnyTip, 12345, 0, 0});
    Deliver();
    EXPECT_FALSE(Visible());
    const tKWTipInfo again = Start("Zone", kShowAtOnce);
    messages->MessageSend(cKWMessage{kStopTip, again.tipID, 0, 0});
    Deliver();
    EXPECT_FALSE(Visible());
}

TEST_F(ToolTips, LinesAreMeasuredAtTheLineFeeds) {
    Start("ab\ncd", kShowAtOnce);
    EXPECT_EQ(tip->TextRect(), cJNRect(0, 0, 16 + 6, 2 * 16 + 4));
    Start("ab\n\ncd", kShowAtOnce);
    EXPECT_EQ(tip->TextRect().Height(), 3 * 16 + 4) << "an empty line is a line";
    Start("x\ny\nz\nw\nv", kShowAtOnce);
    EXPECT_EQ(tip->TextRect().Height(), 64) << "no taller than the buffer";
}

TEST_F(ToolTips, LongTextsAreCutWithTheEllipsis) {
    Start(std::string(40, 'w').c_str(), kShowAtOnce);
    // Cut to the 250 pixels inside the gutters: 31 characters fit, 28 before the ellipsis, less one.
    EXPECT_EQ(std::string(tip->GetCaption()->Data()), std::string(27, 'w') + "...");
    EXPECT_LE(tip->GetW(), 256);
    struct Case {
        const char* text;
        uint32 width;
        bool cut;
        const char* result;
    };
    const Case cases[] = {
        {"abcdef", 100, false, "abcdef"}, // all of it fits
        {"abcdef", 4, false, "abcdef"},   // not one character
        {"abcdef", 40, true, "a..."},     // five fit; two before the ellipsis, less one
        {"ab  cdef", 56, true, "ab..."},  // trailing blanks go
        {"abcdef", 30, true, "..."},      // none before the ellipsis: the ellipsis alone
        {"abcdef", 20, true, ""},         // the ellipsis does not fit either
    };
    for (const Case& c : cases) {
        cJNString s(c.text);
        EXPECT_EQ(AddEllipsis(s, c.width, font), c.cut) << c.text << " " << c.width;
        EXPECT_STREQ(s.Data(), c.result) << c.text << " " << c.width;
    }
    cJNString s("abcdef");
    EXPECT_FALSE(AddEllipsis(s, 40, nullptr)) << "nothing to measure with";
    EXPECT_STREQ(s.Data(), "abcdef");

    // The control manager's ellipsis text, when it has one, takes the place of "...".
    cJNAutoRefCount<cJNString> mark(new cJNString("~"));
    controls->SetDefaultText(0x5377be31, mark);
    cJNString t("abcdef");
    EXPECT_TRUE(AddEllipsis(t, 40, font));
    EXPECT_STREQ(t.Data(), "abc~") << "four fit before the one-character ellipsis, less one";
}

// A line a few pixels narrower than the tip, drawn with the game's kind of font: it is cut to the
// room inside the gutters, so the paragraph draws it on one line to its end. Cut to the whole 256
// pixels, it stayed whole, the paragraph wrapped its last word into the line below the tip, and the
// player read a tip that stopped short without an ellipsis.
TEST_F(ToolTips, ALineAsWideAsTheTipIsDrawnToItsEnd) {
    tips->Shutdown();
    const cJNAutoRefCount<cIKWFont> sans = SansFont(12);
    ASSERT_TRUE(tips->Init(sans.get(), 3, 1));
    tip = dynamic_cast<cKWWinToolTip*>(Main()->GetChildWindowFromID(kTipWindowID));
    ASSERT_NE(tip, nullptr);
    const auto width = [&](const std::string& t) { return sans->GetStringWidth(t.data(), uint32(t.size())); };
    std::string text = "Residential zones";
    while (width(text + " a") <= 256)
        text += " a";
    while (width(text + "i") <= 256)
        text += "i";
    ASSERT_GT(width(text), 250) << "wider than the room inside the gutters";
    Start(text.c_str(), kShowAtOnce);
    const std::string shown = tip->GetCaption()->Data();
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const cJNRect r = tip->TextRect();
    EXPECT_LE(width(shown), r.Width() - 2 * 3) << "the line fits inside the gutters";
    // The ink reaches the end of the line as measured: its last characters were drawn.
    cKWBuffer* buffer = tip->Buffer();
    const uint32 paper = buffer->ConvertRGBValueToNative(255, 255, 224);
    int32 rightmost = 0;
    for (int32 y = r.top + 1; y < r.bottom - 1; ++y)
        for (int32 x = r.left + 1; x < r.right - 1; ++x)
            if (buffer->GetPixel(x, y) != paper)
                rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, r.left + 3 + width(shown) - 4) << shown;
}

// A font with line spacing: the tip is as tall as the lines the paragraph steps through, and its
// last line is drawn (a spacing of more than a character height put the second line wholly below
// a tip measured in character heights).
TEST_F(ToolTips, EveryLineOfATipInALineSpacedFontIsDrawn) {
    tips->Shutdown();
    const cJNAutoRefCount<cIKWFont> sans = SansFont(8);
    sans->SetSpacingAdjustment(0, int32(sans->CharHeight(nullptr, 0)) + 1);
    ASSERT_TRUE(tips->Init(sans.get(), 3, 2));
    tip = dynamic_cast<cKWWinToolTip*>(Main()->GetChildWindowFromID(kTipWindowID));
    ASSERT_NE(tip, nullptr);
    Start("Roads\nRail", kShowAtOnce);
    const int32 lineHeight = sans->GetLineHeight();
    const cJNRect r = tip->TextRect();
    ASSERT_LE(2 * lineHeight + 2 * 2, nKWToolTips::kBufferHeight) << "the tip fits its buffer";
    EXPECT_EQ(r.Height(), 2 * lineHeight + 2 * 2);
    // Ink in the band of the second line.
    cKWBuffer* buffer = tip->Buffer();
    const uint32 paper = buffer->ConvertRGBValueToNative(255, 255, 224);
    uint32 inked = 0;
    for (int32 y = r.top + 2 + lineHeight; y < r.bottom - 1; ++y)
        for (int32 x = r.left + 1; x < r.right - 1; ++x)
            inked += buffer->GetPixel(x, y) != paper;
    EXPECT_GT(inked, 10u) << "the last line is drawn";
}

TEST_F(ToolTips, PlacementAndTheClamp) {
    // "Tip" is 24 + 6 wide and 16 + 4 high.
    struct Case {
        uint32 flags;
        cJNRect tool;
        int32 x, y;
    };
    const Case cases[] = {
        {0, {100, 100, 140, 120}, 100 + (40 - 30) / 2, 122}, // centred below
        {0x10000, {100, 100, 140, 120}, 100, 100},
        {0x20000, {100, 100, 140, 120}, 100 - 30 - 2, 100},
        {0x200000, {100, 100, 140, 120}, 142, 100 + (20 - 20) / 2},
        {0x1000000, {100, 100, 140, 120}, 105, 100 - 20 - 2},
        {0x100000, {300, 100, 318, 120}, 320 - 30 - 2, 100},  // at the right edge
        {0x800000, {0, 0, 10, 10}, 2, 2},                     // above the top-left corner
        {0x4000000, {100, 230, 140, 240}, 100, 240 - 20 - 2}, // below the bottom
        {0x40000, {100, 100, 140, 130}, 100 - 30 - 2, 100 + (30 - 20) / 2},
        {0x80000, {100, 100, 140, 130}, 100 - 30 - 2, 130 - 20},
        {0x400000, {100, 100, 140, 130}, 142, 130 - 20},
        {0x2000000, {100, 100, 140, 130}, 140 - 30, 100 - 20 - 2},
        {0x8000000, {100, 100, 141, 130}, 100 + (41 - 30) / 2, 132},
        {0x10000000, {100, 100, 140, 130}, 140 - 30, 132},
        {0x30000, {100, 100, 140, 130}, 100, 100}, // the first bit in the table's order decides
        {0x10100000, {100, 100, 140, 130}, 142, 100},
    };
    for (const Case& c : cases) {
        Start("Tip", kShowAtOnce | c.flags, c.tool);
        EXPECT_EQ(Area(), cJNRect(c.x, c.y, c.x + 30, c.y + 20)) << std::hex << c.flags;
    }
}

// Updates and colour requests reach only the tip that is shown.
TEST_F(ToolTips, UpdatesAndColoursFollowTheShownTip) {
    tKWTipInfo info = Start("Road", kShowAtOnce);
    cKWBuffer* buffer = tip->Buffer();
    const uint32 cream = buffer->ConvertRGBValueToNative(0xff, 0xff, 0xe0);
    const uint32 green = buffer->ConvertRGBValueToNative(0, 0xff, 0);
    ASSERT_EQ(buffer->GetPixel(1, 1), cream) << "the gutter shows the background";

    caption = cJNString("Railway");
    messages->MessageSend(cKWMessage{kUpdateTip, nKWWinMsg::Word(&info), 0, 0});
    Deliver();
    EXPECT_STREQ(tip->GetCaption()->Data(), "Railway");
    EXPECT_EQ(tip->TextRect().Width(), 7 * 8 + 6) << "measured again";
    EXPECT_TRUE(Visible());

    messages->MessageSend(cKWMessage{kBackgroundColourOfTip, info.tipID + 1, 0x00ff00, 0});
    Deliver();
    EXPECT_EQ(buffer->GetPixel(1, 1), cream) << "another tip's colour changes nothing";
    messages->MessageSend(cKWMessage{kBackgroundColourOfTip, info.tipID, 0x00ff00, 0});
    Deliver();
    EXPECT_EQ(buffer->GetPixel(1, 1), green);

    messages->MessageSend(cKWMessage{kHideAnyTip, 0, 0, 0});
    Deliver();
    caption = cJNString("Gone");
    messages->MessageSend(cKWMessage{kUpdateTip, nKWWinMsg::Word(&info), 0, 0});
    Deliver();
    EXPECT_FALSE(Visible()) << "no update while nothing is shown";
    EXPECT_STREQ(tip->GetCaption()->Data(), "Railway");

    // A tip without a text has nothing to show.
    tKWTipInfo silent;
    silent.flags = kShowAtOnce;
    silent.text = nullptr;
    messages->MessageSend(cKWMessage{kStartTip, nKWWinMsg::Word(&silent), 0, 0});
    Deliver();
    EXPECT_STREQ(tip->GetCaption()->Data(), "");
    EXPECT_FALSE(Visible());
}

// A key accelerator table (data a plug-in may supply) holds numbers only: one that maps a key to the
// start or update of a tip, whose word the manager reads and writes as the tip's record, reaches
// nothing, and the key is left unhandled. A tip started by its control still shows.
TEST_F(ToolTips, AKeyAcceleratorTableCannotStartOrUpdateATip) {
    cJNString text("Forged");
    tKWTipInfo record; // stands for the address a table would name
    record.flags = kShowAtOnce;
    record.text = &text;
    cJNAutoRefCount<cJNWinKeyAccelerator> keys(new cJNWinKeyAccelerator);
    keys->Init();
    keys->RegisterAccelerator('T', cKWMessage{kStartTip, nKWWinMsg::Word(&record), 0, 0});
    keys->RegisterAccelerator('U', cKWMessage{kUpdateTip, nKWWinMsg::Word(&record), 0, 0});
    auto* window = new cKWWin;
    window->SetArea(cJNRect(0, 0, 50, 50));
    ASSERT_TRUE(Main()->ChildAdd(window));
    window->SetKeyboardAccelerator(keys);
    for (uint32 key : {uint32('T'), uint32('U')}) {
        cKWMessage press{nKWWinMsg::kKeyDown, key, 0, 1};
        EXPECT_FALSE(window->DoMessage(press)) << char(key);
        Deliver();
        EXPECT_EQ(record.tipID, 0u) << "the record was written through";
        EXPECT_FALSE(Visible());
    }
    Start("Railway", kShowAtOnce);
    EXPECT_TRUE(Visible());
    window->SetKeyboardAccelerator(nullptr);
    Main()->ChildDelete(window);
}

} // namespace

namespace {

// A tool as large as the coordinate range (a button a script sized so) or lying at its ends: every
// placement lands inside the main window, 2 pixels from its edges.
TEST_F(ToolTips, ToolsAtTheEndsOfTheCoordinateRange) {
    const cJNRect tools[] = {
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10},
    };
    for (const cJNRect& tool : tools)
        for (uint32 bit = 0x10000; bit <= 0x10000000; bit <<= 1) {
            Start("Tip", kShowAtOnce | bit, tool);
            const cJNRect a = Area();
            EXPECT_TRUE(a.left >= 2 && a.right <= 320 - 2 && a.top >= 2 && a.bottom <= 240 - 2)
                << std::hex << bit << std::dec << " " << tool.left << "," << tool.top << ": " << a.left << ","
                << a.top << "," << a.right << "," << a.bottom;
            EXPECT_EQ(a.Width(), 30);
        }

    // As a player meets it: the pointer over a button that covers the whole range.
    auto* button = new cKWWinBtn;
    button->SetTipText(cJNString("Tip"));
    button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
    Main()->ChildAdd(button);
    button->SetArea(cJNRect(-2000000000, -2000000000, 2000000000, 2000000000));
    Route(Mouse(nKWWinMsg::kMouseMove, 50, 50));
    Deliver();
    EXPECT_TRUE(Visible());
    EXPECT_EQ(Area().bottom, 240 - 2) << "below the tool, held inside the main window";
}

} // namespace

namespace {

// The pointer rests on a button and its tip (shown at once, kept until stopped) is up; then the
// button goes from under the pointer without the pointer moving: hidden, disabled, taken out of
// its parent, taken out with its panel, or hidden with it. The tip must not stay up pointing at nothing.
TEST_F(ToolTips, ATipGoesWhenItsButtonGoesFromUnderThePointer) {
    enum Way { kHidden, kDisabled, kRemoved, kPanelRemoved, kPanelHidden };
    for (Way way : {kHidden, kDisabled, kRemoved, kPanelRemoved, kPanelHidden}) {
        SCOPED_TRACE(int(way));
        cKWWin* panel = new cKWWin;
        panel->SetArea(cJNRect(0, 0, 200, 200));
        Main()->ChildAdd(panel);
        auto* button = new cKWWinBtn;
        button->SetTipText(cJNString("Bulldoze"));
        button->SetArea(cJNRect(40, 40, 80, 60));
        panel->ChildAdd(button);
        button->AddRef();
        Route(Mouse(nKWWinMsg::kMouseMove, 50, 50));
        Deliver();
        ASSERT_TRUE(Visible());
        switch (way) {
        case kHidden:
            button->HideWindow();
            break;
        case kDisabled:
            button->SetFlag(cIKWWin::kWinFlagEnabled, false);
            break;
        case kRemoved:
            panel->ChildRemove(button);
            break;
        case kPanelRemoved:
            panel->AddRef();
            Main()->ChildRemove(panel);
            Main()->ChildAdd(panel);
            panel->Release();
            break;
        case kPanelHidden:
            panel->HideWindow();
            break;
        }
        Deliver();
        EXPECT_FALSE(Visible());
        button->Release();
        Route(Mouse(nKWWinMsg::kMouseMove, 250, 220));
        Main()->ChildDelete(panel);
        Deliver();
        messages->MessageSend(cKWMessage{kHideAnyTip, 0, 0, 0});
        Deliver();
    }
}

} // namespace
