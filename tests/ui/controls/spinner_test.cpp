// The spinner: clamping and its messages, keys, the accelerating repeat of a held button on the
// toolkit clock (paused off the button, reset on the way back), the caption flags and colours, the
// caption in the language's number and money forms, and the smallest area of each type.
#include <gtest/gtest.h>

#include "command_log.h"
#include "controls_world.h"
#include "framework/core/jn_language_manager.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/spinner.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Spin = cKWWinSpinner;

class Spinner : public ControlsWorld {
protected:
    Spinner() {
        font = new uitest::FixedFont(8, 12, 9);
        controls->SetSystemFont(0x68963c4c, font);
        log = Add(new CommandLog, cJNRect(0, 0, 320, 240));
        spin = new Spin;
        spin->SetMinMax(0, 100);
        spin->SetSpinnerType(Spin::kTypeTextLeft);
        spin->SetArea(cJNRect(10, 10, 70, 30));
        EXPECT_TRUE(log->ChildAdd(spin));
        log->seen.clear();
    }
    std::vector<uint32> Reported() { return log->Values(0); }
    size_t Messages() {
        size_t n = 0;
        for (const std::string& s : log->seen)
            n += s.rfind("682876c9", 0) == 0 ? 1 : 0;
        return n;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    CommandLog* log = nullptr;
    Spin* spin = nullptr;
};

TEST_F(Spinner, ValuesAreClampedAndEveryChangeIsReported) {
    spin->SetMinMax(0, 10);
    spin->SetStepSize(5);
    spin->SetValue(9);
    log->seen.clear();
    EXPECT_TRUE(spin->KWOnKeyDown(38, 0));
    EXPECT_EQ(spin->GetValue(), 10);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"682876c9 0 a 0"}));
    spin->KWOnKeyDown(38, 0);
    EXPECT_EQ(Messages(), 1u) << "no message when the value stays";
    spin->KWOnKeyDown(36, 0);
    EXPECT_EQ(spin->GetValue(), 0) << "Home";
    spin->KWOnKeyDown(35, 0);
    EXPECT_EQ(spin->GetValue(), 10) << "End";
    spin->KWOnKeyDown(40, 0);
    EXPECT_EQ(spin->GetValue(), 5);
    log->seen.clear();
    spin->KWOnKeyDown('A', 0);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"5 41 0 0"})) << "other keys reach the target";

    spin->SetMinMax(20, 30);
    EXPECT_EQ(spin->GetValue(), 5) << "SetMinMax alone moves nothing";
    spin->SetMinMax(5, 1);
    spin->SetValue(3);
    EXPECT_EQ(spin->GetValue(), 1) << "an inverted range: the maximum wins";
    spin->SetMinMax(INT32_MIN, INT32_MAX);
    spin->SetValue(INT32_MAX - 1);
    spin->SetStepSize(5);
    spin->KWOnKeyDown(38, 0);
    EXPECT_EQ(spin->GetValue(), INT32_MAX) << "a step past the end of the integers stops there";
}

TEST_F(Spinner, AHeldButtonRepeatsFasterAndPausesOffTheButton) {
    spin->SetValue(0);
    // Type 1 at (10, 10), 60 x 20: the buttons are the right-most 10 pixels, increase above y 20.
    const int32 bx = 10 + 60 - spin->ButtonSize().x / 2;
    Route(Mouse(kMouseMove, bx, 12));
    ASSERT_EQ(spin->HoveredPart(), Spin::kPartIncrease);
    Route(Mouse(kMouseDownL, bx, 12, kFlagLeftButton));
    EXPECT_EQ(spin->GetValue(), 1) << "one step at the press";
    std::vector<uint32> intervals;
    uint32 last = clock.Get();
    for (int ms = 0; ms < 2700; ++ms) {
        clock.Advance(1);
        const int32 before = spin->GetValue();
        manager->Plot();
        if (spin->GetValue() != before) {
            intervals.push_back(clock.Get() - last);
            last = clock.Get();
        }
    }
    // A step each time the delay is exceeded: after 401, 351, ... 101 ms, then every 51 ms.
    std::vector<uint32> expected{401, 351, 301, 251, 201, 151, 101};
    expected.resize(expected.size() + 18, 51);
    EXPECT_EQ(intervals, expected);
    const int32 held = spin->GetValue();
    Route(Mouse(kMouseMove, 20, 20, kFlagLeftButton));
    clock.Advance(1000);
    manager->Plot();
    EXPECT_EQ(spin->GetValue(), held) << "off the button the repeat pauses";
    Route(Mouse(kMouseMove, bx, 12, kFlagLeftButton));
    EXPECT_EQ(spin->RepeatDelay(), Spin::kFirstDelay) << "and starts again from 400";
    Route(Mouse(kMouseUpL, bx, 12));
    EXPECT_EQ(spin->PressedPart(), Spin::kPartNone);
}

