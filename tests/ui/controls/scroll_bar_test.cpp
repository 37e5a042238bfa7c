// The scroll bar: line and page steps from the counts, the clamp at the ends (which reports only a
// real change), the parts under the pointer, the repeat while an arrow is held (on the fake
// clock), dragging the thumb, the size limits and the layout of skin images.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "gfx2d/buffer/kw_buffer.h"
#include "controls_world.h"
#include "ui/controls/scroll_bar.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kValueChanged = "parent command " + std::to_string(0x887113a3u);

class ScrollBar : public ControlsWorld {
protected:
    ScrollBar() {
        parent = AddProbe("parent", cJNRect(0, 0, 200, 200));
        bar = Add(new cKWWinScrollbar, cJNRect(10, 10, 26, 110), parent);
        journal.clear();
    }
    int Changes() { return CountEntries(journal, kValueChanged); }

    ProbeWin* parent = nullptr;
    cKWWinScrollbar* bar = nullptr;
};

TEST_F(ScrollBar, StepsFollowTheLineAndPageCounts) {
    EXPECT_EQ(bar->GetOrientation(), 2);
    int32 lo = -1, hi = -1;
    bar->GetMinMax(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32);
    EXPECT_EQ(bar->LineStep(), 1u) << "a new bar: 32 lines over 0..32";
    EXPECT_EQ(bar->PageStep(), 1u);

    struct Case {
        uint32 lines, pages;
        uint32 lineStep, pageStep;
    };
    const Case cases[] = {
        {10, 4, 10, 25},  // 101 / 4 in whole numbers
        {0, 0, 1, 101},   // no line count: one a unit; one page: the whole range plus one
        {100, 1000, 1, 0} // more pages than units: the page step does nothing
    };
    bar->SetMinMax(0, 100);
    for (const Case& c : cases) {
        bar->SetLineAndPageCount(c.lines, c.pages);
        EXPECT_EQ(bar->LineStep(), c.lineStep) << c.lines << " lines";
        EXPECT_EQ(bar->PageStep(), c.pageStep) << c.pages << " pages";
    }
    bar->SetLineAndPageCount(0, 0);
    bar->MovePageNext();
    EXPECT_EQ(bar->GetValue(), 100) << "a page of 101 jumps to the end";
    bar->SetLineAndPageCount(10, 4);
    EXPECT_EQ(bar->GetLineSize(), 10);
    EXPECT_EQ(bar->GetPageSize(), 25);
    EXPECT_FALSE(bar->SetLineSize(0));
    EXPECT_FALSE(bar->SetPageSize(0));
    EXPECT_EQ(bar->GetLineSize(), 10) << "refused sizes change nothing";
}

// A step asks for a value; one beyond the end differs from the value shown, so the bar is told
// again, clamped at its end, as each press of an arrow is. Only the value it already has is refused.
TEST_F(ScrollBar, AStepPastTheEndStaysThereAndReportsAgain) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(10, 4);
    ASSERT_TRUE(bar->SetValue(95));
    journal.clear();
    bar->MoveLineNext();
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_EQ(Changes(), 1);
    bar->MoveLineNext();
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_EQ(Changes(), 2) << "110 differs from 100: clamped to it, and told";
    EXPECT_FALSE(bar->SetValue(100));
    EXPECT_EQ(Changes(), 2) << "the value it has";
    bar->MovePagePrevious();
    EXPECT_EQ(bar->GetValue(), 75);
    EXPECT_EQ(Changes(), 3);
    ASSERT_TRUE(bar->SetValue(0));
    journal.clear();
    bar->MoveLinePrevious();
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(Changes(), 1) << "-10 at the start";
}

