// The second scroll bar: sizes and thumb arithmetic without images and with huge ranges, clamping,
// the repeat of a held arrow on the timer queue (300 ms, then 70 ms; paused off the arrow), thumb
// drags that reach both ends, the parts under the pointer and the image sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "command_log.h"
#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "ui/controls/scroll_bar2.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Bar = cKWWinScrollbar2;

class ScrollBar2 : public ControlsWorld {
protected:
    ScrollBar2() {
        log = Add(new CommandLog, cJNRect(0, 0, 320, 240));
        bar = new Bar;
        bar->SetArea(cJNRect(100, 20, 132, 116));
        EXPECT_TRUE(log->ChildAdd(bar));
        log->seen.clear();
    }
    // The values the bar reported, in order.
    std::vector<int32> Reported() {
        std::vector<int32> values;
        for (const std::string& s : log->seen) {
            uint32 kind = 0, a = 0, id = 0, value = 0;
            if (std::sscanf(s.c_str(), "%x %x %x %x", &kind, &a, &id, &value) == 4 &&
                kind == Bar::kValueChanged)
                values.push_back(int32(value));
        }
        return values;
    }
    void Wait(uint32 ms) {
        for (uint32 i = 0; i < ms; ++i) {
            timers.AdvanceMs(1);
            platform::FireDueMainThreadTimers();
            manager->ProcessPostedMessages();
        }
    }

    FakeMonotonicClock timers;
    CommandLog* log = nullptr;
    Bar* bar = nullptr;
};

TEST_F(ScrollBar2, AFlatBarAndItsThumb) {
    EXPECT_EQ(bar->GetW(), 18) << "a bar without images is 18 across";
    EXPECT_EQ(bar->ArrowSize(), 18);
    EXPECT_EQ(bar->ThumbLength(), 8) << "60 x 16 / 256 = 3, raised to twice the cap";
    EXPECT_EQ(bar->ThumbPosition(), 0);
    bar->SetValue(1000, true);
    EXPECT_EQ(bar->GetValue(), 240) << "the largest value is the maximum less the visible range";
    EXPECT_EQ(bar->ThumbPosition(), 52) << "(120 + 240 x 52) / 240";
    EXPECT_EQ(Reported(), (std::vector<int32>{240}));
    bar->SetValue(240, true);
    EXPECT_EQ(Reported().size(), 1u) << "an unchanged value reports nothing";
    bar->SetVisibleRange(300);
    EXPECT_EQ(bar->GetValue(), 0) << "a range smaller than the visible part pins the minimum";
    EXPECT_EQ(bar->ThumbLength(), 60) << "and the thumb fills the track";
    cJNPoint size;
    bar->GetMinimumSize(size);
    EXPECT_EQ(size, cJNPoint(18, 54));
    int32 o = -1;
    bar->SetOrientation(0);
    bar->SetOrientation(1);
    bar->SetOrientation(2);
    EXPECT_TRUE(bar->GetOrientation(o) && o == 1);
}

TEST_F(ScrollBar2, PartsUnderThePointer) {
    bar->SetValue(120, true);
    const int32 t = bar->ThumbPosition(), n = bar->ThumbLength();
    struct Case {
        int32 y;
        int32 part;
    };
    const Case cases[] = {
        {0, 1},          {17, 1},      {18, 2},      {18 + t - 1, 2}, {18 + t, 5}, {18 + t + n - 1, 5},
        {18 + t + n, 3}, {96 - 19, 3}, {96 - 18, 4}, {95, 4},         {96, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bar->PickPart(5, c.y), c.part) << c.y;
}

TEST_F(ScrollBar2, AHeldArrowRepeatsAfter300MsThenEvery70) {
    Route(Mouse(kMouseMove, 105, 110));
    Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1) << "a step at once";
    Wait(299);
    EXPECT_EQ(bar->GetValue(), 1);
    Wait(1);
    EXPECT_EQ(bar->GetValue(), 2) << "after 300 ms";
    Wait(69);
    EXPECT_EQ(bar->GetValue(), 2);
    Wait(1);
    EXPECT_EQ(bar->GetValue(), 3) << "then every 70 ms";
    Route(Mouse(kMouseMove, 105, 60, kFlagLeftButton));
    Wait(700);
    EXPECT_EQ(bar->GetValue(), 3) << "off the arrow the stepping pauses";
    EXPECT_TRUE(bar->IsRepeating()) << "without losing the capture";
    Route(Mouse(kMouseMove, 105, 110, kFlagLeftButton));
    Wait(70);
    EXPECT_EQ(bar->GetValue(), 4);
    Route(Mouse(kMouseUpL, 105, 110));
    EXPECT_FALSE(bar->IsRepeating());
    Wait(500);
    EXPECT_EQ(bar->GetValue(), 4);
    // The track pages by the visible range less the overlap.
    Route(Mouse(kMouseDownL, 105, 90, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 105, 90));
    EXPECT_EQ(bar->GetValue(), 4 + 15);
}

