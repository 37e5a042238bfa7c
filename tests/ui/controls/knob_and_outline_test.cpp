// The knob (the frame a value shows, clamping, a disabled or empty knob, clicks that pass through)
// and the outline (polygons stored from their top vertex, scan lines, the colours of the edges by
// direction, messages handed to the notification target), checked on the memory screen's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/knob.h"
#include "ui/controls/outline.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class KnobAndOutline : public ControlsWorld {
protected:
    KnobAndOutline() {
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        parent->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff000000u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        journal.clear();
    }
    uint32 Pixel(int32 x, int32 y) { return screen.pixels->GetPixel(x, y) | 0xff000000u; }
    // Eight frames of 4 x 4, frame i filled with grey level 16 i.
    static cJNAutoRefCount<cKWBuffer> GreyStrip() {
        cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
        strip->Init(32, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        for (int32 x = 0; x < 32; ++x)
            for (int32 y = 0; y < 4; ++y)
                strip->SetPixel(x, y, 0xff000000u | 0x101010u * uint32(x / 4));
        return strip;
    }
    // A knob of the grey strip's eight frames at (10, 10), 4 x 4, in the parent.
    cKWWinKnob* EightFrameKnob(cKWBuffer* strip) {
        auto* knob = new cKWWinKnob;
        knob->SetArea(cJNRect(10, 10, 14, 14));
        if (!parent->ChildAdd(knob))
            return nullptr;
        knob->SetKnobImage(strip);
        knob->SetFrameCount(8);
        return knob;
    }
    ProbeWin* parent = nullptr;
};

TEST_F(KnobAndOutline, TheKnobsFrameFollowsItsValue) {
    cJNAutoRefCount<cKWBuffer> strip = GreyStrip();
    cKWWinKnob* knob = EightFrameKnob(strip);
    ASSERT_NE(knob, nullptr);
    struct Case {
        float value;
        uint32 frame;
    };
    for (const Case& c : {Case{0.14f, 1}, Case{0.0f, 1}, Case{0.5f, 4}, Case{0.99f, 7}, Case{1.0f, 7}}) {
        knob->SetValue(c.value);
        EXPECT_EQ(knob->CurrentFrame(), c.frame) << c.value;
    }
    manager->Plot();
    // The knob's window blends what it draws (the alpha-blend flag), which may take one level off.
    EXPECT_NEAR(double(Pixel(11, 11) & 0xff), 0x70, 1.0) << "frame 7 drawn";
    knob->SetValue(2.0f);
    EXPECT_EQ(knob->GetValue(), 1.0f);
    knob->SetMaxValue(0.25f);
    EXPECT_EQ(knob->GetValue(), 0.25f) << "a lower maximum pulls the value down";
    knob->SetFlag(cIKWWin::kWinFlagEnabled, false);
    manager->Plot();
    EXPECT_EQ(Pixel(11, 11), 0xff000000u) << "disabled: frame 0";
    knob->SetFlag(cIKWWin::kWinFlagEnabled, true);
    knob->SetFrameCount(1);
    EXPECT_EQ(knob->CurrentFrame(), 0u) << "one frame: always frame 0";
    knob->SetFrameCount(0);
    knob->SetValue(0.1f);
    parent->onPaint = [](ProbeWin& w) {
        w.GetDrawContext()->SetColor(0xff202020u);
        w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
    };
    parent->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(Pixel(11, 11), 0xff202020u) << "no frames: nothing drawn";
    Click(11, 11);
    EXPECT_EQ(journal.back(), "parent upL 11,11") << "clicks go to the window beneath";
}

// A layout may give the frame count and the value before the image: the image, when it comes,
// shows the frame of the value at once, and again when it is taken away and given back.
TEST_F(KnobAndOutline, TheImageSetLastShowsTheFrameOfTheValue) {
    cJNAutoRefCount<cKWBuffer> strip = GreyStrip();
    auto* knob = new cKWWinKnob;
    knob->SetArea(cJNRect(10, 10, 14, 14));
    ASSERT_TRUE(parent->ChildAdd(knob));
    knob->SetFrameCount(8);
    knob->SetValue(0.5f);
    EXPECT_EQ(knob->CurrentFrame(), 0u) << "no image yet";
    knob->SetKnobImage(strip);
    EXPECT_EQ(knob->CurrentFrame(), 4u);
    manager->Plot();
    EXPECT_NEAR(double(Pixel(11, 11) & 0xff), 0x40, 1.0) << "frame 4 drawn";
    knob->SetKnobImage(nullptr);
    EXPECT_EQ(knob->CurrentFrame(), 0u);
    knob->SetKnobImage(strip);
    EXPECT_EQ(knob->CurrentFrame(), 4u) << "and again after the image was taken away";
}

