// The picture windows at their limits: zooming to both ends and back, zoom ranges and factors that
// are no numbers or upside down, views shrunk to nothing or gone in the middle of a drag, the shared
// image factory outliving a view, frames cut from pictures too small to hold nine cells, and every
// mouse kind handed to the parent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/factory/dravo_classes.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/views/bitmap_view.h"
#include "util/text/jn_string.h"

namespace view_limits {

using namespace ctltest;
using namespace nKWWinMsg;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

cJNAutoRefCount<cIKWBuffer> Picture(uint32 w, uint32 h, uint32 colour = 0xff204060u) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(colour, nullptr);
    return b;
}

class ViewLimits : public ControlsWorld {
protected:
    ViewLimits() : ControlsWorld(400, 300) {}
    cWinBMPView* View(cJNRect area, uint32 w, uint32 h, int32 alignment) {
        auto* v = Add(new cWinBMPView, area);
        v->SetAlignment(cIWinBMPView::Alignment(alignment));
        picture = Picture(w, h);
        v->SetBMP(picture);
        return v;
    }
    static bool ZoomInRange(const cWinBMPView* v) {
        return std::isfinite(v->Zoom()) && v->Zoom() >= v->ZoomMin() && v->Zoom() <= v->ZoomMax();
    }
    cJNAutoRefCount<cIKWBuffer> picture;
};

TEST_F(ViewLimits, ZoomingToBothEndsAndBackKeepsThePixelUnderTheCentre) {
    for (int32 align : {0, 1}) {
        cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 640, 480, align);
        ASSERT_TRUE(v->CenterOnImagePixel(400, 300));
        int32 cx = 0, cy = 0;
        ASSERT_TRUE(v->WindowPixelToImagePixel(100, 100, cx, cy));
        const cJNPoint origin = v->Origin();
        for (int i = 0; i < 8; ++i)
            v->KWOnKeyDown(cWinBMPView::kKeyZoomIn, 0);
        EXPECT_EQ(v->Zoom(), 16.0f);
        for (int i = 0; i < 4; ++i)
            v->KWOnKeyDown(cWinBMPView::kKeyZoomOut, 0);
        EXPECT_EQ(v->Zoom(), 1.0f);
        EXPECT_EQ(v->Origin(), origin) << align << ": back at 1x the view shows what it showed";
        int32 ix = 0, iy = 0;
        ASSERT_TRUE(v->WindowPixelToImagePixel(100, 100, ix, iy));
        EXPECT_EQ(cJNPoint(ix, iy), cJNPoint(cx, cy)) << align;
        manager->DestroyWindow(v);
    }
}

TEST_F(ViewLimits, ZoomsAndFactorsThatAreNoNumbersLeaveAUsableZoom) {
    const float zooms[] = {kNaN, kInf, -kInf, 0.0f, -3.0f, 1e30f, 1e-30f, 2.0f};
    for (bool wide : {false, true}) {
        cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300, 1);
        if (wide)
            v->SetZoomRangeMinMax(0.0f, kInf);
        for (float z : zooms) {
            v->SetZoom(z);
            EXPECT_TRUE(ZoomInRange(v)) << wide << " zoom " << z << " gave " << v->Zoom();
            v->ZoomIn(z);
            v->ZoomOut(z);
            EXPECT_TRUE(ZoomInRange(v)) << wide << " factor " << z << " gave " << v->Zoom();
            v->KWOnKeyDown(cWinBMPView::kKeyZoomIn, 0);
            v->KWOnKeyDown(cWinBMPView::kKeyRight, 0);
            manager->Plot();
        }
        manager->DestroyWindow(v);
    }
}

