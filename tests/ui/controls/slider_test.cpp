// The slider: a new slider's thumb, values clamped and reported once, values that come back as set
// (negative and the widest ranges included), a thumb halfway between two values, each pixel of a
// long track its own value, the thumb at the track's ends for the range's ends and back, dragging
// past the ends, a track no longer than its thumb, and the four-cell image.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/slider.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kSliderChanged = "parent command " + std::to_string(0x887113a3u);
const std::string kSliderDragEnded = "parent command " + std::to_string(0x887113a4u);

class Slider : public ControlsWorld {
protected:
    Slider() {
        parent = AddProbe("parent", cJNRect(0, 0, 200, 200));
        slider = Add(new cKWWinSlider, cJNRect(10, 10, 42, 106), parent);
        journal.clear();
    }
    int Changes() { return CountEntries(journal, kSliderChanged); }

    ProbeWin* parent = nullptr;
    cKWWinSlider* slider = nullptr;
};

TEST_F(Slider, ANewSliderAndItsValues) {
    EXPECT_EQ(slider->GetDirection(), cKWWinSlider::kDirectionVertical);
    EXPECT_EQ(slider->GetThumbRect(), cJNRect(0, 64, 32, 96)) << "32 x 32 at the bottom";
    EXPECT_EQ(slider->GetValue(), 0);

    EXPECT_TRUE(slider->SetValue(40));
    EXPECT_EQ(slider->GetValue(), 32);
    EXPECT_EQ(slider->GetThumbRect().top, 0);
    EXPECT_EQ(Changes(), 1);
    EXPECT_FALSE(slider->SetValue(32)) << "the value it has";
    EXPECT_EQ(Changes(), 1);
    EXPECT_TRUE(slider->SetValue(40)) << "beyond the end it stands at: taken to it, and told";
    EXPECT_EQ(slider->GetValue(), 32);
    EXPECT_EQ(Changes(), 2);

    EXPECT_TRUE(slider->SetPercentage(0.25f));
    EXPECT_TRUE(slider->SetPercentage(1.5f));
    EXPECT_EQ(slider->GetPercentage(), 1.0f);
    EXPECT_FALSE(slider->SetPercentage(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(slider->GetPercentage(), 1.0f);
}

TEST_F(Slider, ValuesComeBackAsSet) {
    struct Case {
        int32 minimum, maximum, value, expected;
    };
    const Case cases[] = {
        {0, 10, 7, 7},
        {-10, 0, -3, -3}, // a halfway value of a negative range rounds to the value, not past it
        {-10, 0, -7, -7},
        {-10, 10, -5, -5},
        {-10, 10, -11, -10},
        {5, 5, 9, 5}, // one value: the minimum
        {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MIN + 1},
        // The position is a single-precision fraction: near the top of the widest range it steps by 256.
        {INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        slider->SetMinimumValue(c.minimum);
        slider->SetMaximumValue(c.maximum);
        slider->SetValue(c.maximum); // from a known place
        slider->SetValue(c.value);
        EXPECT_EQ(slider->GetValue(), c.expected) << c.minimum << ".." << c.maximum << " " << c.value;
    }
}

// The value of a thumb's place is worked out in single precision, as the place itself is: a thumb
// dragged to 7 tenths of a 10-pixel track over 0..5 stands at 3.5, and the half rounds upward to 4.
// In double precision the fraction 0.7f, a little below 0.7, gave 3.4999999 and so 3.
TEST_F(Slider, AThumbHalfWayBetweenTwoValuesTakesTheUpperOne) {
    slider->SetArea(cJNRect(10, 10, 42, 52)); // a track of 10: the thumb's top runs from y 10 up to 0
    const struct {
        int32 minimum, maximum;
        int32 y; // the pointer, in the slider's own coordinates
        int32 value, thumbTop;
    } drags[] = {
        {0, 5, 19, 4, 3},    // 0.7 of the way: 3.5
        {0, 5, 17, 5, 1},    // 0.9: 4.5
        {10, 15, 19, 14, 3}, // 13.5
        {0, 10, 19, 7, 3},   // no half: 7
    };
    for (const auto& d : drags) {
        slider->SetMinimumValue(d.minimum);
        slider->SetMaximumValue(d.maximum);
        slider->SetValue(d.minimum);
        Route(Mouse(kMouseDownL, 20, 10 + d.y, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 20, 10 + d.y));
        EXPECT_EQ(slider->GetValue(), d.value) << d.minimum << ".." << d.maximum << " at y " << d.y;
        EXPECT_EQ(slider->GetThumbRect().top, d.thumbTop)
            << d.minimum << ".." << d.maximum << " at y " << d.y;
    }
    slider->SetMinimumValue(0);
    slider->SetMaximumValue(5);
    slider->SetValue(0);
    EXPECT_TRUE(slider->SetPercentage(0.7f));
    EXPECT_EQ(slider->GetValue(), 4);
}

// A track of as many pixels as the range has steps: the thumb dragged to each pixel in turn takes
// each value once, from the minimum at the bottom to the maximum at the top, on ranges at and just
// past the ends of the single-precision reckoning, negative ones, one across its end and one at the
// top of the int32 range.
TEST_F(Slider, EachPixelOfALongTrackIsItsOwnValue) {
    constexpr int32 kTrack = 1000;
    slider->SetArea(cJNRect(10, 10, 42, 10 + 32 + kTrack));
    constexpr int32 kLimit = 1 << 22;
    for (const int32 minimum : {0, kLimit - kTrack, -kLimit, kLimit - kTrack / 2, -kLimit - 1,
                                2 * kLimit - kTrack, INT32_MAX - kTrack}) {
        slider->SetMinimumValue(minimum);
        slider->SetMaximumValue(minimum + kTrack);
        Route(Mouse(kMouseDownL, 20, 10 + 16, kFlagLeftButton)); // the thumb's centre at the top
        int32 wrong = 0;
        for (int32 step = 0; step <= kTrack; ++step) {
            Route(Mouse(kMouseMove, 20, 10 + 16 + kTrack - step, kFlagLeftButton));
            // The thumb's place is truncated from the fraction, so it may stand a pixel short.
            const int32 top = slider->GetThumbRect().top;
            if (slider->GetValue() != minimum + step || top < kTrack - step || top > kTrack - step + 1) {
                if (++wrong == 1)
                    ADD_FAILURE() << minimum << ".." << minimum + kTrack << ": at " << step << " the value "
                                  << slider->GetValue() << ", the thumb's top " << slider->GetThumbRect().top;
            }
        }
        Route(Mouse(kMouseUpL, 20, 10 + 16));
        EXPECT_EQ(wrong, 0) << minimum << ".." << minimum + kTrack;
        EXPECT_EQ(slider->GetValue(), minimum + kTrack);
    }
}

TEST_F(Slider, TheRangesEndsAreTheTracksEnds) {
    for (const auto& [minimum, maximum] :
         {std::pair{0, 32}, std::pair{-1000, -10}, std::pair{INT32_MIN, INT32_MAX}}) {
        slider->SetMinimumValue(minimum);
        slider->SetMaximumValue(maximum);
        for (int32 y : {-50, 200}) { // past the top, past the bottom
            Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton));
            Route(Mouse(kMouseMove, 20, y, kFlagLeftButton));
            Route(Mouse(kMouseUpL, 20, y));
            const bool top = y < 0;
            EXPECT_EQ(slider->GetValue(), top ? maximum : minimum) << minimum << ".." << maximum;
            EXPECT_EQ(slider->GetThumbRect().top, top ? 0 : 64);
            // And the value put back gives the same thumb.
            slider->SetValue(top ? minimum : maximum);
            slider->SetValue(top ? maximum : minimum);
            EXPECT_EQ(slider->GetThumbRect().top, top ? 0 : 64);
        }
    }
}

TEST_F(Slider, DraggingReportsEachChangeThenTheRelease) {
    Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton)); // the thumb centred on y 48: halfway
    EXPECT_EQ(slider->GetValue(), 16);
    EXPECT_EQ(manager->KWGetCapture(), slider);
    Route(Mouse(kMouseMove, 20, -100, kFlagLeftButton));
    EXPECT_EQ(slider->GetValue(), 32);
    EXPECT_EQ(Changes(), 2);
    Route(Mouse(kMouseUpL, 20, -120)); // nothing moves: only the release
    EXPECT_EQ(Changes(), 2);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), kSliderDragEnded);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    journal.clear();
    Route(Mouse(kMouseUpL, 20, 50)); // without the capture nothing happens
    EXPECT_EQ(CountEntries(journal, kSliderDragEnded), 0);
    EXPECT_EQ(slider->GetValue(), 32);
}

