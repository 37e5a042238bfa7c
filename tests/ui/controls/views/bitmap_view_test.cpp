// The bitmap window, the zoomable picture view and its bicubic resampler: weights against their
// exact values, colour kept exactly, wide sources, the view's layout, zoom, scrolling by keys and
// by dragging, and pictures loaded, fitted and saved through the image factory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/factory/dravo_classes.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/views/bicubic_resampler.h"
#include "ui/controls/views/bitmap_view.h"
#include "util/io/jn_file.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

cJNAutoRefCount<cIKWBuffer> Picture32(uint32 w, uint32 h, uint32 colour) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(colour, nullptr);
    return b;
}

// ---- Resampler ----

TEST(BicubicResampler, TapsGrowWithTheShrink) {
    struct Case {
        float scale;
        uint32 taps;
    };
    for (const Case& c : {Case{2.0f, 4}, Case{1.0f, 4}, Case{0.75f, 6}, Case{0.5f, 8}, Case{0.25f, 16}, Case{0.3f, 14}})
        EXPECT_EQ(nKWResample::TapCount(c.scale), c.taps) << c.scale;
}

TEST(BicubicResampler, WeightsAreTheExactKernelValues) {
    struct Case {
        float f;
        uint32 taps, phase;
        std::vector<int32> weights;
    };
    const Case cases[] = {
        {1.0f, 4, 0, {0, 16384, 0, 0}},             // on a source pixel
        {1.0f, 4, 8, {-1024, 9216, 9216, -1024}},   // half way: -1/16, 9/16, 9/16, -1/16
        {1.0f, 4, 4, {-1152, 14208, 3712, -384}},   // a quarter: (-9, 111, 29, -3) / 128
        {0.5f, 8, 0, {-512, 0, 4608, 8192, 4608, 0, -512, 0}}, // halved: the kernel at half steps
    };
    for (const Case& c : cases)
        EXPECT_EQ(nKWResample::PhaseWeights(c.f, c.taps, c.phase), c.weights) << c.f << " phase " << c.phase;
}

TEST(BicubicResampler, EveryPhaseSumsToOneAndStaysNearTheRealKernel) {
    for (float scale : {3.0f, 1.0f, 0.8f, 0.33f, 0.25f, 0.07f}) {
        const float f = std::min(scale, 1.0f);
        const uint32 taps = nKWResample::TapCount(scale);
        for (uint32 p = 0; p < 16; ++p) {
            const std::vector<int32> w = nKWResample::PhaseWeights(f, taps, p);
            int32 sum = 0;
            double total = 0;
            std::vector<double> exact(taps);
            for (uint32 k = 0; k < taps; ++k) {
                const double x = std::fabs(-double(f) * (taps / 2.0 - 1) - p * double(f) / 16 + k * double(f));
                exact[k] = x < 1 ? 1.5 * x * x * x - 2.5 * x * x + 1 : x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2 : 0;
                total += exact[k];
                sum += w[k];
            }
            EXPECT_EQ(sum, 16384) << scale << " phase " << p;
            for (uint32 k = 0; k < taps; ++k)
                EXPECT_NEAR(w[k], exact[k] / total * 16384, 2.0) << scale << " phase " << p << " tap " << k;
        }
    }
}

TEST(BicubicResampler, AUniformPictureKeepsItsColourAtAnySize) {
    const cJNAutoRefCount<cIKWBuffer> source = Picture32(37, 23, 0x80c0407fu);
    for (auto [w, h] : {std::pair{100u, 90u}, {37u, 23u}, {5u, 3u}, {1u, 1u}, {400u, 7u}}) {
        const cJNAutoRefCount<cIKWBuffer> dest = Picture32(w, h, 0);
        ASSERT_TRUE(nKWResample::Resample(dest, source));
        for (uint32 y = 0; y < h; y += 1)
            for (uint32 x = 0; x < w; x += 1)
                ASSERT_EQ(dest->GetPixel(int32(x), int32(y)), 0x80c0407fu) << w << "x" << h << " at " << x << "," << y;
    }
}

