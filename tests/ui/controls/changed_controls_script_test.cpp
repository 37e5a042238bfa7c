// Windows that a script built and the player then changed (moved, resized, hidden, a line picked, a
// value dragged, text typed) are written back as they stand now, and the text reads back into windows
// in that same state.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "scripted_windows.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/slider.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;

class ChangedControlsScript : public ControlsWorld {
protected:
    ChangedControlsScript() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0xc8963c5c, font);
        controls->SetSystemFont(0x68963c4c, font);
    }
    template <class T> T* Build(const std::string& script) {
        cIKWWin* w = scripts.Run(script);
        EXPECT_NE(w, nullptr) << script;
        return dynamic_cast<T*>(w);
    }
    // The window written, read back, and written again: the second text must be the first.
    cIKWWin* RoundTrip(cIKWWin* window, std::string& written) {
        written = ScriptedWindows::Write(window);
        cIKWWin* again = scripts.Run(written);
        EXPECT_NE(again, nullptr) << written;
        if (again != nullptr)
            EXPECT_EQ(ScriptedWindows::Write(again), written);
        return again;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    ScriptedWindows scripts{fw};
};

TEST_F(ChangedControlsScript, MovedResizedAndHiddenWindowsReadBackWhereTheyWereLeft) {
    auto* slider =
        Build<cKWWinSlider>("<LEGACY clsid=KWWinSlider area=(0,0,100,20) minmaxvalue=(0,50) initvalue=5>");
    ASSERT_NE(slider, nullptr);
    slider->SetArea(cJNRect(30, 40, 230, 64));
    slider->HideWindow();
    slider->SetValue(37);
    std::string written;
    cIKWWin* again = RoundTrip(slider, written);
    ASSERT_NE(again, nullptr);
    cJNRect area;
    again->GetArea(area);
    EXPECT_EQ(area, cJNRect(30, 40, 230, 64)) << written;
    EXPECT_FALSE(again->IsVisible()) << written;
    auto* back = dynamic_cast<cKWWinSlider*>(again);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValue(), 37) << written;
}

TEST_F(ChangedControlsScript, APickedLineAndTypedTextReadBackAsTheyWereLeft) {
    auto* list = Build<cKWWinListBox>(
        "<LEGACY clsid=KWWinListBox area=(0,0,120,80) listelement=\"Alpha\" listelement=\"Beta\" "
        "listelement=\"Gamma\">");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetSelection(2, false));
    ASSERT_TRUE(list->InsertString(cJNString("Delta"), -2, 0));
    std::string written;
    auto* listBack = dynamic_cast<cKWWinListBox*>(RoundTrip(list, written));
    ASSERT_NE(listBack, nullptr);
    EXPECT_EQ(listBack->GetSelection(), 2) << written;
    EXPECT_NE(written.find("listelement=\"Delta\""), std::string::npos) << written;

    auto* combo = Build<cKWWinCombo>(
        "<LEGACY clsid=KWWinCombo area=(0,0,120,20) listelement=\"One\" listelement=\"Two\" "
        "listelement=\"Three\">");
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SetSelection(1, false));
    auto* comboBack = dynamic_cast<cKWWinCombo*>(RoundTrip(combo, written));
    ASSERT_NE(comboBack, nullptr);
    EXPECT_EQ(comboBack->GetSelection(), 1) << written;

    auto* edit = Build<cKWWinTextEdit>("<LEGACY clsid=KWWinTextEdit area=(0,0,120,60) initvalue=\"old\">");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->SetText(cJNString("typed\nby the player"), false));
    auto* editBack = dynamic_cast<cKWWinTextEdit*>(RoundTrip(edit, written));
    ASSERT_NE(editBack, nullptr);
    EXPECT_STREQ(editBack->GetText(), "typed\nby the player") << written;
}

TEST_F(ChangedControlsScript, AScrolledListReadsBackScrolledToTheSameLine) {
    // A box of lines of 16 pixels that shows three: scrolled down to line 4 (the selection at 1 is
    // out of view); and a box that shows no line, left at its start, which the selection read back
    // would otherwise scroll to put line 1 in view.
    std::string script = "<LEGACY clsid=KWWinListBox area=(0,0,120,48)";
    for (int i = 0; i < 10; ++i)
        script += " listelement=\"L" + std::to_string(i) + "\"";
    auto* list = Build<cKWWinListBox>(script + " initselection=1>");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetIndexOfTopLine(4));
    ASSERT_EQ(list->GetIndexOfTopLine(), 4);
    std::string written;
    auto* back = dynamic_cast<cKWWinListBox*>(RoundTrip(list, written));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetIndexOfTopLine(), 4) << written;
    EXPECT_EQ(back->GetSelection(), 1) << written;
    auto* start = Build<cKWWinListBox>("<LEGACY clsid=KWWinListBox area=(0,0,0,0) listelement=\"a\" "
                                       "listelement=\"b\" listelement=\"c\" initselection=1 setlineontop=0>");
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetIndexOfTopLine(), 0);
    auto* startBack = dynamic_cast<cKWWinListBox*>(RoundTrip(start, written));
    ASSERT_NE(startBack, nullptr);
    EXPECT_EQ(startBack->GetIndexOfTopLine(), 0) << written;
    EXPECT_EQ(startBack->GetSelection(), 1) << written;
}

} // namespace
