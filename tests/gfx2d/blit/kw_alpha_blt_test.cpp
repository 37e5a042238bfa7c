// The alpha-blit service: its id and priority, its interface, and members that forward to the free
// functions.
#include <gtest/gtest.h>

#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/blit/kw_alpha_blt.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"

namespace {

TEST(KWAlphaBlt, AServiceWhoseMembersForwardToTheFreeFunctions) {
    cJNAutoRefCount<cJNSystemService> service(NewKWAlphaBlt());
    EXPECT_EQ(service->GetServiceID(), kKWAlphaBltServiceID);
    EXPECT_EQ(service->GetServicePriority(), kKWAlphaBltServicePriority);
    void* out = nullptr;
    ASSERT_TRUE(service->QueryInterface(kIKWAlphaBltIID, &out));
    cJNAutoRefCount<cIKWAlphaBlt> blt(static_cast<cIKWAlphaBlt*>(out));
    blt->Release(); // the query's reference, now held above
    EXPECT_EQ(blt->GetAlphaLevelCount(), 32u);
    ASSERT_TRUE(blt->InitAlphaSystem(MakeColorType(5)));

    cJNAutoRefCount<cKWBuffer> dest(new cKWBuffer), mask(new cKWBuffer);
    ASSERT_TRUE(dest->Init(2, 1, MakeColorType(5)));
    ASSERT_TRUE(mask->Init(2, 1, MakeColorType(2)));
    dest->Fill(0x0841, nullptr);
    mask->Fill(0, nullptr);
    mask->SetPixel(1, 0, 1);
    ASSERT_TRUE(blt->BrightBlitConstAlpha(dest, mask, cJNRect(0, 0, 2, 1), cJNPoint(0, 0), nullptr));
    EXPECT_EQ(dest->GetPixel(0, 0), 0x0841u);
    EXPECT_EQ(dest->GetPixel(1, 0), 0x1082u);
    ASSERT_TRUE(blt->ShadowBlitConstAlphaNoClip(dest, mask, cJNRect(0, 0, 2, 1), cJNPoint(0, 0)));
    EXPECT_EQ(dest->GetPixel(1, 0), 0x0841u);
    EXPECT_FALSE(blt->AlphaBltConstAlpha(dest, dest, 0.5f, cJNRect(0, 0, 2, 1), cJNPoint(5, 0), nullptr));
}

} // namespace