TEST(BicubicResampler, EdgesStaySharpAndTheWidestSourceReadsItsLastColumns) {
    // Black left half, white right half, as wide as a picture may be.
    const cJNAutoRefCount<cIKWBuffer> wide = Picture32(16384, 1, 0xff000000u);
    wide->Fill(0xffffffffu, cJNRect(8192, 0, 16384, 1), nullptr);
    const cJNAutoRefCount<cIKWBuffer> small = Picture32(100, 1, 0);
    ASSERT_TRUE(nKWResample::Resample(small, wide));
    EXPECT_EQ(small->GetPixel(0, 0), 0xff000000u);
    EXPECT_EQ(small->GetPixel(45, 0), 0xff000000u);
    EXPECT_EQ(small->GetPixel(55, 0), 0xffffffffu);
    EXPECT_EQ(small->GetPixel(99, 0), 0xffffffffu) << "the last columns";

    const cJNAutoRefCount<cIKWBuffer> two = Picture32(2, 1, 0xff000000u);
    two->SetPixel(1, 0, 0xffffffffu);
    const cJNAutoRefCount<cIKWBuffer> big = Picture32(8, 1, 0);
    ASSERT_TRUE(nKWResample::Resample(big, two));
    // The cubic overshoots beside the edge and is limited to 0 and 255.
    EXPECT_EQ(big->GetPixel(0, 0), 0xff000000u);
    EXPECT_EQ(big->GetPixel(7, 0), 0xffffffffu);
    EXPECT_LT(big->GetPixel(3, 0) & 0xff, 0x80u);
    EXPECT_GT(big->GetPixel(4, 0) & 0xff, 0x80u);
}

TEST(BicubicResampler, RGB555AndXRGBDestinationsKeepTheirTopBitsFromATransparentSource) {
    // The texture cache uploads 555 as 1555 and some paths read x888 as 8888: a pixel with the
    // unused top bits clear would be drawn transparent.
    const cJNAutoRefCount<cIKWBuffer> source = Picture32(6, 6, 0x00336699u);
    source->Fill(0x40ccddeeu, cJNRect(0, 0, 3, 6), nullptr);
    struct Case {
        cKWBufferColorType::eColorType type;
        uint32 bits, top, colour;
    };
    for (const Case& c : {Case{cKWBufferColorType::kColorTypeRGB555, 16, 0x8000u, 0x7fffu},
                          Case{cKWBufferColorType::kColorTypeXRGB8888, 32, 0xff000000u, 0x00ffffffu}}) {
        for (auto [w, h] : {std::pair{6u, 6u}, {13u, 9u}, {2u, 3u}}) {
            cJNAutoRefCount<cIKWBuffer> dest(new cKWBuffer);
            ASSERT_TRUE(dest->Init(w, h, cKWBufferColorType(c.type, c.bits)));
            ASSERT_TRUE(nKWResample::Resample(dest, source));
            for (uint32 y = 0; y < h; ++y)
                for (uint32 x = 0; x < w; ++x)
                    ASSERT_EQ(dest->GetPixel(int32(x), int32(y)) & c.top, c.top)
                        << c.type << " " << w << "x" << h << " at " << x << "," << y;
            // The colour comes through as before (where the filter reads only the right half).
            if (w >= 6)
                EXPECT_EQ(dest->GetPixel(int32(w - 1), 0) & c.colour,
                          dest->ConvertRGBValueToNative(0x33, 0x66, 0x99) & c.colour);
        }
    }
}

TEST(BicubicResampler, BuffersWithoutPixelsAreRefused) {
    cJNAutoRefCount<cIKWBuffer> empty(new cKWBuffer);
    const cJNAutoRefCount<cIKWBuffer> some = Picture32(4, 4, 0);
    EXPECT_FALSE(nKWResample::Resample(empty, some));
    EXPECT_FALSE(nKWResample::Resample(some, empty));
    EXPECT_FALSE(nKWResample::Resample(some, nullptr));
}

// ---- Bitmap window ----

// A parent that notes every message kind it receives, with the two data words.
class NotingWin : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        seen.push_back({m.type, int32(intptr_t(m.data1)), int32(intptr_t(m.data2)), m.data3});
        return true;
    }
    struct Seen {
        uint32 type;
        int32 a, b;
        uintptr_t c;
    };
    std::vector<Seen> seen;
};

class BitmapWindow : public ControlsWorld {};