// A zoom range asked for beyond the limits, upside down or as no number still gives a range within
// 0.25 to 256 that holds at least one zoom, and zooming stays inside it.
TEST_F(ViewLimits, ZoomRangesOutsideTheLimitsStayWithinThem) {
    struct Case {
        float lo, hi;
        float min, max;
    };
    const Case cases[] = {
        {0.1f, 1000.0f, 0.25f, 256.0f}, {300.0f, 400.0f, 256.0f, 256.0f}, {10.0f, 1.0f, 1.0f, 1.0f},
        {-5.0f, -1.0f, 0.25f, 0.25f},   {kNaN, kNaN, 0.25f, 256.0f},      {kNaN, 4.0f, 0.25f, 4.0f},
    };
    for (const Case& c : cases) {
        cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300, 1);
        EXPECT_TRUE(v->SetZoomRangeMinMax(c.lo, c.hi));
        EXPECT_EQ(v->ZoomMin(), c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(v->ZoomMax(), c.max) << c.lo << ".." << c.hi;
        for (float z : {1e30f, 0.0f, -2.0f, kInf, 3.0f}) {
            v->SetZoom(z);
            EXPECT_TRUE(ZoomInRange(v)) << c.lo << ".." << c.hi << " zoom " << z << " gave " << v->Zoom();
        }
        manager->DestroyWindow(v);
    }
}

TEST_F(ViewLimits, AViewShrunkToNothingStillTakesKeysClicksAndDrags) {
    for (int32 align : {0, 1}) {
        cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300, align);
        v->SetZoom(4.0f);
        v->SetOrigin(500, 500);
        v->SetArea(cJNRect(10, 10, 10, 10));
        manager->Plot();
        for (uint32 key : {cWinBMPView::kKeyZoomIn, cWinBMPView::kKeyZoomOut, cWinBMPView::kKeyLeft,
                           cWinBMPView::kKeyDown})
            v->KWOnKeyDown(key, 0);
        v->CenterOnImagePixel(150, 150);
        v->CenterOnWindowPixel(0, 0);
        v->KWOnMouseDownR(0, 0, 0);
        clock.Advance(50);
        manager->ProcessPostedMessages();
        v->KWOnMouseUpR(0, 0, 0);
        manager->Plot();
        // Grown again, the zoomed picture is laid out to cover the new size.
        v->SetArea(cJNRect(0, 0, 100, 100));
        EXPECT_EQ(v->Zoom(), 4.0f) << align;
        EXPECT_EQ(v->ImageRect().Width(), 1200) << align;
        EXPECT_LE(v->ImageRect().left, 0) << align;
        EXPECT_GE(v->ImageRect().right, 100) << align;
        EXPECT_LE(v->ImageRect().top, 0) << align;
        EXPECT_GE(v->ImageRect().bottom, 100) << align;
        manager->DestroyWindow(v);
    }
}