// The pointer held still while what lies under it changes: the bar moved away by its owner, or
// the thumb paged up to the pointer over the track. Either way the pointer has left the pressed
// part, and the stepping pauses until the part is under it again.
TEST_F(ScrollBar2, AHeldPartThatMovesFromUnderAStillPointerPausesTheRepeat) {
    Route(Mouse(kMouseMove, 105, 110));
    Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1);
    bar->SetArea(cJNRect(200, 20, 232, 116)); // the owner lays its panel out again
    Wait(1000);
    EXPECT_EQ(bar->GetValue(), 1) << "the arrow is no longer under the pointer";
    EXPECT_TRUE(bar->IsRepeating()) << "the press is still held";
    bar->SetArea(cJNRect(100, 20, 132, 116));
    Wait(70);
    EXPECT_EQ(bar->GetValue(), 2) << "back under the pointer, the stepping goes on every 70 ms";
    Route(Mouse(kMouseUpL, 105, 110));

    // Paging toward a pointer held over the track stops once the thumb is under it.
    bar->SetValue(0, false);
    Route(Mouse(kMouseMove, 105, 90));
    Route(Mouse(kMouseDownL, 105, 90, kFlagLeftButton));
    Wait(3000);
    EXPECT_EQ(bar->PickPart(5, 70), Bar::kPartThumb) << "the thumb reached the pointer";
    EXPECT_LT(bar->GetValue(), 240) << "and paged no further, to the end of the range";
    Route(Mouse(kMouseUpL, 105, 90));
}