TEST_F(ScrollBar, LinesAndPagesOfTheRange) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(11, 3);
    bar->SetValue(50);
    EXPECT_EQ(bar->GetCurrentLine(), 5u);
    EXPECT_EQ(bar->GetValueOfGivenLine(5), 50);
    EXPECT_EQ(bar->GetCurrentPage(), 1u);
    EXPECT_EQ(bar->GetValueOfGivenPage(2), 100);
    bar->SetMinMax(7, 7);
    EXPECT_EQ(bar->GetCurrentLine(), 0u) << "an empty range has only line 0";
    EXPECT_EQ(bar->GetValue(), 7);
}

// A new range keeps the thumb's fraction of the track, so the value it stands for moves; the owner
// (a list box, a text edit, a grid) then sets the value it shows. When that value is the one the
// moved fraction already rounds to, the thumb must still stand where that value belongs: where a bar
// given that range and value directly puts it. And as the value did not change, nothing is told.
TEST_F(ScrollBar, AValueSetAgainAfterANewRangeStandsWhereItBelongs) {
    cKWWinScrollbar* fresh = Add(new cKWWinScrollbar, cJNRect(40, 10, 56, 110), parent);
    std::mt19937 rng(25123);
    for (int i = 0; i < 300; ++i) {
        const int32 before = int32(rng() % 20) + 1, after = int32(rng() % 20) + 1;
        bar->SetMinMax(0, before);
        bar->SetValue(int32(rng() % uint32(before + 1)));
        bar->SetMinMax(0, after);
        // Half the cases set the value the bar now shows, as a list box scrolled nowhere does.
        const int32 value = i % 2 == 0 ? bar->GetValue() : int32(rng() % uint32(after + 1));
        const int32 shown = bar->GetValue();
        journal.clear();
        bar->SetValue(value);
        EXPECT_EQ(Changes(), value == shown ? 0 : 1) << "case " << i;
        EXPECT_EQ(bar->GetValue(), value) << "case " << i;
        fresh->SetMinMax(0, after);
        fresh->SetValue(value == 0 ? after : 0); // away first, so that the value below is a change
        fresh->SetValue(value);
        EXPECT_EQ(bar->GetThumbPosition(), fresh->GetThumbPosition())
            << "case " << i << ": value " << value << " of 0.." << after << ", set before on 0.." << before;
    }
}

TEST_F(ScrollBar, LinesOfTheWidestRangeStayInIt) {
    // Every int32 value, in as many lines as a count can hold: the products of a line and the range
    // go past 64 bits, and the last line's fraction rounds up to 2^32 in single precision.
    bar->SetMinMax(INT32_MIN, INT32_MAX);
    bar->SetLineAndPageCount(0xffffffffu, 0xffffffffu);
    EXPECT_EQ(bar->GetValueOfGivenLine(0), INT32_MIN);
    EXPECT_EQ(bar->GetValueOfGivenLine(0xfffffffeu), INT32_MAX) << "the last line is the maximum";
    EXPECT_EQ(bar->GetValueOfGivenLine(0xffffffffu), INT32_MAX) << "a line past the last stays at the maximum";
    EXPECT_EQ(bar->GetValueOfGivenPage(0x7fffffffu), -1);
    bar->SetValue(INT32_MAX);
    EXPECT_EQ(bar->GetCurrentLine(), 0xfffffffeu) << "the maximum is on the last line";
    EXPECT_EQ(bar->GetCurrentPage(), 0xfffffffeu);

    // Pages of the widest range: the range plus one is 2^32, a page of it half or all of that.
    for (const auto& [pages, step, reached] :
         {std::tuple{2u, 0x80000000u, 0}, std::tuple{1u, 0xffffffffu, INT32_MAX}}) {
        bar->SetLineAndPageCount(0, pages);
        EXPECT_EQ(bar->PageStep(), step) << pages << " pages";
        bar->SetValue(INT32_MIN);
        bar->MovePageNext();
        EXPECT_EQ(bar->GetValue(), reached) << pages << " pages";
    }
}

