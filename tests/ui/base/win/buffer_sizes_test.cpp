// Buffered windows sized beyond the screen, up to sizes no buffer can hold: painting, point tests
// and the mouse go on without harm, and the window comes back to life at a sane size.
#include <gtest/gtest.h>

#include <climits>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class BufferSizes : public ToolkitWorld {};

TEST_F(BufferSizes, AHugeBufferedWindowPaintsAndIsHitWithoutHarm) {
    ProbeWin* panel = Add("panel", {0, 0, 64, 48});
    ProbeWin* picture = Add("picture", {2, 2, 12, 12}, panel);
    picture->onPaint = [](ProbeWin& self) {
        cIKWDrawContext* context = self.GetDrawContext();
        if (context == nullptr)
            return;
        context->SetColor(0xff00ff00u);
        context->Fill(cJNRect(0, 0, 5, 5));
    };
    picture->SetFlag(cIKWWin::kWinFlagPBuff, true);
    picture->SetFlag(cIKWWin::kWinFlagPBuffTrans, true);
    picture->SetFlag(cIKWWin::kWinFlagPBuffErase, true);
    picture->SetFlag(cIKWWin::kWinFlagMouseTrans, true);
    ASSERT_NE(picture->GetPrivateBuffer(), nullptr);
    manager->Plot();
    const cJNRect areas[] = {
        {0, 0, 200, 200},                    // beyond the screen
        {-100, -100, 300, 300},              // around it
        {0, 0, 40000, 40000},                // more than any buffer should hold
        {0, 0, 1 << 30, 2},                  // one long line
        {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2},
        {0, 0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const cJNRect& area : areas) {
        const std::string name = std::to_string(area.left) + "," + std::to_string(area.top) + "," +
                                 std::to_string(area.right) + "," + std::to_string(area.bottom);
        picture->SetArea(area);
        manager->Plot();
        for (int32 x : {0, 3, 8, 30, 63})
            for (int32 y : {0, 3, 8, 30, 47}) {
                picture->IsPointInWindowScreenCoordinates(x, y);
                Route(kMouseMove, x, y);
            }
        Route(kMouseDownL, 30, 30);
        Route(kMouseUpL, 30, 30);
        cIKWBuffer* buffer = picture->GetPrivateBuffer();
        if (buffer != nullptr) {
            // A buffer kept must be the window's size; else the window draws into its parent's.
            cJNRect held;
            buffer->GetBufferArea(held);
            EXPECT_EQ(held.right - held.left, picture->GetW()) << name;
            EXPECT_EQ(held.bottom - held.top, picture->GetH()) << name;
        }
    }
    picture->SetArea(2, 2, 12, 12);
    ClearJournal();
    manager->Plot();
    EXPECT_TRUE(Said("picture paint"));
    EXPECT_NE(picture->GetPrivateBuffer(), nullptr);
}

// A script's windows each get a private buffer of their size: together the buffers hold no more
// than the draw system's limit. A window past it draws into its parent's target, and the memory a
// window gives back when it goes serves the next.
TEST_F(BufferSizes, BufferedWindowsTogetherHoldNoMoreThanTheLimit) {
    auto* drawSystem = dynamic_cast<cKWDrawSystem*>(draw);
    ASSERT_NE(drawSystem, nullptr);
    EXPECT_EQ(drawSystem->GetPrivateBufferLimit(), cKWDrawSystem::kDefaultPrivateBufferLimit);
    const uint64 one = uint64(kScreenWidth) * kScreenHeight * 4;
    drawSystem->SetPrivateBufferLimit(3 * one);
    ProbeWin* windows[5] = {};
    for (int i = 0; i < 5; ++i) {
        windows[i] = Add("w" + std::to_string(i), {0, 0, kScreenWidth, kScreenHeight});
        windows[i]->SetFlag(cIKWWin::kWinFlagPBuff, true);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(windows[i]->GetPrivateBuffer() != nullptr, i < 3) << i;
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), 3 * one);
    ClearJournal();
    manager->Plot();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Said("w" + std::to_string(i) + " paint")) << i;

    // A window past the limit at any size, even one no buffer could hold.
    windows[4]->SetArea(0, 0, 40000, 40000);
    EXPECT_EQ(windows[4]->GetPrivateBuffer(), nullptr);

    Main()->ChildDelete(windows[0]);
    manager->Plot();
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), 2 * one);
    windows[4]->SetArea(0, 0, kScreenWidth, kScreenHeight);
    EXPECT_NE(windows[4]->GetPrivateBuffer(), nullptr);
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), 3 * one);
    EXPECT_EQ(windows[3]->GetPrivateBuffer(), nullptr);
}

} // namespace