// The capture taken away mid-drag (the game losing the focus, another window taking the mouse): the
// release goes elsewhere, so the target hears that the drag ended as it would from the release, once,
// with the thumb where the drag left it.
TEST_F(Slider, ADragCutOffByALostCaptureEndsAsAReleaseWould) {
    ProbeWin* other = AddProbe("other", cJNRect(100, 0, 150, 50));
    auto heard = [&] {
        std::vector<std::string> commands;
        for (const std::string& e : journal) {
            if (e.rfind("parent command ", 0) == 0)
                commands.push_back(e);
        }
        return commands;
    };
    for (bool deactivated : {true, false}) {
        slider->SetValue(0);
        journal.clear();
        Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton));
        Route(Mouse(kMouseMove, 20, 10 + 32, kFlagLeftButton));
        EXPECT_EQ(slider->GetValue(), 24) << deactivated;
        if (deactivated)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        else
            manager->KWSetCapture(other);
        EXPECT_EQ(heard(), (std::vector<std::string>{kSliderChanged, kSliderChanged, kSliderDragEnded}))
            << deactivated;
        manager->KWSetCapture(nullptr);
        Route(Mouse(kMouseMove, 20, 100));
        Route(Mouse(kMouseUpL, 20, 100));
        EXPECT_EQ(slider->GetValue(), 24) << "no button is held; " << deactivated;
        EXPECT_EQ(heard().size(), 3u) << "the drag ended once; " << deactivated;
    }
    // A release in the slider itself still reports each change, then the end of the drag, once.
    journal.clear();
    Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, 10 + 80));
    EXPECT_EQ(heard(), (std::vector<std::string>{kSliderChanged, kSliderChanged, kSliderDragEnded}));
    EXPECT_EQ(slider->GetValue(), 0);

    // A slider destroyed mid-drag takes its capture along: its target hears the drag end, once.
    journal.clear();
    Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton));
    manager->DestroyWindow(slider);
    manager->ProcessPostedMessages();
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(heard(), (std::vector<std::string>{kSliderChanged, kSliderDragEnded}));
}