// A panel disables its knob, the game moves the value meanwhile, and the panel enables it again:
// the knob shows the frame of the value it was given, not the disabled picture.
TEST_F(KnobAndOutline, AKnobEnabledAgainShowsTheFrameOfTheValueItWasGivenWhileDisabled) {
    cJNAutoRefCount<cKWBuffer> strip = GreyStrip();
    cKWWinKnob* knob = EightFrameKnob(strip);
    ASSERT_NE(knob, nullptr);
    knob->SetValue(0.2f);
    knob->SetFlag(cIKWWin::kWinFlagEnabled, false);
    knob->SetValue(0.5f);
    manager->Plot();
    EXPECT_EQ(Pixel(11, 11), 0xff000000u) << "disabled: frame 0";
    knob->SetFlag(cIKWWin::kWinFlagEnabled, true);
    EXPECT_EQ(knob->CurrentFrame(), 4u);
    manager->Plot();
    EXPECT_NEAR(double(Pixel(11, 11) & 0xff), 0x40, 1.0) << "frame 4 drawn";
}

TEST_F(KnobAndOutline, AKnobOverTheWholeFloatRangeShowsItsFrames) {
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    strip->Init(32, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    auto* knob = new cKWWinKnob;
    ASSERT_TRUE(parent->ChildAdd(knob));
    knob->SetKnobImage(strip);
    knob->SetFrameCount(8);
    // The width of this range is more than a float holds.
    knob->SetMinValue(-3e38f);
    knob->SetMaxValue(3e38f);
    struct Case {
        float value;
        uint32 frame;
    };
    for (const Case& c : {Case{3e38f, 7}, Case{0.0f, 4}, Case{-3e38f, 1}}) {
        knob->SetValue(c.value);
        EXPECT_EQ(knob->CurrentFrame(), c.frame) << c.value;
    }
    knob->SetMaxValue(INFINITY);
    knob->SetValue(INFINITY);
    EXPECT_EQ(knob->CurrentFrame(), 1u) << "no place on an endless range: the first frame";
    // A frame count at the end of its range, which a float rounds up past the largest count.
    knob->SetMaxValue(1.0f);
    knob->SetMinValue(0.0f);
    knob->SetFrameCount(UINT32_MAX);
    knob->SetValue(1.0f);
    EXPECT_EQ(knob->CurrentFrame(), UINT32_MAX - 1) << "the last frame";
    knob->SetValue(0.0f);
    EXPECT_EQ(knob->CurrentFrame(), 1u);
}

TEST_F(KnobAndOutline, APolygonIsStoredFromItsTopVertex) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 30, 30));
    ASSERT_TRUE(parent->ChildAdd(outline));
    const cJNPoint tri[3] = {cJNPoint(0, 10), cJNPoint(10, 10), cJNPoint(5, 5)};
    EXPECT_TRUE(outline->SetShapePoly(3, tri, true, true));
    EXPECT_EQ(outline->Polygon(), (std::vector<cJNPoint>{cJNPoint(5, 5), cJNPoint(0, 10), cJNPoint(10, 10)}));
    cJNRect bounds;
    outline->GetVertexBounds(bounds);
    EXPECT_EQ(bounds, cJNRect(0, 5, 10, 10));
    EXPECT_EQ(cJNRect(0, 0, outline->GetW(), outline->GetH()), cJNRect(0, 0, 10, 10));
    EXPECT_EQ(outline->ScanLine(5), (std::vector<int32>{5, 5})) << "the apex row: the apex begins and ends it";
    EXPECT_EQ(outline->ScanLine(7), (std::vector<int32>{3, 7}));
    EXPECT_FALSE(outline->SetShapePoly(0, tri, true, true)) << "no points: nothing changes";
    EXPECT_FALSE(outline->SetShapePoly(-3, tri, false, false));
    EXPECT_EQ(outline->GetPolyCount(), 3);
}

// A script may place nodes anywhere in the 32-bit range: the crossings of a row are still found,
// with edges longer than the range of a 32-bit difference.
TEST_F(KnobAndOutline, ScanLinesOfAPolygonReachingFarOutside) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 30, 30));
    ASSERT_TRUE(parent->ChildAdd(outline));
    const cJNPoint far[3] = {cJNPoint(0, -2000000000), cJNPoint(2000000000, 2000000000),
                             cJNPoint(-2000000000, 5)};
    EXPECT_TRUE(outline->SetShapePoly(3, far, false, false));
    EXPECT_EQ(outline->ScanLine(5), (std::vector<int32>{-2000000000, 1000000002}));
    EXPECT_EQ(outline->ScanLine(0), (std::vector<int32>{-1999999996, 1000000000}));
}