// A spinner its owner moves from under a pointer held still on a button: the pointer has left the
// button, so the repeat pauses, and starts again from 400 ms once the button is back under it.
TEST_F(Spinner, AButtonMovedFromUnderAStillPointerStopsRepeating) {
    spin->SetValue(0);
    const int32 bx = 10 + 60 - spin->ButtonSize().x / 2;
    Route(Mouse(kMouseMove, bx, 12));
    Route(Mouse(kMouseDownL, bx, 12, kFlagLeftButton));
    EXPECT_EQ(spin->GetValue(), 1);
    spin->SetArea(cJNRect(110, 10, 170, 30));
    for (int ms = 0; ms < 1000; ms += 10) {
        clock.Advance(10);
        manager->Plot();
    }
    EXPECT_EQ(spin->GetValue(), 1) << "the button went from under the pointer";
    spin->SetArea(cJNRect(10, 10, 70, 30));
    manager->Plot();
    EXPECT_EQ(spin->RepeatDelay(), Spin::kFirstDelay);
    for (int ms = 0; ms < 410; ms += 10) {
        clock.Advance(10);
        manager->Plot();
    }
    EXPECT_EQ(spin->GetValue(), 2) << "back under it, one step after 400 ms";
    Route(Mouse(kMouseUpL, bx, 12));
}

TEST_F(Spinner, TheButtonsHoldThePointerAndLosingTheCaptureEndsAHold) {
    spin->SetValue(0);
    const int32 bx = 10 + 60 - spin->ButtonSize().x / 2;
    Route(Mouse(kMouseMove, bx, 12));
    EXPECT_EQ(manager->KWGetCapture(), spin) << "the spinner holds the pointer over its buttons";
    Route(Mouse(kMouseMove, 15, 15));
    EXPECT_EQ(spin->HoveredPart(), Spin::kPartNone);
    EXPECT_EQ(manager->KWGetCapture(), nullptr) << "off the buttons, nothing pressed: the capture goes";

    Route(Mouse(kMouseMove, bx, 12));
    Route(Mouse(kMouseDownL, bx, 12, kFlagLeftButton));
    ASSERT_EQ(spin->PressedPart(), Spin::kPartIncrease);
    manager->KWSetCapture(log);
    EXPECT_EQ(spin->PressedPart(), Spin::kPartNone) << "another window took the capture";
    clock.Advance(1000);
    manager->Plot();
    EXPECT_EQ(spin->GetValue(), 1) << "no repeat after the capture went";
}

// The pointer held away over a button (another window took the capture for a while) is looked
// at afresh when it comes back: the spinner holds it again, so a press it starts ends at the
// release wherever the button comes up, and nothing repeats after it.
TEST_F(Spinner, AfterALostCaptureTheNextPressStillEndsAtTheRelease) {
    spin->SetValue(0);
    const int32 bx = 10 + 60 - spin->ButtonSize().x / 2;
    Route(Mouse(kMouseMove, bx, 12));
    ASSERT_EQ(manager->KWGetCapture(), spin);
    manager->KWSetCapture(log); // a window that holds the pointer for a moment
    manager->KWReleaseCapture(log);
    Route(Mouse(kMouseMove, bx, 13));
    EXPECT_EQ(manager->KWGetCapture(), spin) << "back over the button, the spinner holds the pointer";
    Route(Mouse(kMouseDownL, bx, 13, kFlagLeftButton));
    EXPECT_EQ(spin->GetValue(), 1);
    Route(Mouse(kMouseMove, 200, 200, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 200, 200));
    EXPECT_EQ(spin->PressedPart(), Spin::kPartNone);
    Route(Mouse(kMouseMove, bx, 12));
    clock.Advance(2000);
    manager->Plot();
    manager->Plot();
    EXPECT_EQ(spin->GetValue(), 1) << "no repeat after the release";

    // A press with no move before it (the spinner came up under a pointer standing still).
    Route(Mouse(kMouseMove, 200, 200));
    manager->KWReleaseCapture(spin);
    Route(Mouse(kMouseDownL, bx, 12, kFlagLeftButton));
    EXPECT_EQ(spin->GetValue(), 2);
    Route(Mouse(kMouseMove, 200, 200, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 200, 200));
    Route(Mouse(kMouseMove, bx, 12));
    clock.Advance(2000);
    manager->Plot();
    manager->Plot();
    EXPECT_EQ(spin->GetValue(), 2) << "no repeat after the release";
}

TEST_F(Spinner, CaptionFlagsAndColours) {
    spin->SetMinMax(0, 100000);
    spin->SetValue(1234);
    EXPECT_EQ(std::string(spin->GetCaption()->Data(), spin->GetCaption()->Strlen()), "1234");
    spin->SetSpinnerFlag(Spin::kFlagMoney, true);
    spin->SetSpinnerFlag(Spin::kFlagGrouped, true);
    EXPECT_FALSE(spin->GetSpinnerFlag(Spin::kFlagMoney)) << "grouping clears money";
    spin->SetSpinnerFlag(Spin::kFlagMoney, true);
    EXPECT_FALSE(spin->GetSpinnerFlag(Spin::kFlagGrouped)) << "and money clears grouping";
    EXPECT_FALSE(spin->SetSpinnerType(3));
    EXPECT_FALSE(spin->SetTextAlignment(3));

    spin->SetFontColor(1, 0xff00ff00u);
    uint32 c = 0;
    EXPECT_TRUE(spin->GetFontColor(1, c));
    spin->ClearFontColor(1);
    EXPECT_FALSE(spin->GetFontColor(1, c));
    Route(Mouse(kMouseMove, 10 + 60 - 2, 12));
    font->drawn.clear();
    manager->Plot();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.back().colour, 0x08000000u) << "an unset colour over a button is the font's own";
}