TEST_F(ScrollBar, PartsUnderThePointer) {
    // 16 x 100, arrows and thumb 16 high, value 0: the thumb sits right below the first arrow.
    bar->SetMinMax(0, 100);
    struct Case {
        int32 y;
        int32 part;
    };
    const Case at0[] = {{0, 1}, {15, 1}, {16, 5}, {31, 5}, {32, 4}, {83, 4}, {84, 2}, {99, 2}, {100, 0}};
    for (const Case& c : at0) {
        cIKWWinScrollbarControl::tScrollHitTestResult part;
        EXPECT_EQ(bar->DoCursorPositionHitTest(part, 5, c.y), c.part != 0) << c.y;
        EXPECT_EQ(part, c.part) << "y " << c.y;
    }
    bar->SetValue(100);
    EXPECT_EQ(bar->GetThumbPosition(), 68) << "the track runs from 16 to 100 - 16 - 16";
    cIKWWinScrollbarControl::tScrollHitTestResult part;
    bar->DoCursorPositionHitTest(part, 5, 40);
    EXPECT_EQ(part, cIKWWinScrollbarControl::kPartPagePrevious);
    bar->DoCursorPositionHitTest(part, -1, 40);
    EXPECT_EQ(part, cIKWWinScrollbarControl::kPartNone);
}

TEST_F(ScrollBar, HoldingTheNextArrowRepeatsEvery200Milliseconds) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(100, 10);
    // Screen coordinates: the bar is at (10, 10) inside the parent at the origin.
    Route(Mouse(kMouseMove, 15, 100));
    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1) << "one step at the press";
    for (int t = 0; t < 20; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    EXPECT_EQ(bar->GetValue(), 5) << "one second: four repeats after the first step";
    Route(Mouse(kMouseMove, 100, 100, kFlagLeftButton));
    for (int t = 0; t < 10; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    EXPECT_EQ(bar->GetValue(), 5) << "off the arrow the repeat pauses";
    Route(Mouse(kMouseMove, 15, 100, kFlagLeftButton));
    clock.Advance(50);
    manager->Plot();
    EXPECT_EQ(bar->GetValue(), 6) << "back on it, it resumes";
    Route(Mouse(kMouseUpL, 15, 100));
    clock.Advance(500);
    manager->Plot();
    EXPECT_EQ(bar->GetValue(), 6);
    EXPECT_EQ(bar->GetPressedPart(), 0);
}

// A press on the track pages towards the pointer, held it repeats every 200 ms, and it stops once
// the thumb has come under the pointer (the part there is no longer the track).
TEST_F(ScrollBar, APressOnTheTrackPagesTowardsThePointer) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(100, 10); // pages of 10
    // The bar is at (10, 10): y 80 in the parent is 70 in the bar, on the track below the thumb.
    Route(Mouse(kMouseMove, 15, 80));
    Route(Mouse(kMouseDownL, 15, 80, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 10) << "one page at the press";
    EXPECT_EQ(Changes(), 1);
    clock.Advance(250);
    manager->Plot();
    EXPECT_EQ(bar->GetValue(), 20) << "a second page after 200 ms";
    for (int t = 0; t < 40; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    // The thumb (16 high) stands at 16 + 52 x value / 100 (it reaches 68 at the end); from value 80
    // on it covers y 70, and the part under the pointer is the thumb.
    EXPECT_EQ(bar->GetValue(), 80) << "the pages stop where the thumb reaches the pointer";
    Route(Mouse(kMouseUpL, 15, 80));
    EXPECT_EQ(bar->GetPressedPart(), 0);

    Route(Mouse(kMouseMove, 15, 30));
    Route(Mouse(kMouseDownL, 15, 30, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 70) << "above the thumb: a page back";
    Route(Mouse(kMouseUpL, 15, 30));
}

// A bar its owner moves from under a pointer held still on its arrow: the pointer has left the
// arrow, so the repeat pauses until the arrow is under it again.
TEST_F(ScrollBar, AnArrowMovedFromUnderAStillPointerStopsRepeating) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(100, 10);
    Route(Mouse(kMouseMove, 15, 100));
    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1);
    bar->SetArea(cJNRect(60, 10, 76, 110));
    for (int t = 0; t < 20; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    EXPECT_EQ(bar->GetValue(), 1) << "the arrow went from under the pointer";
    bar->SetArea(cJNRect(10, 10, 26, 110));
    for (int t = 0; t < 5; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    EXPECT_EQ(bar->GetValue(), 2) << "back under it, the repeat goes on";
    Route(Mouse(kMouseUpL, 15, 100));
}

// The game losing the focus (or a modal window taking the mouse) while an arrow is held takes the
// capture away, and the button comes up where the bar never hears it: the arrow is drawn up again,
// the repeat stays stopped, and the next press starts afresh.
TEST_F(ScrollBar, LosingTheCaptureWhileAnArrowIsHeldLetsItUp) {
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(100, 10);
    // Six 16-pixel frames: the next arrow up (4) and held (5) in colours of their own.
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    strip->Init(96, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    strip->Fill(0xff808080u, nullptr);
    constexpr uint32 kUp = 0xff00ff00u, kHeld = 0xffff0000u;
    strip->Fill(kUp, 64, 0, 80, 16, nullptr);
    strip->Fill(kHeld, 80, 0, 96, 16, nullptr);
    ASSERT_TRUE(bar->SetImage(strip, nullptr));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(15, 100), kUp);

    Route(Mouse(kMouseMove, 15, 100));
    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(15, 100), kHeld);
    EXPECT_EQ(bar->GetValue(), 1);
    manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    ASSERT_FALSE(bar->KWAmCapturing());
    Route(Mouse(kMouseUpL, 15, 100));
    for (int t = 0; t < 10; ++t) {
        clock.Advance(100);
        manager->Plot();
    }
    EXPECT_EQ(screen.Pixel(15, 100), kUp) << "drawn up once the capture is gone";
    EXPECT_EQ(bar->GetValue(), 1) << "no repeat without the capture";

    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 15, 100));
    EXPECT_EQ(bar->GetValue(), 2);
}

