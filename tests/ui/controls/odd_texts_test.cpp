// Texts as a player's files and a game's data can hold them, drawn with a real font: bytes that are
// not valid UTF-8 (a sequence cut short at the end, lone continuation bytes, overlong forms, bytes
// that never occur) in captions, wrapped captions, tips cut with the ellipsis, ticker messages,
// tree nodes, pie-menu labels and file names in the file browser; and a tip whose button goes while the tip shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/controls/tips/tool_tip.h"
#include "ui/controls/tips/tool_tip_manager.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/io/io_test_folder.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

std::vector<std::string> Samples() {
    std::string long_cut;
    for (int i = 0; i < 300; ++i)
        long_cut += "\xe2\x82";
    return {"caf\xc3",           "\xe2\x82",         "\xf0\x9f\x98", "\xff\xfe\xfd",      "\x80\x80 abc \xc0\xaf",
            "ab\xf4\x90\x80\x80", "two\nlines\xc3\n", long_cut,       std::string(250, '\xc3')};
}

class OddTexts : public ControlsWorld {
protected:
    OddTexts() : ControlsWorld(320, 240) {
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        panel = AddProbe("panel", cJNRect(0, 0, 320, 240));
    }
    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* panel = nullptr;
};

TEST_F(OddTexts, CaptionsAndLabelsDrawAndMeasure) {
    auto* button = Add(new cKWWinBtn, cJNRect(10, 10, 90, 40), panel);
    button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
    auto* label = Add(new cKWWinText, cJNRect(10, 50, 90, 120), panel);
    label->SetWinTextFlag(cKWWinText::kFlagWrap, true);
    for (const std::string& text : Samples()) {
        SCOPED_TRACE(testing::PrintToString(text));
        for (const bool wrap : {false, true}) {
            button->SetBtnFlag(cKWWinBtn::kFlagWrapCaption, wrap);
            EXPECT_TRUE(button->SetCaption(cJNString(text.c_str())));
            cJNRect least;
            EXPECT_TRUE(button->GetMinMaxInfo(least));
            label->SetCaption(cJNString(text.c_str()));
            manager->Plot();
        }
    }
}

TEST_F(OddTexts, TickerMessagesScrollThrough) {
    auto* ticker = Add(new cKWWinTextTicker, cJNRect(0, 200, 120, 216), panel);
    ticker->SetFont(font);
    std::vector<std::string> texts = Samples();
    for (const std::string& text : texts) {
        cJNString s(text.c_str());
        EXPECT_NE(ticker->AddMessage(&s, 0xffffffffu, 0xff000080u, 1, nullptr), 0u);
    }
    // Enough steps for every message to be drawn to its end and scroll out.
    for (int i = 0; i < 8000; ++i)
        ticker->DoDraw();
    EXPECT_EQ(ticker->PendingCount(), 0u) << "every message was taken in turn";
    EXPECT_NE(ticker->Current(), nullptr);
    manager->Plot();
}

TEST_F(OddTexts, TreeNodesAndPieLabels) {
    auto* tree = Add(new cKWWinTreeView, cJNRect(10, 10, 150, 150), panel);
    tree->SetDefaultFont(font);
    auto* pie = Add(new cKWWinPieMenu, cJNRect(0, 0, 10, 10), panel);
    pie->SetFont(font);
    pie->SetTitle(cJNString("\xc3"));
    for (const std::string& text : Samples()) {
        tree->InsertNode(0, cIKWWinTreeView::kInsertSorted, cJNString(text.c_str()), nullptr);
        pie->InsertString(cJNString(text.c_str()), nullptr);
    }
    tree->SetTVFlag(cIKWWinTreeView::kDisplayRoot, true);
    manager->Plot();
    pie->PopupBegin(160, 120, false, 1);
    manager->Plot();
    pie->EndPopup(-1);
    // Sorted in, drawn and laid out, every node's text is kept byte for byte.
    std::vector<int32> nodes(tree->GetNodeChildrenCount(0));
    tree->GetNodeChildren(0, nodes.data());
    std::multiset<std::string> kept, given;
    for (int32 node : nodes)
        kept.insert(tree->GetNodeText(node).ToChar());
    for (const std::string& text : Samples())
        given.insert(text);
    EXPECT_EQ(kept, given);
}