class ViewFiles : public ViewLimits {
protected:
    ViewFiles() {
        JNGetCOMDllDirector()->AddDirector(GetDravoCOMDllDirector());
        KWRegisterDravoClasses();
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        folder = (tmp != nullptr ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path()) /
                 ("view_limits_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    ~ViewFiles() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

// Fitting a picture into a view of no width or height: there is nothing to shrink it into.
TEST_F(ViewFiles, FittingIntoAViewOfNoSizeKeepsThePictureAsItIs) {
    cJNString path((folder / "shot").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture(64, 48, 0xff336699u), 1, path, 0, nullptr));
    for (const cJNRect area : {cJNRect(0, 0, 0, 0), cJNRect(0, 0, 0, 40), cJNRect(0, 0, 40, 0)}) {
        cWinBMPView* v = Add(new cWinBMPView, area);
        v->SetShouldFitImageInView(true);
        EXPECT_TRUE(v->SetBMPFromFile(path)) << area.right << "x" << area.bottom;
        EXPECT_EQ(v->GetImageWidth(), 64u) << area.right << "x" << area.bottom;
        EXPECT_EQ(v->GetImageHeight(), 48u) << area.right << "x" << area.bottom;
        manager->DestroyWindow(v);
    }
    // One pixel: the picture is shrunk to it.
    cWinBMPView* v = Add(new cWinBMPView, cJNRect(0, 0, 1, 1));
    v->SetShouldFitImageInView(true);
    ASSERT_TRUE(v->SetBMPFromFile(path));
    EXPECT_EQ(v->GetImageWidth(), 1u);
    cIKWBuffer* shown = nullptr;
    ASSERT_TRUE(v->GetBMP(&shown));
    EXPECT_EQ(shown->GetPixel(0, 0), 0xff336699u);
}

// The view goes while its drag loop still has a step posted: the step finds no view and is dropped.
TEST_F(ViewLimits, AViewDestroyedInTheMiddleOfADrag) {
    cWinBMPView* v = View(cJNRect(0, 0, 100, 100), 640, 640, 0);
    Route(Mouse(kMouseMove, 50, 50));
    Route(Mouse(kMouseDownR, 50, 50, kFlagRightButton));
    Route(Mouse(kMouseMove, 70, 50, kFlagRightButton));
    clock.Advance(21);
    manager->ProcessPostedMessages();
    EXPECT_GT(v->Origin().x, 0) << "the drag is running";
    manager->DestroyWindow(v);
    clock.Advance(21);
    manager->ProcessPostedMessages();
    manager->ProcessPostedMessages();
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// Views share one image factory: one view going leaves the others able to load and save.
TEST_F(ViewFiles, TheSharedFactoryOutlivesAnyOneView) {
    cJNString path((folder / "shared").string().c_str());
    ASSERT_TRUE(cWinBMPView::WriteBMPToFile(Picture(16, 8, 0xff112233u), 1, path, 0, nullptr));
    cWinBMPView* first = Add(new cWinBMPView, cJNRect(0, 0, 50, 50));
    cWinBMPView* second = Add(new cWinBMPView, cJNRect(50, 0, 100, 50));
    ASSERT_TRUE(first->SetBMPFromFile(path));
    ASSERT_TRUE(second->SetBMPFromFile(path));
    manager->DestroyWindow(first);
    ASSERT_TRUE(second->SetBMPFromFile(path)) << "the other view still loads";
    EXPECT_EQ(second->GetImageWidth(), 16u);
    second->Shutdown();
    EXPECT_TRUE(second->Init());
    ASSERT_TRUE(second->SetBMPFromFile(path)) << "and after its own Shutdown and Init";
    manager->DestroyWindow(second);
    cJNString again((folder / "again").string().c_str());
    EXPECT_TRUE(cWinBMPView::WriteBMPToFile(Picture(4, 4, 0xff000000u), 4, again, 0, nullptr))
        << "saving needs no view";
}

// A picture written in each lossless format and loaded back into a view shows the same pixels.
TEST_F(ViewFiles, EachLosslessFormatLoadsBackAsWritten) {
    auto written = Picture(24, 10, 0xff336699u);
    written->Fill(0xffcc2211u, cJNRect(0, 0, 7, 10), nullptr);
    written->SetPixel(23, 9, 0xff00ff00u);
    struct Case {
        uint32 format;
        const char* extension;
    };
    for (const Case& c : {Case{1, ".png"}, Case{3, ".gif"}, Case{4, ".bmp"}}) {
        cJNString path((folder / "round").string().c_str());
        ASSERT_TRUE(cWinBMPView::WriteBMPToFile(written, c.format, path, 0, nullptr)) << c.extension;
        EXPECT_EQ(std::string(path.Data()), (folder / "round").string() + c.extension);
        cWinBMPView* v = Add(new cWinBMPView, cJNRect(0, 0, 100, 100));
        ASSERT_TRUE(v->SetBMPFromFile(path)) << c.extension;
        cIKWBuffer* shown = nullptr;
        ASSERT_TRUE(v->GetBMP(&shown));
        ASSERT_EQ(shown->Width(), 24u) << c.extension;
        ASSERT_EQ(shown->Height(), 10u) << c.extension;
        for (int32 y = 0; y < 10; ++y)
            for (int32 x = 0; x < 24; ++x)
                ASSERT_EQ(shown->GetPixel(x, y) & 0xffffffu, written->GetPixel(x, y) & 0xffffffu)
                    << c.extension << " at " << x << "," << y;
        manager->DestroyWindow(v);
    }
}

class WindowLimits : public ControlsWorld {
protected:
    WindowLimits() : ControlsWorld(100, 100) {}
};

// A frame cut from a picture too small for nine cells, or from an image area of no size, draws what
// there is and never reads outside the picture.
TEST_F(WindowLimits, FramesFromPicturesTooSmallForNineCells) {
    struct Case {
        uint32 w, h;
        cJNRect area;
        bool useArea;
    };
    const Case cases[] = {
        {1, 1, cJNRect(0, 0, 0, 0), false}, {2, 2, cJNRect(0, 0, 0, 0), false},
        {5, 3, cJNRect(0, 0, 0, 0), false}, {30, 30, cJNRect(10, 10, 10, 10), true},
        {30, 30, cJNRect(20, 20, 5, 5), true}, {30, 30, cJNRect(-50, -50, 100, 100), true},
        {30, 30, cJNRect(INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX), true},
        {30, 30, cJNRect(INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5), true},
        {30, 30, cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), true},
    };
    for (const Case& c : cases) {
        auto source = Picture(c.w, c.h, 0xff00ff00u);
        auto* w = Add(new cKWWinBMP, cJNRect(10, 10, 90, 90));
        w->SetWinBMPFlag(cKWWinBMP::kFlagEdge, true);
        w->SetWinBMPFlag(cKWWinBMP::kFlagUseArea, c.useArea);
        w->SetBMP(source);
        cJNRect area = c.area;
        w->SetImageArea(area);
        for (bool edge : {true, false}) {
            w->SetWinBMPFlag(cKWWinBMP::kFlagEdge, edge);
            w->SetWinBMPFlag(cKWWinBMP::kFlagAreaAtOffset, !edge);
            screen.pixels->Fill(0xff000000u, nullptr);
            manager->Plot();
            // Nothing lands outside the window.
            for (int32 i = 0; i < 100; ++i)
                for (int32 p : {0, 9, 90, 99}) {
                    ASSERT_EQ(screen.Pixel(i, p), 0xff000000u) << c.w << "x" << c.h << " " << edge;
                    ASSERT_EQ(screen.Pixel(p, i), 0xff000000u) << c.w << "x" << c.h << " " << edge;
                }
        }
        manager->DestroyWindow(w);
    }
}

// A parent that notes each message it receives with the two coordinate words.
class NotingParent : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        seen.push_back({m.type, int32(intptr_t(m.data1)), int32(intptr_t(m.data2))});
        return true;
    }
    struct Seen {
        uint32 type;
        int32 x, y;
    };
    std::vector<Seen> seen;
};