TEST_F(ScrollBar, DraggingTheThumbReachesTheEndsAndStaysThere) {
    bar->SetMinMax(0, 50);
    Route(Mouse(kMouseDownL, 15, 30, kFlagLeftButton)); // on the thumb (y 16..31 of the bar)
    EXPECT_EQ(bar->GetValue(), 0) << "pressing the thumb changes nothing yet";
    Route(Mouse(kMouseMove, 15, 10 + 50, kFlagLeftButton)); // the thumb from 42 to 58 of 16..68: halfway
    EXPECT_EQ(bar->GetValue(), 25);
    Route(Mouse(kMouseMove, 15, 300, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 50);
    Route(Mouse(kMouseUpL, 15, 400));
    EXPECT_EQ(bar->GetValue(), 50) << "beyond the bar the value stays at the maximum";
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

TEST_F(ScrollBar, SizeLimitsAndSkinFrames) {
    cJNRect limits;
    ASSERT_TRUE(bar->GetMinMaxInfo(limits));
    EXPECT_EQ(limits, cJNRect(16, 48, 16, 65535)) << "a vertical bar 16 wide";
    bar->SetOrientation(7);
    EXPECT_EQ(bar->GetOrientation(), 0);
    EXPECT_FALSE(bar->GetMinMaxInfo(limits));
    bar->SetOrientation(2);

    // A strip of one set of six 16-pixel frames serves a vertical bar too: nothing is read from
    // beyond the image.
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    strip->Init(96, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    EXPECT_TRUE(bar->SetImage(strip, nullptr));
    cJNRect cell;
    cIKWBuffer* image = nullptr;
    int32 extra = 7;
    EXPECT_TRUE(bar->GetImage(cell, image, extra));
    EXPECT_EQ(cell, cJNRect(0, 0, 16, 16));
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(bar->GetW(), 16);

    // Both sets side by side: the vertical bar takes the second.
    cJNAutoRefCount<cKWBuffer> both(new cKWBuffer);
    both->Init(240, 20, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    EXPECT_TRUE(bar->ImageSetup(cJNRect(0, 0, 120, 20), both, 0));
    EXPECT_EQ(bar->GetW(), 20);
    EXPECT_EQ(bar->GetThumbHeight(), 20);
}

// The capture taken away while the next arrow of a skinned bar is held (a modal window opening, the
// game losing the focus): the press ends there, so the arrow is drawn released again and nothing
// repeats; the next press works as ever.
TEST_F(ScrollBar, TheCaptureTakenAwayWhileAnArrowIsHeldEndsThePress) {
    // Six 16 x 16 frames for a horizontal set and six for the vertical set; each its own colour.
    cJNAutoRefCount<cKWBuffer> skin(new cKWBuffer);
    skin->Init(192, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    for (int32 f = 0; f < 12; ++f)
        skin->Fill(0xff000000u | uint32(0x10 * (f + 1)), cJNRect(16 * f, 0, 16 * (f + 1), 16), nullptr);
    ASSERT_TRUE(bar->SetImage(skin, nullptr));
    const uint32 nextArrow = 0xff000000u | 0x10 * (6 + 4 + 1), nextPressed = 0xff000000u | 0x10 * (6 + 5 + 1);
    bar->SetMinMax(0, 100);
    bar->SetLineAndPageCount(100, 10);
    ProbeWin* other = AddProbe("other", cJNRect(150, 150, 160, 160));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(18, 102), nextArrow);

    Route(Mouse(kMouseMove, 15, 100));
    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(18, 102), nextPressed) << "held";
    EXPECT_EQ(bar->GetValue(), 1);
    manager->KWSetCapture(other);
    for (int t = 0; t < 10; ++t) {
        clock.Advance(50);
        manager->Plot();
    }
    EXPECT_EQ(bar->GetValue(), 1) << "no repeat";
    EXPECT_EQ(bar->GetPressedPart(), 0);
    EXPECT_EQ(screen.Pixel(18, 102), nextArrow) << "drawn released";
    manager->KWReleaseCapture(other);
    Route(Mouse(kMouseUpL, 15, 100)); // the release the bar no longer waits for

    Route(Mouse(kMouseDownL, 15, 100, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 15, 100));
    EXPECT_EQ(bar->GetValue(), 2) << "a new press steps again";
    Route(Mouse(kMouseDownL, 15, 30, kFlagLeftButton)); // the thumb
    Route(Mouse(kMouseMove, 15, 300, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 15, 300));
    EXPECT_EQ(bar->GetValue(), 100) << "a drag of the thumb still ends where it is let go";
    EXPECT_EQ(bar->GetPressedPart(), 0);
}

TEST_F(ScrollBar, BarsAsLongOrThickAsTheCoordinateRange) {
    // A script's area may give a bar of any length or thickness: the track, the thumb, the parts
    // under the pointer and the size limits stay in the int32 range.
    bar->SetMinMax(0, 100);
    bar->SetArea(0, 0, 16, INT32_MAX);
    bar->SetValue(100);
    EXPECT_EQ(bar->GetThumbPosition(), INT32_MAX - 32) << "the thumb at the track's end";
    cIKWWinScrollbarControl::tScrollHitTestResult part;
    EXPECT_TRUE(bar->DoCursorPositionHitTest(part, 5, INT32_MAX - 20));
    EXPECT_EQ(part, cIKWWinScrollbarControl::kPartThumb);

    bar->SetOrientation(1);
    bar->SetArea(0, 0, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(bar->DoCursorPositionHitTest(part, INT32_MAX - 1, 5));
    EXPECT_EQ(part, cIKWWinScrollbarControl::kPartPrevious) << "arrows as long as the bar is thick";
    cJNRect limits;
    ASSERT_TRUE(bar->GetMinMaxInfo(limits));
    EXPECT_EQ(limits, cJNRect(INT32_MAX, INT32_MAX, 65535, INT32_MAX));
    manager->Plot();
}

} // namespace
