// The controls a caller can make without the class registry: each class's own maker gives a new
// control, not yet counted, that answers the control's interface and the window's.
#include <gtest/gtest.h>

#include "ui/base/controls/control_faces.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/scroll_bar2.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/tips/tool_tip_manager.h"

namespace {

TEST(ControlMakers, EachMakesANewControlThatAnswersItsInterface) {
    namespace ids = nKWControlIDs;
    const struct {
        const char* name;
        cIKWUnknown* (*make)();
        uint32 iid;
        bool window;
    } cases[] = {
        {"button", &cKWWinBtn::CreateNewObject, ids::kIButton, true},
        {"slider", &cKWWinSlider::CreateNewObject, ids::kISlider, true},
        {"scroll bar", &cKWWinScrollbar::CreateNewObject, ids::kIScrollbar, true},
        {"second scroll bar", &cKWWinScrollbar2::CreateNewObject, kIKWWinScrollbar2IID, true},
        {"spinner", &cKWWinSpinner::CreateNewObject, ids::kISpinner, true},
        {"tool-tip manager", &cKWWinToolTipMgr::CreateNewObject, kIKWWinToolTipMgrIID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cIKWUnknown* first = c.make();
        cIKWUnknown* second = c.make();
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second) << "each call makes a control of its own";
        void* face = nullptr;
        ASSERT_TRUE(first->QueryInterface(c.iid, &face));
        ASSERT_NE(face, nullptr);
        void* window = nullptr;
        EXPECT_EQ(first->QueryInterface(kIKWWinIID, &window), c.window);
        if (window != nullptr)
            static_cast<cIKWUnknown*>(window)->Release();
        // The interface's reference is the only one: letting it go frees the control.
        EXPECT_EQ(static_cast<cIKWUnknown*>(face)->Release(), 0u);
        second->AddRef();
        second->Release();
    }
}

} // namespace