TEST_F(ScrollBar2, DraggingTheThumbReachesBothEnds) {
    bar->SetMinimumValue(10);
    bar->SetMaximumValue(200);
    const int32 y = 20 + 18 + bar->ThumbPosition() + 2;
    Route(Mouse(kMouseMove, 105, y));
    Route(Mouse(kMouseDownL, 105, y, kFlagLeftButton));
    Route(Mouse(kMouseMove, 105, 300, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 200 - 16);
    Route(Mouse(kMouseMove, 105, -300, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 10);
    Route(Mouse(kMouseUpL, 105, -300));
}

TEST_F(ScrollBar2, AHugeRangeMapsOntoTheTrackWithoutOverflow) {
    bar->SetArea(cJNRect(100, 20, 132, 220));
    bar->SetMaximumValue(2000000000);
    bar->SetVisibleRange(1000000);
    bar->SetValue(1999000000, true);
    const int32 track = 200 - 36;
    EXPECT_EQ(bar->ThumbPosition() + bar->ThumbLength(), track) << "the last value puts the thumb at the end";
    bar->SetValue(999500000, true);
    EXPECT_EQ(bar->ThumbPosition(), (track - bar->ThumbLength()) / 2);
    const int32 y = 20 + 18 + bar->ThumbPosition() + 1;
    Route(Mouse(kMouseDownL, 105, y, kFlagLeftButton));
    Route(Mouse(kMouseMove, 105, 2000, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1999000000);
    Route(Mouse(kMouseUpL, 105, 2000));
}

TEST_F(ScrollBar2, ImagesSetTheSizes) {
    auto image = [](uint32 w, uint32 h) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        return b;
    };
    cJNAutoRefCount<cKWBuffer> arrows = image(64, 32), track = image(16, 16), thumb = image(64, 24);
    bar->SetArrowsImage(arrows);
    bar->SetContainerImage(track);
    bar->SetThumbImage(thumb);
    cJNPoint size;
    bar->GetMinimumSize(size);
    EXPECT_EQ(size, cJNPoint(16, 2 * 16 + 2 * 6)) << "arrows of 16, the larger caps (the thumb's 6)";
    bar->SetArea(cJNRect(100, 20, 200, 116));
    EXPECT_EQ(bar->GetW(), 16);
    bar->SetOrientation(0);
    bar->GetMinimumSize(size);
    EXPECT_EQ(size, cJNPoint(2 * 32 + 32, 16)) << "horizontal: along is the width (the thumb's caps are 16)";
}

TEST_F(ScrollBar2, ImagesArePaintedByPartAndState) {
    // Every cell of every image has its own colour: arrows (state, row), the track's caps and
    // middle, the thumb's caps and middle per state.
    auto image = [](uint32 w, uint32 h) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        return b;
    };
    auto arrowColour = [](int32 state, int32 row) { return 0xff000000u | uint32(0x10 * (state + 1) + 0x1000 * (row + 1)); };
    auto thumbColour = [](int32 state, int32 piece) { return 0xff000000u | uint32(0x100000 * (state + 1) + piece); };
    constexpr uint32 kTrackTop = 0xffa00001u, kTrackMiddle = 0xffa00002u, kTrackBottom = 0xffa00003u;
    cJNAutoRefCount<cKWBuffer> arrows = image(16, 12), track = image(10, 8), thumb = image(16, 8);
    for (int32 state = 0; state < 4; ++state) {
        for (int32 row = 0; row < 2; ++row)
            arrows->Fill(arrowColour(state, row), cJNRect(4 * state, 6 * row, 4 * state + 4, 6 * row + 6), nullptr);
        thumb->Fill(thumbColour(state, 0), cJNRect(4 * state, 0, 4 * state + 4, 2), nullptr);
        thumb->Fill(thumbColour(state, 1), cJNRect(4 * state, 2, 4 * state + 4, 6), nullptr);
        thumb->Fill(thumbColour(state, 2), cJNRect(4 * state, 6, 4 * state + 4, 8), nullptr);
    }
    track->Fill(kTrackTop, cJNRect(0, 0, 10, 2), nullptr);
    track->Fill(kTrackMiddle, cJNRect(0, 2, 10, 6), nullptr);
    track->Fill(kTrackBottom, cJNRect(0, 6, 10, 8), nullptr);
    bar->SetArrowsImage(arrows);
    bar->SetContainerImage(track);
    bar->SetThumbImage(thumb);
    bar->SetArea(cJNRect(100, 20, 132, 116));
    bar->SetVisibleRange(64);
    ASSERT_EQ(bar->GetW(), 10);
    ASSERT_EQ(bar->ArrowSize(), 6);
    ASSERT_EQ(bar->ThumbLength(), 21) << "84 x 64 / 256";
    struct Spot {
        const char* what;
        int32 x, y;
        uint32 colour;
    };
    auto check = [&](const char* when, std::initializer_list<Spot> spots) {
        manager->Plot();
        for (const Spot& s : spots)
            EXPECT_EQ(screen.Pixel(s.x, s.y), s.colour) << when << ": " << s.what;
    };
    check("at rest", {{"first arrow, normal", 101, 22, arrowColour(1, 0)},
                      {"second arrow, normal", 101, 112, arrowColour(1, 1)},
                      {"track's first cap", 107, 26, kTrackTop},
                      {"track's middle", 107, 60, kTrackMiddle},
                      {"track's last cap", 107, 109, kTrackBottom},
                      {"thumb's first cap", 101, 26, thumbColour(1, 0)},
                      {"thumb's middle", 101, 36, thumbColour(1, 1)},
                      {"thumb's last cap", 101, 46, thumbColour(1, 2)},
                      {"track after the thumb", 101, 60, kTrackMiddle}});
    Route(Mouse(kMouseMove, 101, 36));
    check("thumb hovered", {{"thumb's middle", 101, 36, thumbColour(2, 1)}, {"first arrow", 101, 22, arrowColour(1, 0)}});
    Route(Mouse(kMouseMove, 50, 50));
    check("pointer gone", {{"thumb's middle", 101, 36, thumbColour(1, 1)}});
    Route(Mouse(kMouseMove, 101, 112));
    check("arrow hovered", {{"second arrow", 101, 112, arrowColour(2, 1)}, {"first arrow", 101, 22, arrowColour(1, 0)}});
    Route(Mouse(kMouseDownL, 101, 112, kFlagLeftButton));
    check("arrow pressed", {{"second arrow", 101, 112, arrowColour(3, 1)}});
    Route(Mouse(kMouseUpL, 101, 112));
    bar->SetFlag(cIKWWin::kWinFlagEnabled, false);
    check("disabled", {{"first arrow", 101, 22, arrowColour(0, 0)},
                       {"second arrow", 101, 112, arrowColour(0, 1)},
                       {"thumb", 101, 40, thumbColour(0, 1)}});
}

TEST_F(ScrollBar2, TheFlatLookByPartAndState) {
    // An 18-pixel bar at (100, 20): arrows over y 20..38 and 98..116, the thumb over 38..46.
    struct Spot {
        const char* what;
        int32 x, y;
        uint32 colour;
    };
    auto check = [&](const char* when, std::initializer_list<Spot> spots) {
        manager->Plot();
        for (const Spot& s : spots)
            EXPECT_EQ(screen.Pixel(s.x, s.y), s.colour) << when << ": " << s.what;
    };
    check("at rest", {{"first arrow", 103, 23, 0xffc8c8ffu},
                      {"first arrow's raised edge", 100, 20, 0xffffffffu},
                      {"second arrow", 103, 101, 0xffc8c8ffu},
                      {"thumb", 103, 41, 0xffc8c8ffu},
                      {"track", 103, 80, 0xff9696beu}});
    Route(Mouse(kMouseMove, 103, 23));
    check("arrow hovered", {{"first arrow", 103, 23, 0xffdcdcffu}, {"second arrow", 103, 101, 0xffc8c8ffu}});
    Route(Mouse(kMouseDownL, 103, 23, kFlagLeftButton));
    check("arrow pressed",
          {{"first arrow", 103, 23, 0xffb4b4ffu}, {"first arrow's sunken edge", 100, 20, 0xff7c7cc7u}});
    Route(Mouse(kMouseUpL, 103, 23));
    Route(Mouse(kMouseMove, 103, 41));
    check("thumb hovered", {{"thumb", 103, 41, 0xffdcdcffu}, {"first arrow", 103, 23, 0xffc8c8ffu}});
    Route(Mouse(kMouseDownL, 103, 41, kFlagLeftButton));
    check("thumb pressed", {{"thumb", 103, 41, 0xffb4b4ffu}, {"thumb's sunken edge", 100, 38, 0xff7c7cc7u}});
    Route(Mouse(kMouseUpL, 103, 41));
    bar->SetFlag(cIKWWin::kWinFlagEnabled, false);
    check("disabled", {{"first arrow", 103, 23, 0xff808080u},
                       {"second arrow", 103, 101, 0xff808080u},
                       {"thumb, flat", 100, 38, 0xffbebebeu}});
}

TEST_F(ScrollBar2, ABarAtTheEndOfTheCoordinateRange) {
    // Placed where its thickness would pass the int32 range, the bar keeps what is left of it; as
    // long as the range, it still maps the pointer onto its parts.
    bar->SetArea(cJNRect(INT32_MAX - 5, 0, INT32_MAX, 96));
    EXPECT_EQ(*bar->GetArea(), cJNRect(INT32_MAX - 5, 0, INT32_MAX, 96));
    bar->SetArea(cJNRect(0, INT32_MIN, 18, INT32_MAX));
    bar->SetMinimumValue(INT32_MIN);
    bar->SetMaximumValue(INT32_MAX);
    bar->SetValue(INT32_MAX, true);
    EXPECT_EQ(bar->PickPart(5, INT32_MAX - 19), Bar::kPartThumb) << "the thumb at the track's end";
    EXPECT_EQ(bar->PickPart(5, INT32_MAX - 18), Bar::kPartSecondArrow);
    manager->Plot();
}

} // namespace