// A script's nodes size the window to them: a node two thousand million rows down makes a window
// as high, of which the screen shows a few rows; only what can be seen is worked out and filled.
TEST_F(KnobAndOutline, AFilledPolygonAsHighAsTheCoordinateRangePaintsWhatTheScreenShows) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 30, 30));
    ASSERT_TRUE(parent->ChildAdd(outline));
    outline->SetColor(0, 0x20, 0x40, 0x60);
    const cJNPoint tall[3] = {cJNPoint(0, 0), cJNPoint(100, 2000000000), cJNPoint(200, 0)};
    ASSERT_TRUE(outline->SetShapePoly(3, tall, true, true));
    ASSERT_EQ(outline->GetH(), 2000000000);
    outline->SetFlags(cKWWinOutline::kPolygon | cKWWinOutline::kFill | cKWWinOutline::kFlat);
    parent->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(Pixel(20 + 100, 20 + 100), 0xff204060u) << "inside, near the top";
    EXPECT_EQ(Pixel(20, 20 + 100), 0xff404040u) << "the steep left edge, drawn dark";
    EXPECT_EQ(Pixel(20 + 210, 20 + 100), 0xff000000u) << "right of the polygon";
    EXPECT_EQ(Pixel(10, 100), 0xff000000u) << "left of the window";
    EXPECT_EQ(outline->ScanLine(1000000000), (std::vector<int32>{50, 150})) << "a row far below the screen";
    // Every row the screen shows is filled, from the window's first filled row to the screen's last.
    EXPECT_EQ(Pixel(20 + 100, 20 + 1), 0xff204060u) << "the window's second row";
    EXPECT_EQ(Pixel(20 + 100, 239), 0xff204060u) << "the screen's last row";
}

TEST_F(KnobAndOutline, EdgesTakeTheirColourFromTheirDirection) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 40, 40));
    ASSERT_TRUE(parent->ChildAdd(outline));
    manager->Plot();
    EXPECT_EQ(Pixel(20, 20), 0xff404040u) << "a new outline: a flat dark frame";
    EXPECT_EQ(Pixel(39, 30), 0xff404040u);
    EXPECT_EQ(Pixel(30, 39), 0xff404040u);
    EXPECT_EQ(Pixel(30, 30), 0xff000000u) << "and no fill";
    outline->SetColor(3, 1, 2, 3);
    uint8 r = 9, g = 9, b = 9;
    outline->GetColor(3, r, g, b);
    EXPECT_EQ(r + g + b, 27) << "index 3 does nothing";
    const cJNPoint square[4] = {cJNPoint(0, 0), cJNPoint(0, 10), cJNPoint(10, 10), cJNPoint(10, 0)};
    struct Case {
        bool reversed;
        uint32 left, top, right, bottom;
    };
    const uint32 dark = 0xff404040u, light = 0xffc0c0c0u;
    for (const Case& c : {Case{false, dark, dark, light, light}, Case{true, light, light, dark, dark}}) {
        cJNPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = square[c.reversed ? 3 - i : i];
        outline->SetShapePoly(4, p, false, false);
        outline->SetFlags(cKWWinOutline::kSunken | cKWWinOutline::kPolygon);
        parent->InvalidateSelfAndParents();
        manager->Plot();
        EXPECT_EQ(Pixel(20, 25), c.left) << c.reversed;
        EXPECT_EQ(Pixel(25, 20), c.top) << c.reversed;
        EXPECT_EQ(Pixel(30, 25), c.right) << c.reversed;
        EXPECT_EQ(Pixel(25, 30), c.bottom) << c.reversed;
    }
}

