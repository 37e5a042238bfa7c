// A window that changes its own place in the tree as it paints: brought forward, sent back, hidden,
// resized or given a private buffer during its own paint. The plot ends, and the next plot paints
// the windows that are shown.
#include <gtest/gtest.h>

#include <functional>

#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class PaintChangesSelf : public ToolkitWorld {
protected:
    PaintChangesSelf() { screen.canvas = cJNRect(0, 0, 64, 48); }
};

TEST_F(PaintChangesSelf, AWindowChangingItselfInItsPaintLeavesTheNextPlotRight) {
    struct Case {
        const char* name;
        std::function<void(ProbeWin& self)> paint;
        bool selfNext; // the window paints at the next plot
    };
    const Case cases[] = {
        {"to the front", [](ProbeWin& s) { s.PullToFront(); }, true},
        {"to the back", [](ProbeWin& s) { s.SendToBack(); }, true},
        {"hidden", [](ProbeWin& s) { s.HideWindow(); }, false},
        {"grown", [](ProbeWin& s) { s.SetArea(0, 0, 64, 48); }, true},
        {"buffered", [](ProbeWin& s) { s.SetFlag(cIKWWin::kWinFlagPBuff, true); }, true},
        {"unbuffered", [](ProbeWin& s) { s.SetFlag(cIKWWin::kWinFlagPBuff, false); }, true},
        {"moved to the main window", [this](ProbeWin& s) { Main()->ChildAdd(&s); }, true},
    };
    for (const Case& c : cases) {
        for (bool buffered : {false, true}) {
            const std::string trace = std::string(c.name) + (buffered ? " in a buffered panel" : "");
            ProbeWin* panel = Add("panel", {0, 0, 64, 48});
            if (buffered)
                panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
            ProbeWin* self = Add("self", {5, 5, 30, 30}, panel);
            ProbeWin* other = Add("other", {20, 20, 40, 40}, panel);
            Add("front", {35, 35, 50, 45}, panel);
            other->SendToBack();
            bool once = false;
            self->onPaint = [&](ProbeWin& s) {
                if (!std::exchange(once, true))
                    c.paint(s);
            };
            manager->Plot();
            ASSERT_TRUE(once) << trace;
            panel->InvalidateSelfAndParents();
            self->InvalidateSelfAndParents();
            other->InvalidateSelfAndParents();
            ClearJournal();
            manager->Plot();
            EXPECT_TRUE(Said("other paint")) << trace;
            EXPECT_TRUE(Said("front paint")) << trace;
            EXPECT_EQ(Said("self paint"), c.selfNext) << trace;
            manager->DestroyWindow(self);
            Main()->ChildDeleteAll();
        }
    }
}

} // namespace