// The game losing the focus (or a modal window taking the mouse) while an arrow or the thumb is held
// takes the capture away; the button then comes up where the bar never hears it.
TEST_F(ScrollBar2, LosingTheCaptureWhileHeldEndsTheRepeatAndTheDrag) {
    Route(Mouse(kMouseMove, 105, 110));
    Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
    EXPECT_EQ(bar->GetValue(), 1);
    manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    EXPECT_FALSE(bar->KWAmCapturing());
    Route(Mouse(kMouseUpL, 105, 110));
    EXPECT_FALSE(bar->IsRepeating()) << "the repeat ends with the capture";
    Wait(1000);
    EXPECT_EQ(bar->GetValue(), 1) << "nothing is held any more";

    // A thumb drag cut off the same way follows the pointer no further.
    const int32 y = 20 + 18 + bar->ThumbPosition() + 2;
    Route(Mouse(kMouseMove, 105, y));
    Route(Mouse(kMouseDownL, 105, y, kFlagLeftButton));
    manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    Route(Mouse(kMouseMove, 105, 300));
    EXPECT_EQ(bar->GetValue(), 1);
    // And the next press works as a first one.
    Route(Mouse(kMouseMove, 105, 110));
    Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 105, 110));
    EXPECT_EQ(bar->GetValue(), 2);
    EXPECT_FALSE(bar->IsRepeating());
}

