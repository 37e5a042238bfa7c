// scratch probes, not to be committed
#include <gtest/gtest.h>

#include <random>

#include "controls_world.h"
#include "framework/messages/kw_clipboard_manager.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Edit = cKWWinTextEdit;

class Probe3 : public ControlsWorld {
protected:
    Probe3() { font = new uitest::FixedFont(8, 16, 12); }
    ~Probe3() override { Main()->ChildDeleteAll(); }
    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(Probe3, UndoRedoRoundTrip) {
    for (uint32 extra : {0u, uint32(Edit::kWrapped), uint32(Edit::kOverwrite), uint32(Edit::kSingleLine)}) {
        for (int seed = 0; seed < 40; ++seed) {
            auto* e = new Edit(Edit::kEditable | Edit::kAllowUndo | extra);
            e->SetFont(font);
            e->SetArea(cJNRect(0, 0, 80, 64));
            ASSERT_TRUE(Main()->ChildAdd(e));
            manager->KWSetFocus(e);
            e->SetText(cJNString("h\xc3\xa9llo w\xe2\x82\xacrld\nline two"), false);
            e->SetMaximumTextToAllow(seed % 3 == 0 ? 30 : 0xffffffffu);
            std::vector<std::string> states{e->Text()};
            std::mt19937 rng(seed);
            for (int step = 0; step < 40; ++step) {
                const std::string before = e->Text();
                const uint32 len = e->GetTextLength();
                switch (rng() % 7) {
                case 0: Type(std::string(1, "ab \n"[rng() % 4])); break;
                case 1: Type("\xc3\xa9"); break;
                case 2: Press(0x08); break;
                case 3: Press(0x2e); break;
                case 4: e->SetSelection(uint32(rng() % (len + 2)), uint32(rng() % (len + 2))); break;
                case 5: Press(rng() % 2 ? 0x25 : 0x27, rng() % 2 ? kFlagShift : 0); break;
                case 6: e->InsertTextHighLevel("xy", 2); break;
                }
                if (e->Text() != before)
                    states.push_back(e->Text());
            }
            // undo everything
            size_t undos = 0;
            while (e->Undo())
                ++undos;
            EXPECT_EQ(e->Text(), states.front()) << "seed " << seed << " extra " << extra << " undos " << undos;
            while (e->Redo()) {
            }
            EXPECT_EQ(e->Text(), states.back()) << "seed " << seed << " extra " << extra;
            // caret sanity
            uint32 a = 0, b = 0;
            e->GetSelection(a, b);
            EXPECT_LE(a, e->GetTextLength());
            EXPECT_LE(b, e->GetTextLength());
            EXPECT_LE(e->GetInsertionIndex(), e->GetTextLength());
            manager->Plot();
            Main()->ChildDelete(e);
            if (HasFailure())
                return;
        }
    }
}

} // namespace