TEST_F(BitmapWindow, TheImageAreaIsCutToTheBufferAndTheRestShowsTheFill) {
    const cJNAutoRefCount<cIKWBuffer> picture = Picture32(20, 10, 0xff00ff00u);
    auto* w = Add(new cKWWinBMP, cJNRect(10, 10, 50, 40));
    w->SetBMP(picture);
    cJNRect area;
    w->GetImageArea(area);
    EXPECT_EQ(area, cJNRect(0, 0, 20, 10));
    w->SetImageArea(cJNRect(-5, -5, 100, 100));
    w->GetImageArea(area);
    EXPECT_EQ(area, cJNRect(0, 0, 20, 10));

    w->SetFillColorRGB(0x0000ff);
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(45, 35), 0xff000000u) << "the default flags fill nothing";
    w->SetWinBMPFlag(cKWWinBMP::kFlagNoFill, false);
    w->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(10, 10), 0xff00ff00u);
    EXPECT_EQ(screen.pixels->GetPixel(29, 19), 0xff00ff00u);
    EXPECT_EQ(screen.pixels->GetPixel(30, 10), 0xff0000ffu);
    EXPECT_EQ(screen.pixels->GetPixel(45, 35), 0xff0000ffu);
}

TEST_F(BitmapWindow, WithFlag1TheMouseReachesTheParentInItsCoordinatesButKeysDoNot) {
    auto* parent = Add(new NotingWin, cJNRect(0, 0, 300, 200));
    auto* w = Add(new cKWWinBMP, cJNRect(100, 40, 150, 90), parent);
    w->SetWinBMPFlag(cKWWinBMP::kFlagMouseToParent, true);
    cKWMessage click{kMouseDownL, Word(5), Word(5), 0};
    EXPECT_TRUE(w->DoMessage(click));
    ASSERT_FALSE(parent->seen.empty());
    EXPECT_EQ(parent->seen.back().type, kMouseDownL);
    EXPECT_EQ(parent->seen.back().a, 105);
    EXPECT_EQ(parent->seen.back().b, 45);

    // The notification target is the parent too: it heard of the press first.
    EXPECT_EQ(parent->seen.front().type, cKWWinBMP::kMsgMouseDown);
    parent->seen.clear();
    cKWMessage key{kKeyDown, 65, 0, 1};
    w->DoMessage(key);
    ASSERT_EQ(parent->seen.size(), 1u) << "only the key notification, never the key itself";
    EXPECT_EQ(parent->seen[0].type, kKeyDown);
    EXPECT_EQ(parent->seen[0].a, 65);
}

TEST_F(BitmapWindow, WithFlag4TheMousePassesThrough) {
    ProbeWin* under = AddProbe("under", cJNRect(0, 0, 100, 100));
    auto* w = Add(new cKWWinBMP, cJNRect(10, 10, 60, 60));
    // Moves over the window, then the flag set: the next move passes through at once.
    Route(Mouse(nKWWinMsg::kMouseMove, 21, 21));
    Route(Mouse(nKWWinMsg::kMouseMove, 22, 22));
    EXPECT_EQ(CountEntries(journal, "under move 22,22"), 0);
    w->SetWinBMPFlag(cKWWinBMP::kFlagNoHit, true);
    Route(Mouse(nKWWinMsg::kMouseMove, 23, 23));
    EXPECT_EQ(CountEntries(journal, "under move 23,23"), 1);
    w->SetWinBMPFlag(cKWWinBMP::kFlagNoHit, false);
    Click(20, 20);
    EXPECT_EQ(CountEntries(journal, "under downL 20,20"), 0);
    w->SetWinBMPFlag(cKWWinBMP::kFlagNoHit, true);
    Click(20, 20);
    EXPECT_EQ(CountEntries(journal, "under downL 20,20"), 1);
    (void)under;
}

TEST_F(BitmapWindow, AFrameSpreadsTheNineCellsOverTheWindow) {
    // A 3 x 3 picture: a red border around a green centre, drawn as a frame over 30 x 20.
    const cJNAutoRefCount<cIKWBuffer> picture = Picture32(3, 3, 0xffff0000u);
    picture->SetPixel(1, 1, 0xff00ff00u);
    auto* w = Add(new cKWWinBMP, cJNRect(0, 0, 30, 20));
    w->SetBMP(picture);
    w->SetWinBMPFlag(cKWWinBMP::kFlagEdge, true);
    w->SetWinBMPFlag(cKWWinBMP::kFlagUseArea, false);
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(0, 0), 0xffff0000u);
    EXPECT_EQ(screen.pixels->GetPixel(29, 19), 0xffff0000u);
    EXPECT_EQ(screen.pixels->GetPixel(15, 0), 0xffff0000u);
    EXPECT_EQ(screen.pixels->GetPixel(15, 10), 0xff00ff00u);
    EXPECT_EQ(screen.pixels->GetPixel(28, 18), 0xff00ff00u);
}

