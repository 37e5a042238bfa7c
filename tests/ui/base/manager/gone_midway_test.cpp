// Windows that go, or leave the tree, while the toolkit is in the middle of something done to
// them: hidden or disabled while they hold the focus or the capture, closed from their own
// handlers, moved to another parent, and their ancestors hidden or disabled under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/base/tools/kw_win_drag_and_drop_manager.h"
#include "ui/fakes/toolkit_world.h"
#include "util/data/jn_variant.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class GoneMidway : public ToolkitWorld {
protected:
    bool Route(uint32 kind, int32 x, int32 y, uint32 flags = 0) {
        cKWMessage m{kind, Word(x), Word(y), uintptr_t(flags) << 16};
        return manager->ProcessMouseMessage(m);
    }
    bool Press(uint32 key, uint32 kind = kKeyDown) {
        cKWMessage m{kind, key, 0, 1};
        return manager->ProcessKeyboardMessage(m);
    }
    bool Said(const std::string& line) const {
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }
};

// A probe that notes every message kind above the dispatched ones (drag messages among them).
class DragProbe : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool DoMessage(cKWMessage& message) override {
        if (message.type > 20) {
            kinds.push_back(uint32(message.type));
            if (onKind)
                onKind(*this, uint32(message.type));
        }
        return cKWWin::DoMessage(message);
    }
    std::vector<uint32> kinds;
    std::function<void(DragProbe&, uint32)> onKind;
};

// The window hidden or disabled closes itself as it hears it loses the focus or the capture (a
// field that ends its edit by closing): hiding or disabling it ends cleanly, the window goes, and
// the focus and capture are left on live windows.
TEST_F(GoneMidway, AWindowClosingItselfAsItIsHiddenOrDisabledEndsCleanly) {
    struct Case {
        const char* name;
        const char* closesOn; // the journal line whose handler closes the window
        bool capture;
        std::function<void(cIKWWin&)> change;
    };
    const Case cases[] = {
        {"hidden, losing the focus", "field blur to win", false, [](cIKWWin& w) { w.HideWindow(); }},
        {"disabled, losing the focus", "field blur to win", false,
         [](cIKWWin& w) { w.SetFlag(cIKWWin::kWinFlagEnabled, false); }},
        {"hidden, losing the capture", "field capture field>none", true, [](cIKWWin& w) { w.HideWindow(); }},
        {"disabled, losing the capture", "field capture field>none", true,
         [](cIKWWin& w) { w.SetFlag(cIKWWin::kWinFlagEnabled, false); }},
    };
    for (const Case& c : cases) {
        ProbeWin* field = Add("field", {0, 0, 10, 10});
        manager->KWSetFocus(field);
        if (c.capture)
            field->KWSetCapture();
        ASSERT_EQ(manager->KWGetFocus(), field) << c.name;
        const std::string closesOn = c.closesOn;
        field->onMessage = [&, closesOn](ProbeWin& self) {
            if (journal.back() == closesOn)
                manager->DestroyWindow(&self);
        };
        ClearJournal();
        c.change(*field);
        EXPECT_TRUE(Said("field dies")) << c.name;
        EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus())) << c.name;
        EXPECT_EQ(manager->KWGetCapture(), nullptr) << c.name;
        EXPECT_FALSE(manager->IsWindowValid(field)) << c.name;
        Route(kMouseMove, 5, 5);
        Route(kMouseDownL, 5, 5);
        Press('a');
        manager->Plot();
    }
}

} // namespace
