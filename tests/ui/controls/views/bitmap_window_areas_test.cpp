// The bitmap window with no picture, a 1 x 1 picture and a large one, shown through image areas
// that lie outside the picture, are turned round or reach the ends of the coordinate range, in every
// way of drawing: nothing is drawn outside the window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/views/bitmap_window.h"

namespace {

using namespace ctltest;

cJNAutoRefCount<cIKWBuffer> AreaPicture(uint32 w, uint32 h, uint32 colour) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(colour, nullptr);
    return b;
}

class BitmapWindowAreas : public ControlsWorld {};

TEST_F(BitmapWindowAreas, OddAreasOfOddPicturesDrawOnlyInsideTheWindow) {
    const cJNRect window(100, 80, 160, 120);
    const cJNRect areas[] = {
        cJNRect(0, 0, 0, 0),          cJNRect(500, 500, 600, 600), cJNRect(30, 30, 10, 10),
        cJNRect(-50, -50, -10, -10),  cJNRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
        cJNRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN), cJNRect(2, 2, 3, 3),
    };
    const uint32 flags[] = {0, cKWWinBMP::kFlagUseArea, cKWWinBMP::kFlagAreaAtOffset, cKWWinBMP::kFlagEdge,
                            cKWWinBMP::kFlagEdge | cKWWinBMP::kFlagUseArea,
                            cKWWinBMP::kFlagEdge | cKWWinBMP::kFlagAreaAtOffset};
    for (uint32 size : {0u, 1u, 3000u}) {
        const cJNAutoRefCount<cIKWBuffer> picture = size > 0 ? AreaPicture(size, size, 0xff00ff00u)
                                                             : cJNAutoRefCount<cIKWBuffer>();
        for (const cJNRect& area : areas) {
            for (uint32 f : flags) {
                SCOPED_TRACE("picture " + std::to_string(size) + ", area " + std::to_string(area.left) + "," +
                             std::to_string(area.top) + "," + std::to_string(area.right) + "," +
                             std::to_string(area.bottom) + ", flags " + std::to_string(f));
                screen.Clear(0xff000000u);
                auto* w = Add(new cKWWinBMP, window);
                w->SetBMP(picture);
                w->SetWinBMPFlag(0x3f, false);
                w->SetWinBMPFlag(f | cKWWinBMP::kFlagNoFill, true);
                cJNRect a = area;
                w->SetImageArea(a);
                cJNRect stored;
                w->GetImageArea(stored);
                if (size > 0) {
                    EXPECT_GE(stored.left, 0);
                    EXPECT_GE(stored.top, 0);
                    EXPECT_LE(stored.right, int32(size));
                    EXPECT_LE(stored.bottom, int32(size));
                }
                manager->Plot();
                if (size > 0 && f == 0)
                    EXPECT_EQ(screen.Pixel(window.left, window.top), 0xff00ff00u) << "the whole picture shows";
                for (int32 y = 0; y < 240; y += 3)
                    for (int32 x = 0; x < 320; x += 3)
                        if (x < window.left || x >= window.right || y < window.top || y >= window.bottom)
                            ASSERT_EQ(screen.Pixel(x, y), 0xff000000u) << x << "," << y;
                Main()->ChildDelete(w);
                manager->ProcessPostedMessages();
            }
        }
    }
}

} // namespace