// Flag 0x10 shows the image area at the window's corner, 0x20 at the area's own place in the
// window; a window without a picture has none to hand out.
TEST_F(BitmapWindow, TheImageAreaIsDrawnAtTheCornerOrAtItsOwnOffset) {
    cJNAutoRefCount<cIKWBuffer> picture = Picture32(20, 10, 0xffff0000u);
    for (int32 y = 0; y < 10; ++y)
        for (int32 x = 10; x < 20; ++x)
            picture->SetPixel(x, y, 0xff00ff00u);
    auto* w = Add(new cKWWinBMP, cJNRect(10, 10, 50, 40));
    void* face = nullptr;
    EXPECT_FALSE(w->GetBMP(kIKWBufferIID, &face)) << "no picture yet";
    w->SetBMP(picture);
    ASSERT_TRUE(w->GetBMP(kIKWBufferIID, &face));
    EXPECT_EQ(static_cast<cIKWBuffer*>(face), picture.get());
    static_cast<cIKWBuffer*>(face)->Release();
    w->SetFillColorRGB(0x0000ff);
    w->SetWinBMPFlag(cKWWinBMP::kFlagNoFill, false);
    w->SetImageArea(cJNRect(10, 0, 20, 10));

    const struct {
        uint32 flag;
        int32 greenFrom; // the screen column where the green half begins
    } cases[] = {{cKWWinBMP::kFlagUseArea, 10}, {cKWWinBMP::kFlagAreaAtOffset, 20}};
    for (const auto& c : cases) {
        w->SetWinBMPFlag(cKWWinBMP::kFlagUseArea | cKWWinBMP::kFlagAreaAtOffset, false);
        w->SetWinBMPFlag(c.flag, true);
        w->InvalidateSelfAndParents();
        manager->Plot();
        EXPECT_EQ(screen.pixels->GetPixel(c.greenFrom, 10), 0xff00ff00u) << std::hex << c.flag;
        EXPECT_EQ(screen.pixels->GetPixel(c.greenFrom + 9, 19), 0xff00ff00u) << std::hex << c.flag;
        EXPECT_EQ(screen.pixels->GetPixel(c.greenFrom + 10, 10), 0xff0000ffu) << std::hex << c.flag;
        EXPECT_EQ(screen.pixels->GetPixel(c.greenFrom, 20), 0xff0000ffu) << std::hex << c.flag;
        if (c.greenFrom > 10)
            EXPECT_EQ(screen.pixels->GetPixel(10, 10), 0xff0000ffu) << "nothing drawn left of the offset";
    }
}

// The pointer's press, release and moves are told to the notification target with the point in the
// window and the window's id.
TEST_F(BitmapWindow, MouseNoticesCarryThePointAndTheWindowsID) {
    auto* target = Add(new NotingWin, cJNRect(0, 0, 10, 10));
    auto* w = Add(new cKWWinBMP, cJNRect(100, 40, 150, 90));
    w->SetID(0x4242);
    w->SetNotificationTarget(target);
    const uint32 kinds[][2] = {{kMouseDownL, cKWWinBMP::kMsgMouseDown},
                               {kMouseUpL, cKWWinBMP::kMsgMouseUp},
                               {kMouseMove, cKWWinBMP::kMsgMouseMove}};
    for (const auto& k : kinds) {
        target->seen.clear();
        cKWMessage m{k[0], Word(7), Word(9), 0};
        EXPECT_FALSE(w->DoMessage(m)) << "nothing handed to a parent without flag 1";
        ASSERT_EQ(target->seen.size(), 1u) << k[0];
        EXPECT_EQ(target->seen[0].type, k[1]);
        EXPECT_EQ(target->seen[0].a, 7);
        EXPECT_EQ(target->seen[0].b, 9);
        EXPECT_EQ(target->seen[0].c, 0x4242u);
    }
}

// ---- Zoomable view ----

