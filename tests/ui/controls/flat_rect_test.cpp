// The flat rectangle: the raised and sunken looks taken from the control manager's two colours,
// the sides drawn one pixel wide in their own colours (and nothing with only "no fill"), every
// message handed to the parent with mouse positions in the parent's terms, and the size modes.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "ui/controls/flat_rect.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class FlatRect : public ControlsWorld {
protected:
    FlatRect() {
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        parent->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff000000u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        controls->SetDefaultColor(0xa8963fad, 10, 20, 30);    // dark
        controls->SetDefaultColor(0x08963faf, 200, 210, 220); // light
        rect = Add(new cKWWinFlatRect, cJNRect(100, 50, 120, 60), parent);
        journal.clear();
    }
    uint32 Pixel(int32 x, int32 y) { return screen.pixels->GetPixel(x, y) | 0xff000000u; }
    uint32 Side(int32 side) {
        uint8 r = 0, g = 0, b = 0;
        rect->GetOutlineColor(side, r, g, b);
        return (uint32(r) << 16) | (uint32(g) << 8) | b;
    }
    ProbeWin* parent = nullptr;
    cKWWinFlatRect* rect = nullptr;
};

TEST_F(FlatRect, RaisedAndSunkenLooks) {
    constexpr uint32 kDark = 0x0a141e, kLight = 0xc8d2dc;
    struct Case {
        int32 flags;
        uint32 stored;
        uint32 left, top, right, bottom;
    };
    const Case cases[] = {
        {0x10, 0x1f, kLight, kLight, kDark, kDark},
        {0x20, 0x2f, kDark, kDark, kLight, kLight},
        {0x30, 0x3f, kLight, kLight, kDark, kDark},  // raised wins
        {0x145, 0x45, kLight, kLight, kDark, kDark}, // only the low byte; the colours stay as they were
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(rect->SetOutlineFlags(c.flags));
        EXPECT_EQ(uint32(rect->GetOutlineFlags()), c.stored) << c.flags;
        EXPECT_EQ(Side(0), c.left) << c.flags;
        EXPECT_EQ(Side(1), c.top) << c.flags;
        EXPECT_EQ(Side(2), c.right) << c.flags;
        EXPECT_EQ(Side(3), c.bottom) << c.flags;
    }
    uint8 r = 7, g = 7, b = 7;
    rect->GetOutlineColor(4, r, g, b);
    EXPECT_EQ(r + g + b, 21) << "another side leaves the outputs alone";
}

TEST_F(FlatRect, SidesAreOnePixelInTheirOwnColours) {
    rect->SetFillColor(uint8(0x40), uint8(0x40), uint8(0x40));
    rect->SetOutlineFlags(0x1 | 0x8);
    rect->SetOutlineColor(0, 255, 0, 0);
    rect->SetOutlineColor(3, 0, 0, 255);
    manager->Plot();
    EXPECT_EQ(Pixel(100, 50), 0xffff0000u) << "left";
    EXPECT_EQ(Pixel(100, 58), 0xffff0000u);
    EXPECT_EQ(Pixel(105, 59), 0xff0000ffu) << "bottom";
    EXPECT_EQ(Pixel(119, 59), 0xff0000ffu) << "a side reaches its last pixel, the corner included";
    EXPECT_EQ(Pixel(101, 50), 0xff404040u) << "no top side: the fill";
    EXPECT_EQ(Pixel(119, 55), 0xff404040u) << "no right side";
    EXPECT_EQ(Pixel(120, 55), 0xff000000u) << "outside";

    rect->SetOutlineFlags(0x40); // no fill and no sides: nothing at all
    rect->InvalidateSelfAndParents();
    manager->Plot();
    for (auto [x, y] : {std::pair{100, 50}, std::pair{110, 55}, std::pair{119, 59}})
        EXPECT_EQ(Pixel(x, y), 0xff000000u) << x << "," << y;
}

TEST_F(FlatRect, MessagesGoToTheParentInItsTerms) {
    cKWMessage down = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_TRUE(rect->DoMessage(down));
    cKWMessage key = Key(kKeyDown, 'q');
    rect->DoMessage(key);
    EXPECT_EQ(journal, (WinJournal{"parent downL 103,54", "parent key 113"}));

    auto* orphan = new cKWWinFlatRect;
    orphan->AddRef();
    cKWMessage click = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_FALSE(orphan->DoMessage(click)) << "no parent, nobody to tell";
    orphan->Release();
}

TEST_F(FlatRect, SizeModes) {
    struct Case {
        int32 mode;
        cJNRect to;
        bool result;
        cJNRect area;
    };
    const cJNRect start(100, 50, 120, 60);
    const Case cases[] = {
        {0, {0, 0, 300, 200}, true, start},
        {3, {0, 0, 300, 200}, true, {100, 50, 300, 60}},
        {4, {0, 0, 300, 200}, true, {100, 50, 120, 200}},
        {5, {10, 0, 300, 200}, true, {10, 50, 300, 60}},
        {5, {0, 0, 40, 200}, true, {0, 50, 40, 60}},
        {5, {50, 0, 40, 200}, true, {50, 50, 50, 60}},  // a right edge left of the left: no width
        {4, {0, 0, 300, 20}, true, {100, 50, 120, 50}}, // a bottom above the top: no height
        {6, {0, 0, 300, 200}, true, start},
        {7, {0, 0, 300, 200}, false, start},
    };
    for (const Case& c : cases) {
        rect->SetArea(start);
        rect->SetSizeMode(c.mode);
        EXPECT_EQ(rect->AutoSize(c.to), c.result) << c.mode;
        cJNRect area;
        rect->GetArea(area);
        EXPECT_EQ(area, c.area) << c.mode;
    }
}

} // namespace

namespace {

// Resized to nothing, a rectangle with every side draws nothing, not even around it.
TEST_F(FlatRect, ARectangleOfNoSizeDrawsNothing) {
    rect->SetFillColor(uint8(0x40), uint8(0x40), uint8(0x40));
    rect->SetOutlineFlags(0xf);
    rect->SetOutlineColor(255, 0, 0);
    for (const cJNRect& area : {cJNRect(100, 50, 100, 50), cJNRect(100, 50, 120, 50), cJNRect(100, 50, 100, 60)}) {
        rect->SetArea(area);
        parent->InvalidateSelfAndParents();
        manager->Plot();
        for (int32 y = 45; y < 65; ++y)
            for (int32 x = 95; x < 125; ++x)
                ASSERT_EQ(Pixel(x, y), 0xff000000u) << x << "," << y << " for " << area.right - area.left << " x "
                                                     << area.bottom - area.top;
    }
}

} // namespace