// The frame of a rectangle meets itself at all four corners, the bottom-right one too: the lines
// end short of their last pixel, and the right and bottom sides both ended at that corner, leaving
// a notch of whatever lay beneath.
TEST_F(KnobAndOutline, TheFrameOfARectangleIsClosedAtEveryCorner) {
    const uint32 dark = 0xff404040u, light = 0xffc0c0c0u;
    struct Case {
        uint32 flags;
        uint32 topLeft, bottomRight; // the colours of the top and left, the right and bottom sides
    };
    for (const Case& c : {Case{cKWWinOutline::kFlat, dark, dark}, Case{cKWWinOutline::kSunken, dark, light},
                          Case{cKWWinOutline::kRaised, light, dark},
                          Case{cKWWinOutline::kRaised | cKWWinOutline::kFill, light, dark}}) {
        SCOPED_TRACE(c.flags);
        auto* outline = new cKWWinOutline;
        outline->SetArea(cJNRect(20, 20, 40, 30));
        ASSERT_TRUE(parent->ChildAdd(outline));
        outline->SetFlags(c.flags);
        outline->SetColor(0, 0x20, 0x40, 0x60);
        manager->Plot();
        EXPECT_EQ(Pixel(20, 20), c.topLeft);
        EXPECT_EQ(Pixel(39, 20), c.bottomRight) << "top right: the right side's";
        EXPECT_EQ(Pixel(20, 29), c.bottomRight) << "bottom left: the bottom side's";
        EXPECT_EQ(Pixel(39, 29), c.bottomRight) << "bottom right";
        EXPECT_EQ(Pixel(40, 29), 0xff000000u) << "and nothing beyond it";
        EXPECT_EQ(Pixel(39, 30), 0xff000000u);
        parent->ChildDelete(outline);
    }
}

TEST_F(KnobAndOutline, MessagesGoToTheNotificationTarget) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(100, 50, 140, 90));
    cKWMessage click = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_FALSE(outline->DoMessage(click)) << "no target: false";
    ASSERT_TRUE(parent->ChildAdd(outline));
    click = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_TRUE(outline->DoMessage(click));
    EXPECT_EQ(journal, (WinJournal{"parent downL 103,54"}));
}

} // namespace

namespace {

// Values that are not numbers, and a strip narrower than its frame count, neither upset the frame
// chosen nor the paint.
TEST_F(KnobAndOutline, AKnobGivenNoNumberOrTooManyFrames) {
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    strip->Init(32, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    auto* knob = new cKWWinKnob;
    knob->SetArea(cJNRect(10, 10, 14, 14));
    ASSERT_TRUE(parent->ChildAdd(knob));
    knob->SetKnobImage(strip);
    knob->SetFrameCount(8);
    knob->SetValue(0.5f);
    knob->SetValue(NAN);
    EXPECT_FALSE(std::isnan(knob->GetValue())) << "the value stays a number";
    EXPECT_LT(knob->CurrentFrame(), 8u);
    knob->SetMinValue(NAN);
    knob->SetValue(0.25f);
    EXPECT_LT(knob->CurrentFrame(), 8u);
    knob->SetMinValue(0.0f);
    knob->SetMaxValue(NAN);
    knob->SetValue(0.75f);
    EXPECT_LT(knob->CurrentFrame(), 8u);
    manager->Plot();
    knob->SetMaxValue(1.0f);
    knob->SetFrameCount(100); // frames of no width
    knob->SetValue(1.0f);
    EXPECT_EQ(knob->CurrentFrame(), 99u);
    manager->Plot();
}

// The fill of polygons with corners that point up or down inside their height: two peaks (an "M")
// fill nothing between them on the peaks' row, and a notch from the top (a "V" cut in) leaves no
// gap in the row of its tip; a flat top is filled whichever way round it runs. Checked on the pixels
// of a fill without edges.
TEST_F(KnobAndOutline, PeaksAndNotchesFillOnlyTheInside) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 60, 60));
    ASSERT_TRUE(parent->ChildAdd(outline));
    outline->SetColor(0, 0x20, 0x40, 0x60);
    const uint32 fill = 0xff204060u, none = 0xff000000u;
    const cJNPoint m[5] = {cJNPoint(0, 20), cJNPoint(6, 0), cJNPoint(12, 10), cJNPoint(18, 0), cJNPoint(24, 20)};
    ASSERT_TRUE(outline->SetShapePoly(5, m, false, false));
    outline->SetFlags(cKWWinOutline::kPolygon | cKWWinOutline::kFill);
    parent->InvalidateSelfAndParents();
    manager->Plot();
    for (int32 x = 7; x < 18; ++x)
        EXPECT_EQ(Pixel(20 + x, 20), none) << "between the peaks, x " << x;
    EXPECT_EQ(Pixel(20 + 12, 20 + 15), fill) << "under the notch";
    const cJNPoint v[5] = {cJNPoint(0, 0), cJNPoint(10, 10), cJNPoint(20, 0), cJNPoint(20, 20), cJNPoint(0, 20)};
    ASSERT_TRUE(outline->SetShapePoly(5, v, false, false));
    parent->InvalidateSelfAndParents();
    manager->Plot();
    for (int32 x : {2, 8, 12, 18})
        EXPECT_EQ(Pixel(20 + x, 20 + 10), fill) << "the row of the notch's tip, x " << x;
    EXPECT_EQ(Pixel(20 + 10, 20 + 5), none) << "inside the notch";
    // A flat top is filled whichever way round the corners are given.
    for (bool reversed : {false, true}) {
        const cJNPoint square[4] = {cJNPoint(0, 0), cJNPoint(10, 0), cJNPoint(10, 10), cJNPoint(0, 10)};
        cJNPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = square[reversed ? 3 - i : i];
        ASSERT_TRUE(outline->SetShapePoly(4, p, false, false));
        EXPECT_EQ(outline->ScanLine(0), (std::vector<int32>{0, 10})) << reversed;
        parent->InvalidateSelfAndParents();
        manager->Plot();
        EXPECT_EQ(Pixel(20 + 5, 20), fill) << "the top row; reversed " << reversed;
    }
    // Two towers whose flat tops are made of several edges in one line: each top begins and ends
    // its own fill, and the gap between them stays empty.
    for (bool reversed : {false, true}) {
        const cJNPoint towers[9] = {cJNPoint(0, 0),  cJNPoint(2, 0),   cJNPoint(4, 0),
                                    cJNPoint(4, 6),  cJNPoint(8, 6),   cJNPoint(8, 0),
                                    cJNPoint(10, 0), cJNPoint(12, 10), cJNPoint(0, 10)};
        cJNPoint p[9];
        for (int i = 0; i < 9; ++i)
            p[i] = towers[reversed ? 8 - i : i];
        ASSERT_TRUE(outline->SetShapePoly(9, p, false, false));
        EXPECT_EQ(outline->ScanLine(0), (std::vector<int32>{0, 4, 8, 10})) << reversed;
        parent->InvalidateSelfAndParents();
        manager->Plot();
        EXPECT_EQ(Pixel(20 + 1, 20), fill) << "the left top; reversed " << reversed;
        EXPECT_EQ(Pixel(20 + 6, 20), none) << "between the towers; reversed " << reversed;
        EXPECT_EQ(Pixel(20 + 9, 20), fill) << "the right top; reversed " << reversed;
        EXPECT_EQ(Pixel(20 + 6, 20 + 8), fill) << "below the gap; reversed " << reversed;
    }
}