class BitmapView : public ControlsWorld {
protected:
    BitmapView() : ControlsWorld(400, 300) {}
    cWinBMPView* View(cJNRect area, uint32 w, uint32 h, int32 alignment = 0) {
        auto* v = Add(new cWinBMPView, area);
        v->SetAlignment(cIWinBMPView::Alignment(alignment));
        picture = Picture32(w, h, 0xff204060u);
        v->SetBMP(picture);
        return v;
    }
    cJNAutoRefCount<cIKWBuffer> picture;
};

TEST_F(BitmapView, LayoutOfASmallPictureAndTheOriginRangeWhenZoomed) {
    cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 100, 100);
    EXPECT_EQ(v->ImageRect(), cJNRect(0, 0, 100, 100));
    v->SetAlignment(cIWinBMPView::kAlignCentre);
    EXPECT_EQ(v->ImageRect(), cJNRect(50, 50, 150, 150));
    v->SetAlignment(cIWinBMPView::kAlignTopLeft);
    v->SetZoom(4.0f);
    v->SetOrigin(-50, -50);
    EXPECT_EQ(v->Origin(), cJNPoint(0, 0));
    v->SetOrigin(1000, 1000);
    EXPECT_EQ(v->Origin(), cJNPoint(200, 200));
    EXPECT_EQ(v->ImageRect(), cJNRect(-200, -200, 200, 200));
}

TEST_F(BitmapView, ZoomKeysStopAtTheRangeAndKeepTheCentre) {
    cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300, cIWinBMPView::kAlignCentre);
    EXPECT_TRUE(v->CenterOnImagePixel(30, 40));
    v->SetZoom(2.0f);
    // The pixel under the centre stays there.
    int32 ix = 0, iy = 0;
    EXPECT_TRUE(v->WindowPixelToImagePixel(100, 100, ix, iy));
    EXPECT_EQ(cJNPoint(ix, iy), cJNPoint(100, 100)) << "centred at 1x the origin was limited to half the window";
    v->SetZoom(4.0f);
    EXPECT_TRUE(v->CenterOnImagePixel(30, 40));
    EXPECT_TRUE(v->WindowPixelToImagePixel(100, 100, ix, iy));
    EXPECT_EQ(cJNPoint(ix, iy), cJNPoint(30, 40));

    for (int i = 0; i < 10; ++i)
        v->KWOnKeyDown(cWinBMPView::kKeyZoomIn, 0);
    EXPECT_EQ(v->Zoom(), 16.0f);
    for (int i = 0; i < 12; ++i)
        v->KWOnKeyDown(cWinBMPView::kKeyZoomOut, 0);
    EXPECT_EQ(v->Zoom(), 0.125f);
    EXPECT_FALSE(v->ZoomOut(0.0f)) << "a factor that would divide by zero";
    EXPECT_FALSE(v->ZoomOut(std::nanf("")));
    v->SetZoomRangeMinMax(0.1f, 1000.0f);
    EXPECT_EQ(v->ZoomMin(), 0.25f);
    EXPECT_EQ(v->ZoomMax(), 256.0f);
}

TEST_F(BitmapView, ALeftClickCentresOnThePixelUnderIt) {
    cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300);
    Route(Mouse(kMouseDownL, 150, 120, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 150, 120));
    EXPECT_EQ(v->Origin(), cJNPoint(50, 20)) << "picture pixel (150, 120) at the window's centre";
    v->EnableScrolling(false);
    Route(Mouse(kMouseDownL, 190, 190, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 190, 190));
    EXPECT_EQ(v->Origin(), cJNPoint(50, 20)) << "not while scrolling is off";
}

TEST_F(BitmapView, ThePictureIsPaintedZoomedAndScrolled) {
    constexpr uint32 kLeft = 0xff204060u, kRight = 0xffa0c0e0u, kFill = 0xff102030u;
    cWinBMPView* v = View(cJNRect(10, 10, 250, 250), 100, 100);
    picture->Fill(kRight, cJNRect(50, 0, 100, 100), nullptr);
    v->SetFillColor(cJNColor(kFill));
    v->SetWinBMPFlag(cKWWinBMP::kFlagNoFill, false);
    v->SetZoom(2.0f);
    ASSERT_EQ(v->ImageRect(), cJNRect(0, 0, 200, 200));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(10 + 99, 50), kLeft);
    EXPECT_EQ(screen.Pixel(10 + 100, 50), kRight) << "picture column 50 at twice the size";
    EXPECT_EQ(screen.Pixel(10 + 199, 10 + 199), kRight);
    EXPECT_EQ(screen.Pixel(10 + 220, 50), kFill) << "the rest of the window shows the fill";
    v->SetArea(cJNRect(10, 10, 110, 110));
    v->SetOrigin(20, 0);
    ASSERT_EQ(v->Origin(), cJNPoint(20, 0));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(10 + 79, 50), kLeft);
    EXPECT_EQ(screen.Pixel(10 + 80, 50), kRight) << "scrolled by 20 zoomed pixels";
}