// With flag 0x1 every mouse kind, the right button and the wheel as much as the left button,
// reaches the parent in the parent's coordinates; other kinds stay with the picture.
TEST_F(WindowLimits, EveryMouseKindReachesTheParentInItsCoordinates) {
    auto* parent = Add(new NotingParent, cJNRect(0, 0, 100, 100));
    auto* w = Add(new cKWWinBMP, cJNRect(30, 20, 80, 70), parent);
    w->SetWinBMPFlag(cKWWinBMP::kFlagMouseToParent, true);
    for (uint32 kind = 7; kind <= 14; ++kind) {
        parent->seen.clear();
        cKWMessage m{kind, Word(5), Word(6), 0};
        EXPECT_TRUE(w->DoMessage(m)) << kind;
        ASSERT_FALSE(parent->seen.empty()) << kind;
        EXPECT_EQ(parent->seen.back().type, kind);
        EXPECT_EQ(parent->seen.back().x, 35) << kind;
        EXPECT_EQ(parent->seen.back().y, 26) << kind;
    }
    for (uint32 kind : {3u, 15u, 19u, 20u}) {
        parent->seen.clear();
        cKWMessage m{kind, Word(5), Word(6), 0};
        EXPECT_FALSE(w->DoMessage(m)) << kind;
        EXPECT_TRUE(parent->seen.empty()) << kind;
    }
}