TEST_F(Slider, ATrackNoLongerThanItsThumbHasOnePosition) {
    slider->SetArea(cJNRect(10, 10, 42, 42));
    slider->SetMaximumValue(100);
    Route(Mouse(kMouseDownL, 20, 20, kFlagLeftButton));
    Route(Mouse(kMouseMove, 20, 0, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, 100));
    EXPECT_EQ(slider->GetPercentage(), 0.0f);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(slider->GetThumbRect(), cJNRect(0, 0, 32, 32));
}

TEST_F(Slider, TheFourCellImage) {
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(64, 16, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    EXPECT_TRUE(slider->SetDirection(cKWWinSlider::kDirectionHorizontal));
    slider->SetArea(cJNRect(10, 10, 110, 50));
    EXPECT_TRUE(slider->SetImage(image.get(), nullptr));
    cIKWBuffer* held = nullptr;
    cJNRect cell;
    slider->GetImage(held, cell);
    EXPECT_EQ(held, image.get());
    EXPECT_EQ(cell, cJNRect(0, 0, 16, 16));
    EXPECT_EQ(slider->GetH(), 16);
    slider->SetArea(cJNRect(10, 10, 110, 50));
    EXPECT_EQ(slider->GetH(), 16) << "an imaged horizontal slider keeps the cell's height";
    slider->SetValue(32);
    EXPECT_EQ(slider->GetThumbRect(), cJNRect(84, 0, 100, 16));
    // A vertical slider takes the top quarter of a given rectangle and its width.
    slider->SetDirection(cKWWinSlider::kDirectionVertical);
    const cJNRect strip(0, 0, 8, 16);
    EXPECT_TRUE(slider->SetImage(image.get(), &strip));
    slider->GetImage(held, cell);
    EXPECT_EQ(cell, cJNRect(0, 0, 8, 4));
    EXPECT_EQ(slider->GetW(), 8);
    EXPECT_TRUE(slider->SetImage(nullptr, nullptr));
    EXPECT_EQ(slider->GetW(), 16);
}

TEST_F(Slider, TracksAsLongAsTheCoordinateRange) {
    // A script may make a slider as long as the coordinate range, or turn its area inside out: the
    // track, the thumb and the pointer stay in the int32 range.
    slider->SetDirection(cKWWinSlider::kDirectionHorizontal);
    slider->SetArea(0, 0, INT32_MAX, 16);
    EXPECT_TRUE(slider->SetValue(32));
    EXPECT_EQ(slider->GetThumbRect(), cJNRect(INT32_MAX - 16, 0, INT32_MAX, 16)) << "at the track's end";
    float p = -1.0f;
    slider->ConvertCursorPositionToPercentage(p, INT32_MIN, 0);
    EXPECT_EQ(p, 0.0f);
    slider->ConvertCursorPositionToPercentage(p, INT32_MAX, 0);
    EXPECT_EQ(p, 1.0f);

    slider->SetDirection(cKWWinSlider::kDirectionVertical);
    slider->SetArea(INT32_MIN, 0, INT32_MAX, INT32_MIN); // 2^31 - 1 wide, -2^31 high
    EXPECT_EQ(slider->GetThumbRect(), cJNRect(0, 0, INT32_MAX, INT32_MAX)) << "the maximum at the track's top";
    slider->ConvertCursorPositionToPercentage(p, 0, INT32_MAX);
    EXPECT_EQ(p, 1.0f);
    manager->Plot();
}

} // namespace