TEST_F(BitmapView, ArrowKeysScrollByAThirtySecondOfThePicture) {
    struct Case {
        uint32 width;
        int32 step;
    };
    for (const Case& c : {Case{64, 2}, Case{20, 1}, Case{320, 10}}) {
        cWinBMPView* v = View(cJNRect(0, 0, 10, 10), c.width, c.width);
        v->KWOnKeyDown(cWinBMPView::kKeyRight, 0);
        v->KWOnKeyDown(cWinBMPView::kKeyDown, 0);
        EXPECT_EQ(v->Origin(), cJNPoint(c.step, c.step)) << c.width;
        v->KWOnKeyDown(cWinBMPView::kKeyLeft, 0);
        EXPECT_EQ(v->Origin().x, 0) << c.width;
        v->EnableScrolling(false);
        v->KWOnKeyDown(cWinBMPView::kKeyRight, 0);
        EXPECT_EQ(v->Origin().x, 0) << c.width;
    }
}

TEST_F(BitmapView, StepsAndPointsFarOutsideTheInt32RangeAreLimited) {
    for (auto align : {cIWinBMPView::kAlignTopLeft, cIWinBMPView::kAlignCentre}) {
        cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 1000, 1000, align);
        v->SetZoomRangeMinMax(0.25f, 256.0f);
        v->SetZoom(256.0f);
        const int32 right = align == cIWinBMPView::kAlignTopLeft ? 256000 - 200 : 256000 - 100;
        const int32 left = align == cIWinBMPView::kAlignTopLeft ? 0 : 100;
        EXPECT_TRUE(v->Scroll(INT32_MAX, INT32_MIN));
        EXPECT_EQ(v->Origin(), cJNPoint(right, left));
        EXPECT_TRUE(v->Scroll(INT32_MAX, INT32_MIN)) << "a second step from the far edge";
        EXPECT_EQ(v->Origin(), cJNPoint(right, left));
        EXPECT_TRUE(v->Scroll(INT32_MIN, INT32_MAX));
        EXPECT_EQ(v->Origin(), cJNPoint(left, right));
        int32 ix = 0, iy = 0;
        EXPECT_FALSE(v->WindowPixelToImagePixel(INT32_MAX, INT32_MIN, ix, iy));
        EXPECT_GT(ix, 999);
        EXPECT_LT(iy, 0);
    }
}

TEST_F(BitmapView, DraggingWithTheRightButtonScrollsOnlyPastEightPixelsAndAtMostEvery20Ms) {
    cWinBMPView* v = View(cJNRect(0, 0, 100, 100), 640, 640);
    Route(Mouse(kMouseMove, 50, 50));
    Route(Mouse(kMouseDownR, 50, 50, kFlagRightButton));
    Route(Mouse(kMouseMove, 55, 50, kFlagRightButton));
    for (int i = 0; i < 5; ++i) {
        clock.Advance(21);
        manager->ProcessPostedMessages();
    }
    EXPECT_EQ(v->Origin(), cJNPoint(0, 0)) << "5 pixels from the anchor";
    Route(Mouse(kMouseMove, 59, 50, kFlagRightButton));
    for (int i = 0; i < 4; ++i) {
        clock.Advance(21);
        manager->ProcessPostedMessages();
    }
    EXPECT_EQ(v->Origin(), cJNPoint(80, 0)) << "four steps of 640 / 32";
    manager->ProcessPostedMessages();
    manager->ProcessPostedMessages();
    EXPECT_EQ(v->Origin(), cJNPoint(80, 0)) << "no time passed, no step";
    Route(Mouse(kMouseUpR, 59, 50));
    clock.Advance(21);
    manager->ProcessPostedMessages();
    manager->ProcessPostedMessages();
    EXPECT_EQ(v->Origin(), cJNPoint(80, 0)) << "released: the loop ended";
}