// The album swaps pictures while the player has zoomed in and scrolled: the new picture is shown
// from its top-left at the zoom kept, a picture taken away leaves the fill, and the keys, a click
// and a drag on the empty view find no picture, and one put back is shown from its top-left.
TEST_F(ViewLimits, APictureReplacedOrTakenAwayWhileZoomed) {
    constexpr uint32 kOld = 0xff204060u, kNew = 0xffc08040u, kFill = 0xff102030u;
    cWinBMPView* v = View(cJNRect(0, 0, 200, 200), 300, 300, 0);
    v->SetFillColor(cJNColor(kFill));
    v->SetWinBMPFlag(cKWWinBMP::kFlagNoFill, false);
    v->SetZoom(16.0f);
    v->SetOrigin(1 << 20, 1 << 20);
    ASSERT_EQ(v->Origin(), cJNPoint(300 * 16 - 200, 300 * 16 - 200));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(199, 199), kOld);

    auto small = Picture(10, 6, kNew);
    v->SetBMP(small);
    manager->Plot();
    EXPECT_EQ(v->Zoom(), 16.0f);
    EXPECT_EQ(v->Origin(), cJNPoint(0, 0));
    EXPECT_EQ(v->ImageRect(), cJNRect(0, 0, 160, 96));
    EXPECT_EQ(screen.Pixel(0, 0), kNew);
    EXPECT_EQ(screen.Pixel(159, 95), kNew);
    EXPECT_EQ(screen.Pixel(160, 50), kFill) << "right of the zoomed picture";
    EXPECT_EQ(screen.Pixel(50, 96), kFill) << "below it";

    v->ClearBMP();
    manager->Plot();
    EXPECT_EQ(v->GetImageWidth(), 0u);
    EXPECT_EQ(screen.Pixel(0, 0), kFill);
    EXPECT_EQ(screen.Pixel(199, 199), kFill);
    for (uint32 key :
         {cWinBMPView::kKeyZoomIn, cWinBMPView::kKeyZoomOut, cWinBMPView::kKeyRight, cWinBMPView::kKeyDown})
        v->KWOnKeyDown(key, 0);
    Route(Mouse(kMouseDownL, 150, 150, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 150, 150));
    Route(Mouse(kMouseDownR, 100, 100, kFlagRightButton));
    Route(Mouse(kMouseMove, 190, 190, kFlagRightButton));
    clock.Advance(50);
    manager->ProcessPostedMessages();
    Route(Mouse(kMouseUpR, 190, 190));
    int32 ix = 0, iy = 0;
    EXPECT_FALSE(v->WindowPixelToImagePixel(10, 10, ix, iy));
    EXPECT_FALSE(v->CenterOnImagePixel(0, 0));
    manager->Plot();
    EXPECT_EQ(screen.Pixel(100, 100), kFill);

    // The old picture back: shown from its top-left again.
    v->SetBMP(picture);
    manager->Plot();
    EXPECT_EQ(v->Origin(), cJNPoint(0, 0));
    EXPECT_EQ(v->ImageRect().left, 0);
    EXPECT_EQ(screen.Pixel(199, 199), kOld);
}

// A parent that takes the picture away when it hears the picture pressed: the album's thumbnail
// that opens the full picture in its place.
class ClosingParent : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        ++heard;
        if (m.type == cKWWinBMP::kMsgMouseDown && picture != nullptr) {
            cIKWWin* p = picture;
            picture = nullptr;
            manager->DestroyWindow(p);
        }
        return true;
    }
    cKWWinMgr* manager = nullptr;
    cIKWWin* picture = nullptr;
    int heard = 0;
};