namespace {

// A target that closes the slider when told of a change, on each path that tells it: a value set
// by the program, a press, a drag and the release.
TEST_F(Slider, ATargetThatClosesTheSliderWhenTold) {
    parent->ChildDelete(slider); // each pass makes its own
    manager->ProcessPostedMessages();
    enum Path { kSet, kPress, kMove, kRelease };
    for (Path path : {kSet, kPress, kMove, kRelease}) {
        journal.clear();
        slider = Add(new cKWWinSlider, cJNRect(10, 10, 42, 106), parent);
        slider->AddRef(); // to see it shut down, not freed under the test
        const std::string wanted = path == kRelease ? kSliderDragEnded : kSliderChanged;
        const bool afterPress = path == kMove || path == kRelease;
        bool pressed = false;
        parent->onMessage = [&](ProbeWin& p) {
            if (journal.back() == wanted && (!afterPress || pressed))
                p.ChildDelete(slider);
        };
        if (path == kSet) {
            slider->SetValue(20);
        } else {
            Route(Mouse(kMouseDownL, 20, 10 + 80, kFlagLeftButton));
            pressed = true;
            Route(Mouse(kMouseMove, 20, 10 + 20, kFlagLeftButton));
            Route(Mouse(kMouseUpL, 20, 10 + 20));
        }
        manager->ProcessPostedMessages();
        parent->onMessage = nullptr;
        EXPECT_EQ(slider->GetParentWin(), nullptr) << "closed; path " << path;
        EXPECT_NE(manager->KWGetCapture(), slider) << path;
        Route(Mouse(kMouseMove, 20, 50, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 20, 50));
        slider->Release();
    }
}

// A target that sets the value again while it is told of a change is refused: the change it is told
// of stands, and it hears of it once.
TEST_F(Slider, ATargetSettingTheValueWhileToldIsRefused) {
    std::vector<bool> answers;
    parent->onMessage = [&](ProbeWin&) {
        if (journal.back() == kSliderChanged) {
            answers.push_back(slider->SetValue(3));
            answers.push_back(slider->SetPercentage(0.9f));
        }
    };
    EXPECT_TRUE(slider->SetValue(20));
    EXPECT_EQ(slider->GetValue(), 20);
    Route(Mouse(kMouseDownL, 20, 10 + 64, kFlagLeftButton)); // the thumb centred on y 64: a quarter
    Route(Mouse(kMouseUpL, 20, 10 + 64));
    parent->onMessage = nullptr;
    EXPECT_EQ(slider->GetValue(), 8);
    EXPECT_EQ(Changes(), 2);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(slider->SetValue(3)) << "told of nothing, the slider takes values again";
}

// Ranges given upside down or of no width keep the value inside what was given, on every path.
TEST_F(Slider, UpsideDownAndEmptyRanges) {
    struct Case {
        int32 minimum, maximum;
    };
    for (const Case& c : {Case{10, 0}, Case{0, -10}, Case{INT32_MAX, INT32_MIN}, Case{7, 7}}) {
        slider->SetMinimumValue(c.minimum);
        slider->SetMaximumValue(c.maximum);
        const int32 low = std::min(c.minimum, c.maximum), high = std::max(c.minimum, c.maximum);
        for (int32 v : {INT32_MIN, -5, 0, 5, 12, INT32_MAX}) {
            slider->SetValue(v);
            EXPECT_GE(slider->GetValue(), low) << c.minimum << ".." << c.maximum << " set " << v;
            EXPECT_LE(slider->GetValue(), high) << c.minimum << ".." << c.maximum << " set " << v;
        }
        for (int32 y : {-50, 58, 200}) {
            Route(Mouse(kMouseDownL, 20, 10 + 48, kFlagLeftButton));
            Route(Mouse(kMouseMove, 20, y, kFlagLeftButton));
            Route(Mouse(kMouseUpL, 20, y));
            EXPECT_GE(slider->GetValue(), low) << c.minimum << ".." << c.maximum << " dragged to " << y;
            EXPECT_LE(slider->GetValue(), high) << c.minimum << ".." << c.maximum << " dragged to " << y;
            EXPECT_GE(slider->GetThumbRect().top, 0);
            EXPECT_LE(slider->GetThumbRect().bottom, 96);
        }
        // The wheel is not the slider's: it moves nothing.
        const int32 before = slider->GetValue();
        Route(Mouse(kMouseWheel, 20, 50, 0, 120));
        Route(Mouse(kMouseWheel, 20, 50, 0, -120));
        EXPECT_EQ(slider->GetValue(), before);
    }
}

// An image too small for four cells leaves cells of no size; the slider still paints and drags.
TEST_F(Slider, AnImageTooSmallForItsCells) {
    struct Case {
        uint32 direction;
        uint32 w, h;
    };
    for (const Case& c : {Case{cKWWinSlider::kDirectionHorizontal, 3, 16}, Case{cKWWinSlider::kDirectionVertical, 16, 3},
                          Case{cKWWinSlider::kDirectionHorizontal, 64, 1}}) {
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(c.w, c.h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        slider->SetDirection(c.direction);
        slider->SetArea(cJNRect(10, 10, 110, 110));
        EXPECT_TRUE(slider->SetImage(image.get(), nullptr));
        slider->SetArea(cJNRect(10, 10, 110, 110));
        slider->SetValue(16);
        manager->Plot();
        Route(Mouse(kMouseDownL, 12, 12, kFlagLeftButton));
        Route(Mouse(kMouseMove, 100, 100, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 100, 100));
        manager->Plot();
        EXPECT_GE(slider->GetValue(), 0) << c.w << "x" << c.h;
        EXPECT_LE(slider->GetValue(), 32) << c.w << "x" << c.h;
        slider->SetImage(nullptr, nullptr);
    }
}

} // namespace