// File names are whatever bytes the file system holds: listed, sorted, fitted into their cells
// with the ellipsis, selected and reported byte for byte.
TEST_F(OddTexts, FileNamesInTheBrowser) {
    TestFolder folder;
    std::vector<std::string> names;
    for (const std::string& text : Samples()) {
        std::string name = text;
        std::replace(name.begin(), name.end(), '\n', '_');
        name = name.substr(0, 240) + ".cty";
        folder.WriteFile(name, "x");
        names.push_back(name);
    }
    folder.MakeFolder("\xc3\xc3\xff");
    auto* browser = new cKWWinFileBrowser;
    browser->SetRootFolders({folder.Path()});
    browser->SetDefaultFont(font.get());
    browser->SetDefaultSelection(2, cJNString(names.back().c_str()), cJNString(""));
    Add(browser, cJNRect(2, 2, 318, 238), panel);
    manager->Plot();
    std::vector<std::string> listed;
    for (const auto& e : browser->Entries())
        listed.push_back(e.name.str());
    for (const std::string& name : names)
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << testing::PrintToString(name);
    cIKWWinFileBrowser::Selection s;
    browser->GetSelection(s);
    EXPECT_EQ(std::string(s.name->ToChar()), names.back()) << "the default row, found by its bytes";
    for (size_t row = 0; row < browser->Entries().size(); ++row)
        browser->HandleSelectionChange(int32(row));
    browser->SetFileSort(1, 3);
    manager->Plot();
}

// A mark written as a character of its own (an accent, U+0301) has no width: it stands over the
// letter before it. A click there puts the caret after the mark, never between the letter and it,
// where typing would move the accent onto the new letter. The same for a joiner.
TEST_F(OddTexts, AClickNeverPutsTheCaretBeforeAMarkOfNoWidth) {
    const std::string text = "cafe\xcc\x81 ok a\xe2\x80\x8d"
                             "b";
    const std::set<uint32> inside = {4, 17}; // before the accent, before the joiner
    auto* edit = Add(new cKWWinTextEdit(cKWWinTextEdit::kEditable), cJNRect(10, 10, 300, 40), panel);
    edit->SetFont(font);
    edit->SetTextGutterX(0);
    edit->SetText(cJNString(text.c_str()), false);
    auto* line = Add(new cKWWinLineInput(true), cJNRect(10, 60, 300, 80), panel);
    line->SetFont(font);
    line->SetText(cJNString(text.c_str()));
    std::set<uint32> editPlaces, linePlaces;
    for (int32 x = 0; x < 120; ++x) {
        clock.Advance(1000); // no double clicks
        manager->KWSetFocus(edit);
        Click(10 + x, 20);
        editPlaces.insert(edit->GetInsertionIndex());
        clock.Advance(1000);
        manager->KWSetFocus(line);
        Click(10 + x, 70);
        uint32 at = 0;
        line->GetCursorLoc(at);
        linePlaces.insert(at);
    }
    for (uint32 place : inside) {
        EXPECT_EQ(editPlaces.count(place), 0u) << place;
        EXPECT_EQ(linePlaces.count(place), 0u) << place;
    }
    EXPECT_EQ(editPlaces.count(6), 1u) << "after the accent";
    EXPECT_EQ(linePlaces.count(6), 1u) << "after the accent";
    // Typed where a click just left of the accent's letter's right edge put the caret.
    const int32 right = font->GetStringWidth(text.data(), 4);
    clock.Advance(1000);
    manager->KWSetFocus(edit);
    Click(10 + right - 1, 20);
    Type("x");
    EXPECT_EQ(edit->Text(), "cafe\xcc\x81x ok a\xe2\x80\x8d"
                            "b");
}

class OddTips : public OddTexts {
protected:
    OddTips() {
        tips = new cKWWinToolTipMgr;
        tips->AddRef();
        EXPECT_TRUE(tips->Init(font, 3, 2));
        tip = dynamic_cast<cKWWinToolTip*>(Main()->GetChildWindowFromID(nKWToolTips::kTipWindowID));
    }
    ~OddTips() override {
        tips->Shutdown();
        tips->Release();
    }
    bool Visible() { return tip != nullptr && tip->GetFlag(cIKWWin::kWinFlagVisible); }
    // Starts a tip of `text` at once at (100, 100), black on white in a red outline.
    void StartTip(const char* text) {
        cJNString caption(text);
        tKWTipInfo info;
        info.flags = nKWToolTips::kShowAtOnce;
        info.text = &caption;
        info.left = info.right = 100;
        info.top = info.bottom = 100;
        info.textColor = 0x000000;
        info.backgroundColor = 0xffffff;
        info.outlineColor = 0xff0000;
        messages->MessageSend(cKWMessage{nKWToolTips::kStartTip, Word(&info), 0, 0});
        manager->ProcessPostedMessages();
    }
    cKWWinToolTipMgr* tips = nullptr;
    cKWWinToolTip* tip = nullptr;
};