TEST_F(WindowLimits, APictureTakenAwayByTheParentItReportsTo) {
    for (bool toParent : {false, true}) {
        auto* parent = Add(new ClosingParent, cJNRect(0, 0, 100, 100));
        parent->manager = manager;
        auto* w = Add(new cKWWinBMP, cJNRect(10, 10, 60, 60), parent);
        w->SetBMP(Picture(50, 50));
        w->SetWinBMPFlag(cKWWinBMP::kFlagMouseToParent, toParent);
        parent->picture = w;
        Click(20, 20);
        manager->ProcessPostedMessages();
        EXPECT_EQ(parent->picture, nullptr) << toParent;
        EXPECT_EQ(parent->GetChildCount(), 0u) << toParent;
        Click(20, 20);
        manager->Plot();
        manager->DestroyWindow(parent);
    }
}

// The widest picture a buffer holds at the largest zoom, in a view that does not stand at the
// screen's corner: scrolled to either end, top-left and centred, it covers the view and nothing
// past it.
TEST_F(ViewLimits, TheWidestPictureAtTheLargestZoom) {
    constexpr uint32 kFill = 0xff102030u, kLong = 16384;
    for (int32 align : {0, 1}) {
        screen.pixels->Fill(0xff000000u, nullptr);
        cWinBMPView* v = View(cJNRect(40, 30, 240, 230), kLong, 1, align);
        v->SetFillColor(cJNColor(kFill));
        v->SetWinBMPFlag(cKWWinBMP::kFlagNoFill, false);
        v->SetZoomRangeMinMax(1.0f, 256.0f);
        v->SetZoom(256.0f);
        ASSERT_EQ(v->Zoom(), 256.0f);
        for (int32 origin : {0, INT32_MAX}) {
            v->SetOrigin(origin, 0);
            manager->Plot();
            EXPECT_EQ(screen.Pixel(40, 30), 0xff204060u) << align << " " << origin;
            EXPECT_EQ(screen.Pixel(239, 30 + 100), 0xff204060u) << align << " " << origin;
            EXPECT_EQ(screen.Pixel(39, 30), 0xff000000u) << align << " " << origin;
            EXPECT_EQ(screen.Pixel(240, 30), 0xff000000u) << align << " " << origin;
        }
        manager->DestroyWindow(v);
    }
}

// A view given a reversed area as wide (or as high) as the int32 range: its centre lies half the
// range before its left (top) edge and the origin may run as far again, so the picture's place,
// the centre less the origin, lies past the end of the range; it stays at that end, the picture
// keeping its zoomed size, and a click there still maps to the picture.
TEST_F(ViewLimits, AReversedViewAsLargeAsTheRangeKeepsThePictureAtItsEnd) {
    const cJNRect areas[] = {cJNRect(0, 0, INT32_MIN, 100), cJNRect(0, 0, 100, INT32_MIN)};
    for (const cJNRect& area : areas) {
        SCOPED_TRACE(area.right == INT32_MIN ? "wide" : "high");
        cWinBMPView* v = View(area, 100, 100, 1);
        v->SetZoom(2.0f);
        v->SetOrigin(INT32_MAX, INT32_MAX);
        const cJNRect r = v->ImageRect();
        if (area.right == INT32_MIN) {
            EXPECT_EQ(r.left, INT32_MIN);
            EXPECT_EQ(r.right, INT32_MIN + 200);
        } else {
            EXPECT_EQ(r.top, INT32_MIN);
            EXPECT_EQ(r.bottom, INT32_MIN + 200);
        }
        int32 x = 0, y = 0;
        EXPECT_TRUE(v->WindowPixelToImagePixel(r.left + 10, r.top + 20, x, y));
        EXPECT_EQ(cJNPoint(x, y), cJNPoint(5, 10));
        manager->Plot();
        manager->DestroyWindow(v);
    }
}

} // namespace view_limits