// With the language's utility at hand the caption takes its grouped or money form, and follows
// the value as it changes; without the caption flag it is left alone.
TEST_F(Spinner, CaptionsInTheLanguagesNumberAndMoneyForms) {
    cJNLanguageManager* languages = new cJNLanguageManager;
    fw->AddSystemService(languages);
    auto caption = [&] { return std::string(spin->GetCaption()->Data(), spin->GetCaption()->Strlen()); };
    spin->SetMinMax(-5000000, 5000000);
    const struct {
        uint32 flag;
        int32 value;
        const char* shown;
    } cases[] = {
        {Spin::kFlagGrouped, 1234567, "1,234,567"},
        {Spin::kFlagGrouped, -1234, "-1,234"},
        {Spin::kFlagMoney, 1234567, "$1,234,567"},
        {Spin::kFlagMoney, 999, "$999"},
    };
    for (const auto& c : cases) {
        spin->SetSpinnerFlag(c.flag, true);
        spin->SetValue(c.value);
        EXPECT_EQ(caption(), c.shown) << c.value;
        spin->SetValue(0);
    }
    spin->SetSpinnerFlag(Spin::kFlagNumber, false);
    spin->SetValue(42);
    EXPECT_EQ(caption(), "$0") << "a caption without the value flag is not rewritten";
    fw->RemoveSystemService(languages);
}

TEST_F(Spinner, EachButtonShowsThePictureOfItsState) {
    // Four columns (disabled, normal, pressed, hovered) of two rows (increase, decrease), 16 x 8 each.
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(64, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    auto colour = [](int32 column, int32 row) {
        return 0xff000000u | uint32(0x40 * column + 0x10) << 8 | uint32(row + 1);
    };
    for (int32 row = 0; row < 2; ++row)
        for (int32 column = 0; column < 4; ++column)
            image->Fill(colour(column, row), cJNRect(16 * column, 8 * row, 16 * column + 16, 8 * row + 8),
                        nullptr);
    spin->SetSpinnerType(Spin::kTypeButtons);
    spin->SetImage(image, nullptr);
    spin->SetArea(cJNRect(100, 100, 116, 116));
    auto shown = [&](int32 y) {
        manager->Plot();
        return screen.Pixel(108, y);
    };
    const int32 up = 103, down = 111;
    EXPECT_EQ(shown(up), colour(1, 0));
    EXPECT_EQ(shown(down), colour(1, 1));
    Route(Mouse(kMouseMove, 108, up));
    EXPECT_EQ(shown(up), colour(3, 0)) << "under the mouse";
    EXPECT_EQ(shown(down), colour(1, 1));
    Route(Mouse(kMouseDownL, 108, up, kFlagLeftButton));
    EXPECT_EQ(shown(up), colour(2, 0)) << "pressed under the mouse";
    Route(Mouse(kMouseMove, 108, down, kFlagLeftButton));
    EXPECT_EQ(shown(up), colour(1, 0)) << "pressed, the mouse elsewhere";
    EXPECT_EQ(shown(down), colour(1, 1)) << "under the mouse while the other is pressed";
    Route(Mouse(kMouseUpL, 108, down));
    Route(Mouse(kMouseMove, 200, 200));
    spin->SetFlag(cKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(shown(up), colour(0, 0));
    EXPECT_EQ(shown(down), colour(0, 1));
}

TEST_F(Spinner, TheSmallestAreaOfEachType) {
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(64, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    spin->SetImage(image, nullptr);
    EXPECT_EQ(spin->ButtonSize(), cJNPoint(16, 8));
    spin->SetArea(cJNRect(0, 0, 1, 1));
    EXPECT_EQ(spin->GetW(), 16 + 2 * 4) << "one button and both x gutters";
    EXPECT_EQ(spin->GetH(), 16) << "two buttons";
    spin->SetSpinnerType(Spin::kTypeButtons);
    spin->SetArea(cJNRect(0, 0, 1, 1));
    EXPECT_EQ(cJNRect(0, 0, spin->GetW(), spin->GetH()), cJNRect(0, 0, 16, 16));
    spin->SetImage(nullptr, nullptr);
    spin->SetArea(cJNRect(0, 0, 30, 2));
    EXPECT_EQ(cJNRect(0, 0, spin->GetW(), spin->GetH()), cJNRect(0, 0, 30, 8));
    EXPECT_EQ(spin->ButtonSize(), cJNPoint(30, 4)) << "flat buttons fill a type 0 spinner";
    spin->SetSpinnerType(Spin::kTypeTextRight);
    spin->SetArea(cJNRect(0, 0, 1, 40));
    EXPECT_EQ(spin->ButtonSize(), cJNPoint(16, 20)) << "as wide as half the height, at most 16";
}

} // namespace