namespace {

// A bar closed with its panel while an arrow is held and a repeat is on its way.
TEST_F(ScrollBar2, ABarClosedWhileItsArrowRepeats) {
    Route(Mouse(kMouseMove, 105, 110));
    Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
    Wait(299);
    timers.AdvanceMs(1);
    platform::FireDueMainThreadTimers(); // the repeat is posted
    log->ChildDelete(bar);
    Wait(500);
    Route(Mouse(kMouseUpL, 105, 110));
    EXPECT_EQ(Reported(), (std::vector<int32>{1})) << "nothing after it went";
}

// An owner that, told of the first step of a pressed arrow, disables the bar (its end reached) or
// takes the mouse itself (a dialog opening): the press is over at once, so nothing repeats, not
// even when the pointer rests on the arrow again later.
TEST_F(ScrollBar2, AnOwnerEndingThePressAsItIsToldOfTheFirstStep) {
    class Owner : public cKWWin {
    public:
        bool DoMessage(cKWMessage& m) override {
            if (m.type == Bar::kValueChanged && bar != nullptr) {
                cIKWWin* b = std::exchange(bar, nullptr);
                if (disable)
                    b->SetFlag(cIKWWin::kWinFlagEnabled, false);
                else
                    mpWinMgr->KWSetCapture(this);
                return true;
            }
            return cKWWin::DoMessage(m);
        }
        cIKWWin* bar = nullptr;
        bool disable = false;
    };
    auto* owner = Add(new Owner, cJNRect(200, 0, 300, 100), log);
    bar->SetNotificationTarget(owner);
    for (bool disable : {true, false}) {
        SCOPED_TRACE(disable ? "disabled" : "capture taken");
        owner->bar = bar;
        owner->disable = disable;
        const int32 before = bar->GetValue();
        Route(Mouse(kMouseMove, 105, 110));
        Route(Mouse(kMouseDownL, 105, 110, kFlagLeftButton));
        EXPECT_EQ(bar->GetValue(), before + 1);
        EXPECT_FALSE(bar->KWAmCapturing());
        Route(Mouse(kMouseUpL, 105, 110));
        manager->KWSetCapture(nullptr);
        bar->SetFlag(cIKWWin::kWinFlagEnabled, true);
        Route(Mouse(kMouseMove, 106, 110)); // resting on the arrow, no button held
        Wait(1000);
        EXPECT_EQ(bar->GetValue(), before + 1) << "nothing is held";
        EXPECT_FALSE(bar->IsRepeating());
    }
}

} // namespace
