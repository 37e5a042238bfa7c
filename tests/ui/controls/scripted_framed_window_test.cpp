// A framed window read from a script with children that are missing, repeated or of no known class,
// then used as a player uses it: its controls clicked and typed into, its bar dragged, closed by key.
#include <gtest/gtest.h>

#include <string>

#include "controls_world.h"
#include "scripted_windows.h"
#include "ui/controls/framed_window.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class ScriptedFramedWindow : public ControlsWorld {
protected:
    ScriptedFramedWindow() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ScriptedWindows scripts{fw};
};

TEST_F(ScriptedFramedWindow, OddChildrenThenHandledByThePlayer) {
    const char* children[] = {
        "",                                                            // no children at all
        "<children></children>",                                       // an empty list
        "<children>",                                                  // a list never closed
        "</children></children>",                                      // closed without being opened
        "<children><LEGACY clsid=0x12345678 id=5 area=(5,30,60,50)></children>", // no such class
        ("<children><LEGACY clsid=KWWinBtn id=5 area=(5,30,60,50) caption=\"a\">"
         "<LEGACY clsid=KWWinBtn id=5 area=(5,30,60,50) caption=\"b\">"
         "<LEGACY clsid=KWWinTextEdit id=5 area=(70,30,150,80)></children>"), // one id three times
        ("<children><LEGACY clsid=KWWinGen id=9 area=(10,30,120,90) caption=\"inner\" sizeable=yes>"
         "<children><LEGACY clsid=KWWinSlider id=10 area=(5,30,60,40)></children></children>"), // nested
    };
    for (const char* c : children) {
        SCOPED_TRACE(c);
        const std::string script = std::string("<LEGACY clsid=KWWinGen id=1 area=(40,40,240,180) caption=\"Panel\" "
                                               "moveable=yes sizeable=yes defaultkeys=yes>") +
                                   c;
        cIKWWin* w = scripts.Run(script);
        if (w == nullptr)
            continue; // a script the reader refuses makes nothing
        auto* gen = dynamic_cast<cKWWinGen*>(w);
        ASSERT_NE(gen, nullptr);
        if (gen->GetParentWin() == nullptr)
            ASSERT_TRUE(Main()->ChildAdd(gen));
        manager->Plot();
        for (const auto& p : {std::pair{60, 75}, {100, 90}, {170, 100}, {200, 170}}) {
            Click(p.first, p.second);
            Type("xy");
        }
        // Dragged by its bar and sized by its corner.
        Route(Mouse(kMouseDownL, 60, 46, kFlagLeftButton));
        Route(Mouse(kMouseMove, 80, 56, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 80, 56));
        const cJNRect a = *gen->GetAreaAbsolute();
        Route(Mouse(kMouseMove, a.right - 1, a.bottom - 1));
        Route(Mouse(kMouseDownL, a.right - 1, a.bottom - 1, kFlagLeftButton));
        Route(Mouse(kMouseMove, a.right - 200, a.bottom - 200, kFlagLeftButton));
        Route(Mouse(kMouseUpL, a.right - 200, a.bottom - 200));
        manager->Plot();
        manager->KWSetFocus(gen);
        Press(27);
        for (int i = 0; i < 3; ++i)
            manager->ProcessPostedMessages();
        EXPECT_EQ(Main()->GetChildWindowFromID(1), nullptr) << "closed by Escape";
    }
}

} // namespace