// An outline sized to nothing draws nothing, whether rectangle or a filled polygon; one with
// thousands of corners fills what it encloses.
TEST_F(KnobAndOutline, OutlinesOfNoSizeAndOfThousandsOfCorners) {
    auto* outline = new cKWWinOutline;
    outline->SetArea(cJNRect(20, 20, 20, 20));
    ASSERT_TRUE(parent->ChildAdd(outline));
    outline->SetColor(0, 0x20, 0x40, 0x60);
    outline->SetFlags(cKWWinOutline::kFill | cKWWinOutline::kRaised);
    manager->Plot();
    const cJNPoint tri[3] = {cJNPoint(0, 0), cJNPoint(10, 10), cJNPoint(0, 10)};
    outline->SetShapePoly(3, tri, false, false);
    outline->SetFlags(cKWWinOutline::kPolygon | cKWWinOutline::kFill | cKWWinOutline::kRaised);
    parent->InvalidateSelfAndParents();
    manager->Plot();
    for (int32 y = 15; y < 35; ++y)
        for (int32 x = 15; x < 35; ++x)
            ASSERT_EQ(Pixel(x, y), 0xff000000u) << x << "," << y;

    // A circle of 4000 corners around (100, 100), radius 90.
    std::vector<cJNPoint> circle;
    for (int i = 0; i < 4000; ++i) {
        const double a = 2 * M_PI * i / 4000;
        circle.emplace_back(int32(100 + std::lround(90 * std::cos(a))), int32(100 + std::lround(90 * std::sin(a))));
    }
    outline->SetArea(cJNRect(20, 20, 220, 220));
    ASSERT_TRUE(outline->SetShapePoly(int32(circle.size()), circle.data(), false, false));
    EXPECT_EQ(outline->GetPolyCount(), 4000);
    outline->SetFlags(cKWWinOutline::kPolygon | cKWWinOutline::kFill | cKWWinOutline::kFlat);
    parent->InvalidateSelfAndParents();
    manager->Plot();
    for (int32 y = 20; y <= 180; y += 20)
        EXPECT_EQ(outline->ScanLine(y).size() % 2, 0u) << "row " << y << " enters and leaves";
    EXPECT_EQ(Pixel(20 + 100, 20 + 100), 0xff204060u) << "the centre";
    EXPECT_EQ(Pixel(20 + 100, 20 + 12), 0xff204060u) << "near the top";
    EXPECT_EQ(Pixel(20 + 5, 20 + 5), 0xff000000u) << "outside, in the corner";
}

} // namespace
