// The screen buffer: fills become a driver clear over the clipped rectangle (the driver counts y
// upwards, so the flip follows the current size after the window is resized), blits of nothing draw
// nothing, lock flags it does not know are refused and a zero size is no screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/system/graphic_world.h"
#include "gfx2d/system/kw_screen_buffer.h"

namespace {

using namespace gfx2dtest;

class ScreenBuffer : public GraphicWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(800, 600, true));
        ASSERT_NE(gs->ScreenBuffer(), nullptr);
        screen = gs->ScreenBuffer();
    }
    // The viewports set and whether the colour buffer was cleared by the last fill.
    std::vector<std::string> Viewports() const { return DriverOf().Calls("SetViewport "); }
    size_t Clears() const { return DriverOf().Calls("Clear 16384").size(); }
    RecordingDriver& DriverOf() const { return *DriverClasses::Last(); }

    cIKWScreenBuffer* screen = nullptr;
};

TEST_F(ScreenBuffer, FillsClearTheClippedRectangleCountedFromTheBottomAndPutTheViewportBack) {
    cIKWBuffer* buffer = screen->AsIKWBuffer();
    const cJNRect clip(0, 0, 50, 50);
    struct Case {
        const char* what;
        cJNRect rect;
        const cJNRect* clip;
        const char* viewport; // null: nothing is cleared
    } cases[] = {
        {"inside", cJNRect(10, 20, 110, 70), nullptr, "SetViewport 10 530 100 50"},
        {"over the top left corner", cJNRect(-50, -50, 100, 100), nullptr, "SetViewport 0 500 100 100"},
        {"over the bottom right corner", cJNRect(700, 550, 900, 700), nullptr, "SetViewport 700 0 100 50"},
        {"with a clip", cJNRect(0, 0, 100, 100), &clip, "SetViewport 0 550 50 50"},
        {"right of the screen", cJNRect(900, 0, 1000, 100), nullptr, nullptr},
        {"below the screen", cJNRect(0, 600, 100, 700), nullptr, nullptr},
        {"inside out", cJNRect(100, 100, 50, 50), nullptr, nullptr},
        {"empty", cJNRect(10, 10, 10, 40), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverOf().viewport = sGDRect(0, 0, 800, 600);
        DriverOf().Forget();
        EXPECT_EQ(buffer->Fill(0, c.rect, c.clip), c.viewport != nullptr);
        if (c.viewport == nullptr) {
            EXPECT_EQ(Clears(), 0u);
            EXPECT_TRUE(Viewports().empty());
            continue;
        }
        EXPECT_EQ(Clears(), 1u);
        EXPECT_EQ(Viewports(), (std::vector<std::string>{c.viewport, "SetViewport 0 0 800 600"}));
    }
}

TEST_F(ScreenBuffer, AfterTheWindowIsResizedFillsAndSizesFollowTheNewSize) {
    cIKWBuffer* buffer = screen->AsIKWBuffer();
    cJNRect resized(0, 0, 400, 300);
    ASSERT_TRUE(screen->ModifyAppWindow(resized));
    EXPECT_EQ(screen->GetBufferWidthInPixels(), 400u);
    EXPECT_EQ(screen->GetBufferHeightInPixels(), 300u);
    EXPECT_EQ(*buffer->GetBufferArea(), cJNRect(0, 0, 400, 300));

    DriverOf().Forget();
    EXPECT_TRUE(buffer->Fill(0, nullptr));
    ASSERT_FALSE(Viewports().empty());
    EXPECT_EQ(Viewports().front(), "SetViewport 0 0 400 300");
    DriverOf().Forget();
    EXPECT_TRUE(buffer->Fill(0, cJNRect(10, 20, 110, 70), nullptr));
    ASSERT_FALSE(Viewports().empty());
    EXPECT_EQ(Viewports().front(), "SetViewport 10 230 100 50") << "counted up from the new bottom";
    DriverOf().Forget();
    EXPECT_FALSE(buffer->Fill(0, cJNRect(500, 0, 700, 100), nullptr)) << "off the smaller screen";
    EXPECT_EQ(Clears(), 0u);

    // A window drawing through the active draw buffer when the size changes goes on drawing, and
    // the buffer it draws to takes the new size.
    cIKWBuffer* active = screen->ActiveDrawBuffer();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(*active->GetBufferArea(), cJNRect(0, 0, 400, 300));
    cJNAutoRefCount<cIKWDrawContextAsBuffer> asBuffer;
    ASSERT_TRUE(active->QueryInterface(kIKWDrawContextAsBufferIID, asBuffer.AsPPVoidParam()));
    cIKWDrawContext* context = asBuffer->LockContext();
    ASSERT_NE(context, nullptr);
    context->PushTransform();
    context->PushState();
    cJNRect larger(0, 0, 640, 480);
    ASSERT_TRUE(screen->ModifyAppWindow(larger));
    context->SetColor(0xff00ff00u);
    context->Fill(cJNRect(0, 0, 640, 480));
    context->PopState();
    context->PopTransform();
    asBuffer->UnlockContext();
    EXPECT_EQ(*active->GetBufferArea(), cJNRect(0, 0, 640, 480));
}

TEST_F(ScreenBuffer, BlitsOfNothingDrawNothingAndUnknownLockFlagsAreRefused) {
    cIKWBuffer* buffer = screen->AsIKWBuffer();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(8, 8, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    DriverOf().Forget();
    EXPECT_TRUE(buffer->Blt(image, cJNRect(4, 4, 4, 8), cJNRect(0, 0, 8, 8), nullptr));
    EXPECT_TRUE(buffer->Blt(image, cJNRect(4, 4, 2, 2), cJNRect(0, 0, 8, 8), nullptr));
    EXPECT_TRUE(buffer->Blt(nullptr, cJNRect(0, 0, 8, 8), cJNRect(0, 0, 8, 8), nullptr));
    EXPECT_TRUE(DriverOf().vertices.empty());
    EXPECT_TRUE(buffer->Blt(image, cJNRect(0, 0, 8, 8), cJNRect(10, 10, 18, 18), nullptr));
    EXPECT_EQ(DriverOf().vertices.size(), 6u) << "one quad";

    for (uint32 flag = 0x20; flag <= 0x800; flag <<= 1)
        EXPECT_FALSE(buffer->Lock(flag)) << std::hex << flag;
    ASSERT_TRUE(buffer->Lock(0x8000));
    EXPECT_FALSE(buffer->Unlock(0x40));
    EXPECT_TRUE(buffer->Unlock(0x8000));

    cJNAutoRefCount<cKWScreenBuffer> other(new cKWScreenBuffer);
    const cKWBufferColorType type(cKWBufferColorType::kColorTypeARGB8888, 32);
    EXPECT_FALSE(other->Init(0, 600, false, type));
    EXPECT_FALSE(other->Init(800, 0, false, type));
    EXPECT_FALSE(other->IsInitialized());
    EXPECT_FALSE(other->Swap()) << "not ready";
    EXPECT_EQ(other->ActiveDrawBuffer(), other->AsIKWBuffer());
}

// The graphic system uninitialises the screen buffer when it leaves full screen and initialises it
// again with the display's size when the canvas comes back: the buffer is then ready at that size,
// and draws through its draw buffer at it.
TEST_F(ScreenBuffer, InitAfterUninitializeMakesItReadyAgainAtTheNewSize) {
    cIKWBuffer* buffer = screen->AsIKWBuffer();
    ASSERT_TRUE(screen->Uninitialize());
    EXPECT_FALSE(buffer->IsReady());
    EXPECT_FALSE(screen->Swap()) << "not ready";
    EXPECT_TRUE(screen->IsInitialized());

    const cKWBufferColorType type(cKWBufferColorType::kColorTypeARGB8888, 32);
    ASSERT_TRUE(screen->Init(640, 480, false, type));
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_TRUE(screen->Swap());
    EXPECT_EQ(*buffer->GetBufferArea(), cJNRect(0, 0, 640, 480));
    EXPECT_EQ(screen->GetBufferWidthInPixels(), 640u);
    EXPECT_EQ(*screen->ActiveDrawBuffer()->GetBufferArea(), cJNRect(0, 0, 640, 480));
    DriverOf().Forget();
    EXPECT_TRUE(buffer->Fill(0, cJNRect(0, 0, 10, 10), nullptr));
    ASSERT_FALSE(Viewports().empty());
    EXPECT_EQ(Viewports().front(), "SetViewport 0 470 10 10") << "counted up from the new bottom";

    EXPECT_TRUE(screen->Init(320, 200, false, type)) << "a ready buffer answers true";
    EXPECT_EQ(*buffer->GetBufferArea(), cJNRect(0, 0, 640, 480)) << "and keeps its size";
}

// The display restored under a game started full screen: the graphic system takes the screen
// buffer down and brings it back, and it is ready again.
class FullScreenBuffer : public GraphicWorld {};

TEST_F(FullScreenBuffer, ARestoredCanvasLeavesTheScreenReady) {
    ASSERT_TRUE(Start(800, 600, false));
    cIKWScreenBuffer* screen = gs->ScreenBuffer();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->AsIKWBuffer()->IsReady());
    gs->OnCanvasReInit();
    EXPECT_TRUE(screen->AsIKWBuffer()->IsReady());
    EXPECT_TRUE(screen->Swap());
}

} // namespace