TEST_F(OddTips, TipsCutWithTheEllipsis) {
    ASSERT_NE(tip, nullptr);
    for (const std::string& text : Samples()) {
        SCOPED_TRACE(testing::PrintToString(text));
        StartTip(text.c_str());
        manager->Plot();
        cJNRect a;
        tip->GetArea(a);
        EXPECT_LE(a.Width(), 256);
        EXPECT_LE(a.Height(), 64);
    }
}

// A tip of paragraphs: every line of it shows, an empty line between them too (three lines of this
// font are what the tip's 64 pixels hold). A tip that was measured with everything after its first
// empty line as one line drew that line and lost the rest.
TEST_F(OddTips, EveryLineOfATipShowsAnEmptyOneToo) {
    ASSERT_NE(tip, nullptr);
    struct Drawn {
        int32 height;
        int ink; // pixels of the text inside the outline
    };
    auto show = [&](const char* text) {
        StartTip(text);
        const cJNRect r = tip->TextRect();
        cKWBuffer* buffer = tip->Buffer();
        const uint32 paper = buffer->ConvertRGBValueToNative(255, 255, 255);
        Drawn d{r.Height(), 0};
        for (int32 y = r.top + 1; y < r.bottom - 1; ++y)
            for (int32 x = r.left + 1; x < r.right - 1; ++x)
                d.ink += buffer->GetPixel(x, y) != paper ? 1 : 0;
        return d;
    };
    const Drawn ab = show("ab"), cd = show("cd"), two = show("ab\ncd");
    ASSERT_GT(ab.ink, 0);
    const int32 line = two.height - ab.height;
    ASSERT_GT(line, 0);
    struct Case {
        const char* text;
        int lines;
        int ink;
    };
    for (const Case& c : {Case{"ab\n\ncd", 3, ab.ink + cd.ink}, Case{"\nab", 2, ab.ink},
                          Case{"\n\nab", 3, ab.ink}, Case{"ab\n", 2, ab.ink}}) {
        const Drawn d = show(c.text);
        EXPECT_EQ(d.height, ab.height + (c.lines - 1) * line) << testing::PrintToString(c.text);
        EXPECT_EQ(d.ink, c.ink) << testing::PrintToString(c.text) << ": every line drawn";
    }
}

// The tip is as wide as its widest line, and each line is cut to the tip's width on its own: lines
// that fit one by one are shown whole, however long they are together, and a line too long loses
// its end, not the lines after it.
TEST_F(OddTips, EachLineOfATipIsCutOnItsOwn) {
    ASSERT_NE(tip, nullptr);
    const std::string wide(60, 'w'); // far wider than the 256 pixels of a tip
    struct Case {
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {"a tip line of some length\nand a second line as long", true},
        {"first\nsecond\nthird one", true},
        {"short\n" + wide + "\nend", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        StartTip(c.text.c_str());
        const std::string shown = tip->GetCaption()->Data();
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        const size_t first = shown.find('\n'), last = shown.rfind('\n');
        ASSERT_NE(first, last) << shown;
        EXPECT_EQ(shown.substr(0, first), "short");
        EXPECT_EQ(shown.substr(last + 1), "end");
        const std::string middle = shown.substr(first + 1, last - first - 1);
        EXPECT_EQ(middle.substr(middle.size() - 3), "...") << middle;
        EXPECT_LE(font->GetStringWidth(middle.data(), uint32(middle.size())), 256) << middle;
    }
}

// The player points at a button, its tip shows, and the panel with the button closes under the
// pointer: the tip goes with it, and the next tip of another button shows as usual.
TEST_F(OddTips, ATipGoesWithItsButton) {
    ASSERT_NE(tip, nullptr);
    auto* box = AddProbe("box", cJNRect(20, 20, 200, 120), panel);
    auto* button = Add(new cKWWinBtn, cJNRect(10, 10, 90, 40), box);
    button->SetTipText(cJNString("close the box"));
    Route(Mouse(kMouseMove, 50, 50));
    manager->ProcessPostedMessages();
    ASSERT_TRUE(Visible()) << "shown at once on entering";
    panel->ChildDelete(box);
    manager->ProcessPostedMessages();
    EXPECT_FALSE(Visible());
    Route(Mouse(kMouseMove, 52, 52));
    manager->ProcessPostedMessages();

    auto* other = Add(new cKWWinBtn, cJNRect(200, 150, 280, 180), panel);
    other->SetTipText(cJNString("another"));
    Route(Mouse(kMouseMove, 240, 160));
    manager->ProcessPostedMessages();
    EXPECT_TRUE(Visible());
}

} // namespace