// The millisecond clock turns over every 49.7 days of the machine's uptime; a drag across that
// moment goes on scrolling a step every 20 ms.
TEST_F(BitmapView, DraggingGoesOnScrollingWhenTheMillisecondClockTurnsOver) {
    cWinBMPView* v = View(cJNRect(0, 0, 100, 100), 640, 640);
    clock.Set(0xFFFFFFFFu - 104); // the fourth step falls 21 ms before the turn
    Route(Mouse(kMouseMove, 50, 50));
    Route(Mouse(kMouseDownR, 50, 50, kFlagRightButton));
    Route(Mouse(kMouseMove, 59, 50, kFlagRightButton));
    for (int i = 0; i < 10; ++i) {
        clock.Advance(21);
        manager->ProcessPostedMessages();
    }
    EXPECT_EQ(v->Origin(), cJNPoint(200, 0)) << "ten steps of 640 / 32, six of them after the turn";
    Route(Mouse(kMouseUpR, 59, 50));
}

class BitmapViewFiles : public BitmapView {
protected:
    BitmapViewFiles() {
        JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
        KWRegisterDravoClasses();
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        folder = (tmp != nullptr ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path()) /
                 ("bitmap_view_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~BitmapViewFiles() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(BitmapViewFiles, SavingAppendsTheExtensionAndLoadingFitsLargePicturesToTheView) {
    const cJNAutoRefCount<cIKWBuffer> large = Picture32(1024, 768, 0xff336699u);
    cJNString path((folder / "large").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(large, 1, path, 0, nullptr));
    EXPECT_EQ(std::string(path.Data()), (folder / "large.png").string());
    EXPECT_TRUE(std::filesystem::exists(folder / "large.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "large.saving.png"));

    cJNString jpeg((folder / "shot.JPG").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture32(320, 200, 0xff808080u), 0, jpeg, 0, nullptr));
    EXPECT_EQ(std::string(jpeg.Data()), (folder / "shot.JPG.jpg").string()) << "the comparison minds the case";

    cWinBMPView* v = Add(new cWinBMPView, cJNRect(0, 0, 640, 480));
    v->SetShouldFitImageInView(true);
    ASSERT_TRUE(v->SetBMPFromFile(path));
    EXPECT_EQ(v->GetImageWidth(), 640u);
    EXPECT_EQ(v->GetImageHeight(), 480u);
    cIKWBuffer* shown = nullptr;
    ASSERT_TRUE(v->GetBMP(&shown));
    EXPECT_EQ(shown->GetPixel(320, 240), 0xff336699u) << "a uniform picture stays uniform";
    ASSERT_TRUE(v->SetBMPFromFile(jpeg));
    EXPECT_EQ(v->GetImageWidth(), 320u) << "a small picture keeps its size";

    EXPECT_FALSE(v->SetBMPFromFile(cJNString((folder / "missing.png").string().c_str())));
    EXPECT_EQ(v->GetImageWidth(), 0u);
}

TEST_F(BitmapViewFiles, AFailedSaveLeavesTheOldFileWhole) {
    cJNString path((folder / "keep.png").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture32(8, 8, 0xff000000u), 1, path, 0, nullptr));
    const auto before = std::filesystem::file_size(folder / "keep.png");
    cJNAutoRefCount<cIKWBuffer> nothing(new cKWBuffer); // no pixels: the save fails
    EXPECT_FALSE(cWinBMPView::WriteBMPToFile(nothing, 1, path, 0, nullptr));
    EXPECT_EQ(std::filesystem::file_size(folder / "keep.png"), before);
    EXPECT_FALSE(cWinBMPView::WriteBMPToFile(nothing, 9, path, 0, nullptr)) << "no such format";
}

// The save's own work never takes a name of the player's: a picture beside the target, whatever it
// is called, stays as it was.
TEST_F(BitmapViewFiles, ASaveLeavesThePicturesBesideItAlone) {
    cJNString beside((folder / "keep.saving.png").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture32(8, 8, 0xff102030u), 1, beside, 0, nullptr));
    const auto size = std::filesystem::file_size(folder / "keep.saving.png");
    cJNString path((folder / "keep").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture32(64, 64, 0xff405060u), 1, path, 0, nullptr));
    ASSERT_TRUE(std::filesystem::exists(folder / "keep.saving.png"));
    EXPECT_EQ(std::filesystem::file_size(folder / "keep.saving.png"), size);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

} // namespace
