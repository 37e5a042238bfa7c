// Zooming keeps the middle of the view: a picture view zoomed in and out again by the same steps
// shows the picture pixel it showed at its middle before, whatever the zoom, the place and the
// alignment, and a round trip repeated does not walk the view away. Seeded pictures larger than
// their views, centred on seeded pixels, zoomed by the keypad's factor of two.
#include <gtest/gtest.h>

#include <random>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/views/bitmap_view.h"

namespace picturezoom {

using namespace ctltest;

class PictureZoomedInAndOut : public ControlsWorld {
protected:
    PictureZoomedInAndOut() : ControlsWorld(400, 300) {}
};

TEST_F(PictureZoomedInAndOut, ZoomingInAndOutAgainShowsTheSamePixelAtTheMiddle) {
    std::mt19937 rng(26120);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const int32 w = 40 + int32(rng() % 300), h = 40 + int32(rng() % 220);
        auto* v = Add(new cWinBMPView, cJNRect(0, 0, w, h));
        v->SetAlignment(cIWinBMPView::Alignment(rng() % 2));
        cJNAutoRefCount<cIKWBuffer> picture(new cKWBuffer);
        ASSERT_TRUE(picture->Init(uint32(w + 1 + rng() % 500), uint32(h + 1 + rng() % 400),
                                  MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        v->SetBMP(picture);
        for (int z = int(rng() % 4); z > 0; --z)
            v->ZoomIn(2.0f);
        v->CenterOnImagePixel(int32(rng() % picture->Width()), int32(rng() % picture->Height()));
        int32 x0 = 0, y0 = 0;
        const bool inside = v->WindowPixelToImagePixel(w / 2, h / 2, x0, y0);
        const cJNPoint origin = v->Origin();
        const float zoom = v->Zoom();
        const int steps = 1 + int(rng() % 3);
        // Only round trips that stay inside the zoom range (one that stops at an end is no round trip).
        if (!inside || zoom * float(1 << steps) > v->ZoomMax()) {
            Main()->ChildDelete(v);
            continue;
        }
        ++compared;
        for (int round = 0; round < 3; ++round) {
            for (int s = 0; s < steps; ++s)
                v->ZoomIn(2.0f);
            for (int s = 0; s < steps; ++s)
                v->ZoomOut(2.0f);
            ASSERT_EQ(v->Zoom(), zoom);
            int32 x = 0, y = 0;
            ASSERT_TRUE(v->WindowPixelToImagePixel(w / 2, h / 2, x, y));
            ASSERT_EQ(cJNPoint(x, y), cJNPoint(x0, y0))
                << "case " << i << ": view " << w << "x" << h << ", picture " << picture->Width() << "x"
                << picture->Height() << " at zoom " << zoom << ", in and out by " << (1 << steps) << ", round "
                << round << "; origin " << origin.x << "," << origin.y << " became " << v->Origin().x << ","
                << v->Origin().y;
        }
        Main()->ChildDelete(v);
    }
    EXPECT_GT(compared, 150);
}

} // namespace picturezoom
