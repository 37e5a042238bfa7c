// Buffers remade (freed, then made again in another size or colour type) while a draw context
// still draws into them or from them: the drawing keeps to the pixels the buffer has now.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "ground/auto_ref_count.h"

namespace remade {

using Held = cJNAutoRefCount<cKWBuffer>;

class RemadeBuffers : public gfx2dtest::SoftwareDrawWorld {};

// A target remade behind the context's back is left alone until the context lets it go and
// attaches to it again, then drawn in its new size and type.
TEST_F(RemadeBuffers, ATargetMadeAgainIsDrawnOnlyOnceTheContextAttachesAgain) {
    struct Case {
        uint32 w, h, type;
    };
    Held image(new cKWBuffer);
    ASSERT_TRUE(image->Init(32, 32, MakeColorType(9)));
    for (const Case k : {Case{4, 3, 9}, Case{64, 48, 5}, Case{3, 50, 5}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " type " << k.type);
        Held target(new cKWBuffer);
        ASSERT_TRUE(target->Init(64, 48, MakeColorType(9)));
        context->SetTarget(target);
        target->Shutdown();
        uint32 grey = 0;
        if (k.w != 0) {
            ASSERT_TRUE(target->Init(k.w, k.h, MakeColorType(k.type)));
            grey = target->ConvertRGBValueToNative(128, 128, 128);
            target->Fill(grey, nullptr);
        }
        context->SetColor(0xFF00FF00u);
        context->Fill(cJNRect(0, 0, 64, 48));
        context->FillEllipse(-5, -5, 70, 60);
        context->Line(0, 0, 63, 47);
        const float tri[] = {0, 0, 64, 0, 0, 48};
        context->Draw(cIKWDrawContext::kFillTri, tri, 3);
        context->SetAntialiasing(true);
        context->Draw(cIKWDrawContext::kFillTri, tri, 3);
        context->SetAntialiasing(false);
        context->Blt(image, cJNRect(0, 0, 32, 32), cJNRect(0, 0, 64, 48));
        context->BltTiled(image, cJNRect(0, 0, 5, 5), cJNRect(0, 0, 64, 48), 0, 0);
        cKWBufferSurfaceDesc surface;
        EXPECT_FALSE(context->Lock(surface, false));
        if (k.w == 0)
            continue;
        for (int32 y = 0; y < int32(k.h); ++y)
            for (int32 x = 0; x < int32(k.w); ++x)
                ASSERT_EQ(target->GetPixel(x, y), grey) << x << "," << y;
        context->SetTarget(nullptr);
        context->SetTarget(target);
        context->Fill(cJNRect(0, 0, 64, 48));
        EXPECT_EQ(target->GetPixel(int32(std::min(k.w, 64u)) - 1, int32(std::min(k.h, 48u)) - 1),
                  target->ConvertRGBValueToNative(0, 255, 0));
        context->SetTarget(nullptr);
    }
}

TEST_F(RemadeBuffers, AnImageSourceMadeSmallerOrFreedIsReadOnlyWhereItHasPixels) {
    Held target(new cKWBuffer);
    ASSERT_TRUE(target->Init(64, 48, MakeColorType(9)));
    context->SetTarget(target);
    struct Case {
        uint32 w, h, type;
    };
    for (const Case k : {Case{2, 2, 9}, Case{40, 40, 5}, Case{1, 64, 7}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " type " << k.type);
        Held image(new cKWBuffer);
        ASSERT_TRUE(image->Init(32, 32, MakeColorType(9)));
        image->Fill(0xFFFF0000u, nullptr);
        context->SetBlt(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1);
        image->Shutdown();
        if (k.w != 0) {
            ASSERT_TRUE(image->Init(k.w, k.h, MakeColorType(k.type)));
            image->Fill(image->ConvertRGBValueToNative(0, 0, 255), nullptr);
        }
        target->Fill(0xFF808080u, nullptr);
        context->Fill(cJNRect(0, 0, 64, 48));
        context->FillEllipse(-5, -5, 70, 60);
        context->SetBltTiling(cJNRect(0, 0, 32, 32));
        context->Fill(cJNRect(0, 0, 64, 48));
        context->ClearBltTiling();
        context->SetBlt(static_cast<cIKWBuffer*>(image.get()), 0, 0, 2.5f, 0.5f);
        context->Fill(cJNRect(0, 0, 64, 48));
        // Nothing of the old red pixels can show: they are gone.
        for (int32 y = 0; y < 48; ++y)
            for (int32 x = 0; x < 64; ++x)
                ASSERT_NE(target->GetPixel(x, y), 0xFFFF0000u) << x << "," << y;
        context->ClearBlt();
    }
}

} // namespace remade
