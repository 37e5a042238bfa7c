// The list box: entries and the selection as they move under insertion and removal, the scroll bar
// that comes and goes with the count, paging, sorting, colours and their prefixes as drawn, keys
// and double clicks in ordinary mode, a modal run in drop mode, and a list of ten thousand
// entries scrolled with the keys and the bar.
#include <gtest/gtest.h>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kSelectionChanged = "parent command " + std::to_string(0x08710e0fu);
const std::string kDoubleClick = "parent command " + std::to_string(0x08710e10u);

class ListBox : public ControlsWorld {
protected:
    ListBox() {
        parent = AddProbe("parent", cJNRect(0, 0, 300, 230));
        font = new uitest::FixedFont(8, 16, 12);
        // Ten lines of 16 pixels between gutters of 1.
        box = new cKWWinListBox;
        box->SetFont(font);
        Add(box, cJNRect(10, 10, 130, 172), parent);
        journal.clear();
    }
    void Fill(int n, int32 first = 0) {
        for (int i = 0; i < n; ++i)
            box->InsertString(cJNString(("item " + std::to_string(first + i)).c_str()), -2, uint32(100 + i));
    }
    int Selections() { return CountEntries(journal, kSelectionChanged); }
    bool HasBar() { return box->GetChildWindowFromID(cKWWinListBox::kVerticalBarID) != nullptr; }

    ProbeWin* parent = nullptr;
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWWinListBox* box = nullptr;
};

TEST_F(ListBox, ANewBoxAndTheFrameOfEachMode) {
    EXPECT_EQ(box->GetLineCount(), 0);
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_EQ(box->GetIndexOfTopLine(), 0);
    EXPECT_EQ(box->GetVisibleLines(), 10);
    EXPECT_FALSE(HasBar());
    EXPECT_TRUE(box->GetDrawSunkenRect());
    EXPECT_FALSE(box->GetOutlineDrawing());
    cJNAutoRefCount<cKWWinListBox> drop(new cKWWinListBox(true));
    EXPECT_TRUE(drop->GetOutlineDrawing());
    EXPECT_FALSE(drop->GetDrawSunkenRect());
    EXPECT_FALSE(box->end_dialog(5)) << "only a drop-mode box ends a modal run";
    EXPECT_TRUE(queue.posts.empty());
}

TEST_F(ListBox, TheSelectionFollowsInsertionsAndRemovals) {
    Fill(3);
    EXPECT_EQ(box->GetSelection(), -1) << "inserting into an empty box selects nothing";
    box->SetSelection(1, false);
    journal.clear();
    box->InsertString(cJNString("after"), 2, 7);
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_EQ(Selections(), 0);
    box->InsertString(cJNString("before"), 1, 8);
    EXPECT_EQ(box->GetSelection(), 2) << "inserted at the selected index: the selection moves down";
    EXPECT_EQ(Selections(), 1);
    EXPECT_EQ(box->GetSelectionID(), 101u);

    // Entries: item 0, before, item 1, after, item 2. Remove the selected middle entry: the index
    // stays and now designates the following entry, and the target hears of the new entry.
    journal.clear();
    box->RemoveString(2);
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_EQ(box->GetSelectionID(), 7u);
    EXPECT_EQ(Selections(), 1);
    journal.clear();
    box->SetSelection(3, false);
    box->RemoveString(3);
    EXPECT_EQ(box->GetSelection(), 2) << "the selected last entry goes: the new last is selected";
    EXPECT_EQ(Selections(), 1);
    EXPECT_FALSE(box->RemoveString(3));
    EXPECT_TRUE(box->RemoveString(cJNString("before")));
    EXPECT_EQ(box->GetSelection(), 1);
    cJNString text;
    EXPECT_TRUE(box->GetStringFromIndex(1, text));
    EXPECT_EQ(text.str(), "after");
    EXPECT_FALSE(box->GetStringFromIndex(2, text));
}

TEST_F(ListBox, ModifyStringReplacesTheTextOfTheEntryItNamesAndKeepsItsId) {
    EXPECT_FALSE(box->ModifyString(cJNString("none"), 0)) << "an empty box";
    Fill(4);
    box->SetSelection(2, false);
    journal.clear();
    struct Case {
        int32 index;
        int32 changed;
    };
    const Case cases[] = {{1, 1}, {-2, 3}, {99, 3}, {-7, 0}};
    for (const Case& c : cases) {
        const std::string text = "new " + std::to_string(c.index);
        EXPECT_TRUE(box->ModifyString(cJNString(text.c_str()), c.index));
        cJNString got;
        ASSERT_TRUE(box->GetStringFromIndex(c.changed, got));
        EXPECT_EQ(got.str(), text) << c.index;
        EXPECT_EQ(box->GetIDFromIndex(c.changed), uint32(100 + c.changed)) << c.index;
    }
    EXPECT_EQ(box->GetLineCount(), 4);
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_EQ(Selections(), 0);
}

TEST_F(ListBox, ADropModeBoxFitsItsWidthToItsWidestEntry) {
    EXPECT_FALSE(box->ResizeBoxToFitContentsHorizontal()) << "ordinary mode";
    cJNAutoRefCount<cKWWinListBox> drop(new cKWWinListBox(true));
    drop->SetFont(font);
    drop->SetArea(cJNRect(0, 0, 300, 40));
    EXPECT_TRUE(drop->ResizeBoxToFitContentsHorizontal());
    EXPECT_EQ(drop->GetW(), 1 + 2 * 3) << "no entries: one pixel and the gutters";
    drop->InsertString(cJNString("abc"), -2, 1);
    drop->InsertString(cJNString("abcdefgh"), -2, 2);
    EXPECT_EQ(drop->GetW(), 8 * 8 + 2 * 3) << "the width follows every insertion once asked for";
    drop->ModifyString(cJNString("ab"), 1);
    EXPECT_EQ(drop->GetW(), 3 * 8 + 2 * 3);
}

TEST_F(ListBox, ALineBackgroundSetsTheLineHeightAndTheHeightTakesWholeLines) {
    constexpr uint32 kTile = 0xff40a060u;
    cJNAutoRefCount<cKWBuffer> tile(new cKWBuffer);
    tile->Init(8, 20, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    tile->Fill(kTile, nullptr);
    box->SetLineItemBackgroundBuffer(tile);
    EXPECT_EQ(box->GetLineHeight(), 16) << "the metrics wait to be worked out again";
    box->CalculateAllMetrics();
    EXPECT_EQ(box->GetLineHeight(), 20) << "the background is taller than the font's line";
    EXPECT_EQ(box->GetVisibleLines(), 8) << "(162 - 2) / 20";
    EXPECT_TRUE(box->ResizeWindowForExactLineHeights());
    EXPECT_EQ(box->GetH(), 2 + 8 * 20);
    manager->Plot();
    EXPECT_EQ(screen.Pixel(10 + 60, 10 + 80), kTile) << "the background tiled over the box";
    cJNAutoRefCount<cKWWinListBox> bare(new cKWWinListBox);
    bare->CalculateAllMetrics();
    EXPECT_EQ(bare->GetLineHeight(), 0);
    EXPECT_FALSE(bare->ResizeWindowForExactLineHeights()) << "no font, no background, no minimum: no line";
}

TEST_F(ListBox, SetSelectionClampsAndNotifiesInOrdinaryMode) {
    Fill(20);
    struct Case {
        int32 asked, selected;
    };
    for (const Case& c : {Case{500, 19}, Case{-5, 0}, Case{-1, -1}, Case{7, 7}}) {
        journal.clear();
        EXPECT_TRUE(box->SetSelection(c.asked, true));
        EXPECT_EQ(box->GetSelection(), c.selected) << c.asked;
        EXPECT_EQ(Selections(), 1) << "even clearing the selection is reported";
    }
    EXPECT_TRUE(box->SetSelectionByID(115, false));
    EXPECT_EQ(box->GetSelection(), 15);
    EXPECT_TRUE(box->IsIndexInView(15)) << "a selection out of view is brought into it";
    EXPECT_FALSE(box->SetSelectionByID(99, true));
    box->RemoveAllStrings();
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_EQ(box->GetSelectionID(), 0u);
    EXPECT_FALSE(box->ModifyString(cJNString("x"), 0));
}

TEST_F(ListBox, TheScrollBarComesWithTheEleventhEntryAndGoesAgain) {
    Fill(10);
    EXPECT_FALSE(HasBar());
    Fill(1, 10);
    ASSERT_TRUE(HasBar());
    cJNRect area;
    box->GetTextArea(area);
    EXPECT_EQ(area, cJNRect(3, 1, 120 - 3 - 3 - 16, 161)) << "the bar and its gutter leave the text area";
    box->SetIndexOfTopLine(1);
    box->RemoveString(0);
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(box->GetIndexOfTopLine(), 0);
}

TEST_F(ListBox, ABoxShrunkBelowItsEntriesGetsTheScrollBar) {
    // Six entries fit ten lines; three lines no longer hold them, so the bar comes, spanning the
    // three entries that are out of view.
    Fill(6);
    ASSERT_FALSE(HasBar());
    box->SetSize(120, 50);
    EXPECT_EQ(box->GetVisibleLines(), 3);
    ASSERT_TRUE(HasBar());
    cIKWWin* bar = box->GetChildWindowFromID(cKWWinListBox::kVerticalBarID);
    cJNRect area;
    bar->GetArea(area);
    EXPECT_EQ(bar->GetL(), 120 - 16);
    EXPECT_EQ(area.Height(), 50);
    void* face = nullptr;
    ASSERT_TRUE(bar->QueryInterface(nKWControlIDs::kIScrollbar, &face));
    auto* control = static_cast<cIKWWinScrollbarControl*>(face);
    int32 low = -1, high = -1;
    control->GetMinMax(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    control->Release();
}

TEST_F(ListBox, PagingMovesTheTopLineAndTheSelection) {
    Fill(100);
    box->ScrollPageDown();
    EXPECT_EQ(box->GetSelection(), 19);
    EXPECT_EQ(box->GetIndexOfTopLine(), 10) << "top line 9, then the selection below the page scrolls one more";
    box->ScrollPageUp();
    EXPECT_EQ(box->GetIndexOfTopLine(), 1);
    EXPECT_EQ(box->GetSelection(), 1);
    box->ScrollToEnd();
    EXPECT_EQ(box->GetIndexOfTopLine(), 90);
    box->SetIndexOfTopLine(1000);
    EXPECT_EQ(box->GetIndexOfTopLine(), 90);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 1, false), 90);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 5000, true), 99);
    box->RemoveAllStrings();
    Fill(3);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 100, true), 2) << "below the last entry, clamped";
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 100, false), -1);
}

// A box too low for one line shows none; a line a script asks to see, however far down (the last
// index of the range too), scrolls the top line to the end of the list.
TEST_F(ListBox, PuttingALineInViewOfABoxThatShowsNoneScrollsToTheEnd) {
    Fill(3);
    box->SetArea(10, 10, 130, 20);
    ASSERT_EQ(box->GetVisibleLines(), 0);
    for (const int32 index : {1000, INT32_MAX}) {
        box->SetIndexOfTopLine(0);
        EXPECT_TRUE(box->PutIndexInView(index));
        EXPECT_EQ(box->GetIndexOfTopLine(), 3) << index;
    }
}

TEST_F(ListBox, SortingIsByteOrderAndKeepsTheSelectedEntry) {
    box->InsertString(cJNString("b"), -2, 1);
    box->InsertString(cJNString("B"), -2, 2);
    box->InsertString(cJNString("a"), -2, 3);
    box->SetSelection(0, false);
    box->SetShouldSort();
    cJNString text;
    std::string order;
    for (int32 i = 0; i < 3; ++i) {
        box->GetStringFromIndex(i, text);
        order += text.str();
    }
    EXPECT_EQ(order, "Bab");
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_EQ(box->GetSelectionID(), 1u);
    box->InsertString(cJNString("A"), -2, 4);
    box->GetStringFromIndex(3, text);
    EXPECT_EQ(text.str(), "A") << "the flag does not sort later insertions";
}

// Equal texts: the entry selected before the sort is the one selected after it, id and all.
TEST_F(ListBox, SortingKeepsTheSelectedEntryAmongEqualTexts) {
    box->InsertString(cJNString("x"), -2, 1);
    box->InsertString(cJNString("a"), -2, 2);
    box->InsertString(cJNString("x"), -2, 3);
    box->SetSelection(2, false);
    journal.clear();
    box->Sort();
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_EQ(box->GetSelectionID(), 3u);
    EXPECT_EQ(Selections(), 1);
}

// Characters arrive a byte a message. A typed letter outside ASCII selects the first entry that
// begins with that letter, not the first that shares its lead byte; a stray continuation byte or
// an unfinished sequence selects nothing.
TEST_F(ListBox, TypeAheadTakesWholeUTF8Characters) {
    box->InsertString(cJNString("\xc3\x80rbre"), -2, 1); // À
    box->InsertString(cJNString("\xc3\xa9t\xc3\xa9"), -2, 2); // é
    box->InsertString(cJNString("\xe2\x82\xacuro"), -2, 3); // €
    box->InsertString(cJNString("zone"), -2, 4);
    auto type = [&](const std::string& bytes) {
        for (unsigned char c : bytes) {
            cKWMessage m = Key(kCharacter, c);
            box->DoMessage(m);
        }
    };
    const struct {
        const char* typed;
        uint32 id; // 0: the selection stays as it was
    } cases[] = {
        {"\xc3\xa9", 2}, {"z", 4}, {"\xe2\x82\xac", 3}, {"\xc3\x80", 1}, {"\xa9", 0}, {"\xc3", 0}, {"\xe2\x82z", 4},
    };
    for (const auto& c : cases) {
        box->SetSelection(-1, false);
        type(c.typed);
        EXPECT_EQ(box->GetSelectionID(), c.id) << c.typed;
    }
}

// Page keys on a box that shows one line or none move the selection a line at a time, each in its
// own direction, and never clear it.
TEST_F(ListBox, PageKeysOnABoxOfOneLineOrNone) {
    Fill(6);
    for (const int32 bottom : {20, 29}) {
        box->SetArea(10, 10, 130, bottom);
        SCOPED_TRACE(box->GetVisibleLines());
        ASSERT_LE(box->GetVisibleLines(), 1);
        box->SetSelection(2, false);
        box->SetIndexOfTopLine(2);
        box->ScrollPageDown();
        EXPECT_EQ(box->GetSelection(), 3);
        box->ScrollPageDown();
        EXPECT_EQ(box->GetSelection(), 4);
        box->ScrollPageUp();
        EXPECT_EQ(box->GetSelection(), 3);
        box->SetSelection(5, false);
        box->ScrollPageDown();
        EXPECT_EQ(box->GetSelection(), 5) << "the last entry";
        box->SetSelection(-1, false);
        box->ScrollPageUp();
        EXPECT_EQ(box->GetSelection(), 0) << "from none";
    }
}

TEST_F(ListBox, ColoursAndTheirLimits) {
    EXPECT_FALSE(box->SetFontColor(3, 0xff00ff00u));
    EXPECT_TRUE(box->SetFontColor(0, 0xff123456u));
    uint32 c = 0;
    EXPECT_TRUE(box->GetFontColor(0, c));
    EXPECT_EQ(c, 0xff123456u);
    box->ClearFontColor(0);
    EXPECT_FALSE(box->GetFontColor(0, c));
    box->SetHighlightFillAlpha(2.0f);
    EXPECT_EQ(box->GetHighlightFillAlpha(), 1.0f);
    box->SetHighlightFillAlpha(-1.0f);
    EXPECT_EQ(box->GetHighlightFillAlpha(), 0.0f);
}

TEST_F(ListBox, ColourPrefixesAsDrawn) {
    box->SetFontColor(0, 0xff000001u);
    box->SetFontColor(1, 0xff000002u);
    struct Case {
        const char* text;
        const char* drawn; // null: nothing drawn
        uint32 enabledColour;
    };
    const Case cases[] = {
        {"##tag", "#tag", 0xff000001u},
        {"#FF0000red", "red", 0xffff0000u},
        {"#00ff80mixed", "mixed", 0xff00ff80u},
        {"#abc", nullptr, 0},
        {"#GGHHIIodd", "odd", 0xff000001u}, // not hexadecimal: the entry keeps its colour
        {"a#FF0000", "a#FF0000", 0xff000001u},
    };
    for (const Case& c : cases) {
        for (bool enabled : {true, false}) {
            box->RemoveAllStrings();
            box->InsertString(cJNString(c.text), -2, 1);
            box->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
            font->drawn.clear();
            box->InvalidateSelfAndParents();
            manager->Plot();
            if (c.drawn == nullptr) {
                EXPECT_TRUE(font->drawn.empty()) << c.text;
                continue;
            }
            ASSERT_EQ(font->drawn.size(), 1u) << c.text;
            EXPECT_EQ(font->drawn[0].text, c.drawn);
            EXPECT_EQ(font->drawn[0].colour, enabled ? c.enabledColour : 0xff000002u) << c.text << enabled;
            EXPECT_EQ(font->drawn[0].x, 3);
            EXPECT_EQ(font->drawn[0].y, 1);
        }
    }
    box->SetFlag(cIKWWin::kWinFlagEnabled, true);
    box->RemoveAllStrings();
    box->InsertString(cJNString("a rather long entry that is cut"), -2, 1);
    font->drawn.clear();
    manager->Plot();
    ASSERT_EQ(font->drawn.size(), 1u);
    EXPECT_EQ(font->drawn[0].text, "a rather long ") << "114 pixels hold 14 characters; no ellipsis";
}

TEST_F(ListBox, TheSelectionBarByAlphaDrawFlagAndEnabledState) {
    // Lines of 16 from y = 11 on the screen; the bar spans the box one pixel in from each edge.
    constexpr uint32 kFill = 0xff203040u, kBar = 0xffc08000u;
    box->SetFillColor(kFill);
    box->SetHighlightColor(kBar);
    box->SetOutlineDrawing(false); // no frame over the edges
    box->SetFontColor(0, 0xff000001u);
    box->SetFontColor(1, 0xff000002u);
    box->SetFontColor(2, 0xff000003u);
    Fill(3);
    box->InsertString(cJNString(""), -2, 9);
    box->SetSelection(1, false);
    struct Case {
        float alpha;
        bool drawFlag, enabled;
        uint32 bar;          // the bar's colour inside the selected line, or the fill
        uint32 selectedText; // the selected entry's colour
        size_t drawn;        // the empty fourth entry draws nothing
    };
    const Case cases[] = {
        {1.0f, true, true, kBar, 0xff000003u, 3},
        {0.0f, true, true, kFill, 0xff000003u, 3},
        {1.0f, false, true, kFill, 0xff000001u, 3},
        {1.0f, true, false, kBar, 0xff000002u, 3},
    };
    for (const Case& c : cases) {
        box->SetHighlightFillAlpha(c.alpha);
        box->SetHighlightDrawFlag(c.drawFlag);
        box->SetFlag(cIKWWin::kWinFlagEnabled, c.enabled);
        font->drawn.clear();
        box->InvalidateSelfAndParents();
        manager->Plot();
        const std::string what =
            std::to_string(c.alpha) + " " + std::to_string(c.drawFlag) + std::to_string(c.enabled);
        EXPECT_EQ(screen.Pixel(11, 10 + 1 + 16 + 8), c.bar) << what;
        EXPECT_EQ(screen.Pixel(128, 10 + 1 + 16), c.bar) << what;
        EXPECT_EQ(screen.Pixel(10, 10 + 1 + 16 + 8), kFill) << what << ": the left edge";
        EXPECT_EQ(screen.Pixel(129, 10 + 1 + 16 + 8), kFill) << what << ": the right edge";
        EXPECT_EQ(screen.Pixel(60, 10 + 1 + 8), kFill) << what << ": another line";
        ASSERT_EQ(font->drawn.size(), c.drawn) << what;
        EXPECT_EQ(font->drawn[1].colour, c.selectedText) << what;
        EXPECT_EQ(font->drawn[1].y, 1 + 16) << what;
        EXPECT_EQ(font->drawn[2].y, 1 + 32) << what;
    }
}

TEST_F(ListBox, KeysInOrdinaryMode) {
    Fill(3);
    manager->KWSetFocus(box);
    Press(0x26);
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_EQ(Selections(), 0) << "Up with nothing selected changes nothing";
    Press(0x28);
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(Selections(), 1) << "Down from none selects entry 0";
    Press(0x28);
    Press(0x28);
    Press(0x28);
    EXPECT_EQ(box->GetSelection(), 2);
    EXPECT_EQ(Selections(), 3) << "Down on the last entry sends nothing";
    journal.clear();
    Press(0x0d);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 1) << "Return reports a double click";
    journal.clear();
    EXPECT_TRUE(Press(0x41)) << "other keys go to the target, which takes them";
    EXPECT_EQ(CountEntries(journal, "parent key 65"), 1);
    Type("i");
    EXPECT_EQ(box->GetSelection(), 0) << "type-ahead: the first entry beginning with the letter";
}

TEST_F(ListBox, DoubleClicksAreTwoQuickPressesOnOneEntry) {
    Fill(5);
    auto press = [&](int32 entry) {
        const int32 y = 10 + 1 + entry * 16 + 4;
        Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 20, y));
    };
    press(1);
    clock.Advance(100);
    press(2);
    clock.Advance(100);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 0) << "different entries";
    press(2);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 1);
    clock.Advance(100);
    press(2);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 1) << "a third press starts a new pair";
    clock.Advance(100);
    press(2);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 2);
    clock.Advance(2000);
    press(2);
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 2) << "too slow";
    EXPECT_EQ(box->GetSelection(), 2);
}

TEST_F(ListBox, APressWhoseCaptureIsTakenReportsNoDoubleClickLater) {
    // The second press of a quick pair loses the capture before its release (a window taking the
    // mouse, the game losing the pointer): that pair is over, and a single click much later, on
    // the same entry or another, is a single click.
    Fill(5);
    ProbeWin* other = AddProbe("other", cJNRect(200, 200, 220, 220));
    const int32 y = 10 + 1 + 2 * 16 + 4;
    Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, y));
    clock.Advance(100);
    Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
    manager->KWSetCapture(other);
    manager->KWReleaseCapture(other);
    Route(Mouse(kMouseUpL, 20, y));
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 0);
    for (int32 entry : {2, 3}) {
        clock.Advance(5000);
        const int32 at = 10 + 1 + entry * 16 + 4;
        Route(Mouse(kMouseDownL, 20, at, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 20, at));
        EXPECT_EQ(CountEntries(journal, kDoubleClick), 0) << "a lone click on entry " << entry;
    }
    EXPECT_EQ(box->GetSelection(), 3);
}

// The first press of a pair loses the capture while the box tells of the selection it made (the
// owner opening a window that takes the mouse, say): that press is over, so a quick second click on
// the same entry is a single click, not the second half of a double click.
TEST_F(ListBox, APressWhoseCaptureIsTakenAsItsSelectionIsToldStartsNoPair) {
    Fill(5);
    ProbeWin* other = AddProbe("other", cJNRect(200, 200, 220, 220));
    parent->onMessage = [&](ProbeWin&) {
        if (journal.back() == kSelectionChanged) {
            manager->KWSetCapture(other);
            manager->KWReleaseCapture(other);
        }
    };
    const int32 y = 10 + 1 + 2 * 16 + 4;
    Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, y));
    parent->onMessage = nullptr;
    EXPECT_EQ(Selections(), 1);
    clock.Advance(100);
    Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, y));
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 0);
    clock.Advance(100);
    Route(Mouse(kMouseDownL, 20, y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, y));
    EXPECT_EQ(CountEntries(journal, kDoubleClick), 1) << "the whole presses that follow make a pair";
}

TEST_F(ListBox, WithoutALineHeightEveryPointLiesOnTheTopLine) {
    // A font of no height and no minimum line height: no line to divide the box by.
    cJNAutoRefCount<uitest::FixedFont> flat(new uitest::FixedFont(8, 0, 0));
    box->SetFont(flat);
    box->CalculateAllMetrics();
    Fill(5);
    ASSERT_EQ(box->GetLineHeight(), 0);
    EXPECT_EQ(box->GetVisibleLines(), 0);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 100, false), 0);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, -7, true), 0);
    EXPECT_FALSE(box->ResizeWindowForExactLineHeights());
    Route(Mouse(kMouseDownL, 20, 100, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 20, 100));
    EXPECT_EQ(box->GetSelection(), 0);
    box->InvalidateSelfAndParents();
    manager->Plot();
}

// A short list keeps a top line given past its entries (a UI script's setlineontop): no point then
// lies on an entry, also at the end of the range.
TEST_F(ListBox, ATopLinePastTheEntriesPutsNoPointOnAnEntry) {
    Fill(2);
    box->SetSelection(1, false);
    box->SetIndexOfTopLine(INT32_MAX);
    ASSERT_EQ(box->GetIndexOfTopLine(), INT32_MAX);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 40, false), -1);
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 40, true), 1) << "clamped to the last entry";
    Click(40, 60);
    EXPECT_EQ(box->GetSelection(), 1);
    manager->Plot();

    auto* drop = new cKWWinListBox(true);
    drop->SetFont(font);
    drop->SetArea(cJNRect(150, 20, 250, 40));
    drop->InsertString(cJNString("first"), -2, 0);
    drop->InsertString(cJNString("second"), -2, 1);
    EXPECT_TRUE(parent->ChildAdd(drop));
    ASSERT_GE(drop->GetVisibleLines(), 2);
    drop->SetIndexOfTopLine(INT32_MAX);
    Route(Mouse(kMouseMove, 160, 20 + 1 + 16 + 4)); // on the second line's place
    EXPECT_EQ(drop->GetSelection(), -1) << "the pointer is on no entry";
    parent->ChildDelete(drop);
}

TEST_F(ListBox, ADropModeBoxEndsItsModalRunWithTheChosenIndex) {
    auto run = [&](std::function<void(cKWWinListBox*)> step) {
        auto* drop = new cKWWinListBox(true);
        drop->SetFont(font);
        drop->SetArea(cJNRect(50, 20, 150, 40)); // grows to fit, never shrinks below what it shows
        for (int i = 0; i < 4; ++i)
            drop->InsertString(cJNString(("choice " + std::to_string(i)).c_str()), -2, uint32(i));
        drop->SetSelection(1, false);
        EXPECT_TRUE(Main()->ChildAdd(drop));
        EXPECT_EQ(drop->GetH(), 2 + 4 * 16) << "the pop-up fits its entries";
        EXPECT_EQ(manager->KWGetCapture(), drop);
        queue.Then([&, drop] { step(drop); });
        journal.clear();
        const uint32 code = manager->DoModalWin(drop);
        Main()->ChildDelete(drop);
        return code;
    };
    EXPECT_EQ(run([&](cKWWinListBox*) { Press(0x1b); }), 0xffffffffu);
    EXPECT_EQ(run([&](cKWWinListBox*) {
                  Press(0x28);
                  Press(0x0d);
              }),
              2u);
    EXPECT_EQ(run([&](cKWWinListBox* drop) {
                  Route(Mouse(kMouseMove, 60, 20 + 1 + 3 * 16 + 2));
                  EXPECT_EQ(drop->GetSelection(), 3) << "the selection follows the mouse";
                  EXPECT_EQ(Selections(), 0) << "silently";
                  Route(Mouse(kMouseDownL, 60, 20 + 1 + 16 + 2, kFlagLeftButton));
              }),
              1u);
    EXPECT_EQ(run([&](cKWWinListBox*) { Route(Mouse(kMouseDownL, 5, 5, kFlagLeftButton)); }), 0xffffffffu)
        << "a press outside";
}

TEST_F(ListBox, ADropModeBoxPassesItsScrollBarTheDragAndFollowsTheMouseAfter) {
    auto* drop = new cKWWinListBox(true);
    drop->SetFont(font);
    drop->SetArea(cJNRect(50, 20, 150, 40));
    for (int i = 0; i < 30; ++i)
        drop->InsertString(cJNString(("choice " + std::to_string(i)).c_str()), -2, uint32(i));
    ASSERT_TRUE(Main()->ChildAdd(drop));
    // Thirty entries do not fit below y = 20 of a 240-pixel screen: thirteen lines and a bar.
    EXPECT_EQ(drop->GetVisibleLines(), 13);
    cIKWWin* bar = drop->GetChildWindowFromID(cKWWinListBox::kVerticalBarID);
    ASSERT_NE(bar, nullptr);
    queue.Then([&] {
        const cJNRect* a = bar->GetAreaAbsolute();
        const int32 x = (a->left + a->right) / 2;
        auto* scroll = dynamic_cast<cKWWinScrollbar*>(static_cast<cKWWin*>(bar));
        ASSERT_NE(scroll, nullptr);
        const int32 thumbY = a->top + scroll->GetThumbPosition() + 2;
        Route(Mouse(kMouseDownL, x, thumbY, kFlagLeftButton));
        Route(Mouse(kMouseMove, x, a->bottom + 40, kFlagLeftButton)); // below the box: the bar still drags
        Route(Mouse(kMouseUpL, x, a->bottom + 40));
        EXPECT_EQ(manager->KWGetCapture(), drop) << "the box holds the capture again";
        manager->Plot();
        EXPECT_EQ(drop->GetIndexOfTopLine(), 30 - 13);
        Route(Mouse(kMouseMove, 60, 20 + 1 + 2 * 16 + 2));
        EXPECT_EQ(drop->GetSelection(), 17 + 2) << "the selection follows the mouse again";
        EXPECT_EQ(Selections(), 0);
        Route(Mouse(kMouseDownL, 60, 20 + 1 + 2 * 16 + 2, kFlagLeftButton));
    });
    journal.clear();
    EXPECT_EQ(manager->DoModalWin(drop), 19u);
    Main()->ChildDelete(drop);
}

// A pop-up with more entries than it shows, the pointer on its bottom gutter (below the last line
// drawn): the selection that follows the mouse, and the press that ends the run, take the last
// entry shown, not the one below it that the player cannot see.
TEST_F(ListBox, ADropModeBoxChoosesNoEntryBelowTheLinesItShows) {
    auto* drop = new cKWWinListBox(true);
    drop->SetFont(font);
    drop->SetArea(cJNRect(50, 20, 150, 40));
    for (int i = 0; i < 30; ++i)
        drop->InsertString(cJNString(("choice " + std::to_string(i)).c_str()), -2, uint32(i));
    ASSERT_TRUE(Main()->ChildAdd(drop));
    ASSERT_EQ(drop->GetVisibleLines(), 13);
    ASSERT_EQ(drop->GetH(), 2 + 13 * 16);
    const int32 gutter = 20 + 1 + 13 * 16; // the box's last row of pixels
    queue.Then([&] {
        Route(Mouse(kMouseMove, 60, gutter));
        EXPECT_EQ(drop->GetSelection(), 12);
        Route(Mouse(kMouseDownL, 60, gutter, kFlagLeftButton));
    });
    EXPECT_EQ(manager->DoModalWin(drop), 12u);
    Main()->ChildDelete(drop);
}

TEST_F(ListBox, TenThousandEntriesScrolledByKeysAndTheBar) {
    Fill(10000);
    ASSERT_TRUE(HasBar());
    manager->KWSetFocus(box);
    for (int i = 0; i < 50; ++i)
        Press(0x22);
    EXPECT_EQ(box->GetSelection(), 9 + 50 * 10) << "each page: the top line 9 on, then one more";
    EXPECT_TRUE(box->IsIndexInView(box->GetSelection()));
    // Drag the bar's thumb to the bottom: the next paint shows the last page.
    cIKWWin* bar = box->GetChildWindowFromID(cKWWinListBox::kVerticalBarID);
    const cJNRect* a = bar->GetAreaAbsolute();
    const int32 x = (a->left + a->right) / 2;
    auto* scroll = dynamic_cast<cKWWinScrollbar*>(static_cast<cKWWin*>(bar));
    ASSERT_NE(scroll, nullptr);
    const int32 thumbY = a->top + scroll->GetThumbPosition() + 2;
    Route(Mouse(kMouseDownL, x, thumbY, kFlagLeftButton));
    Route(Mouse(kMouseMove, x, a->bottom + 40, kFlagLeftButton));
    Route(Mouse(kMouseUpL, x, a->bottom + 40));
    font->drawn.clear();
    manager->Plot();
    EXPECT_EQ(box->GetIndexOfTopLine(), 9990);
    ASSERT_EQ(font->drawn.size(), 10u) << "one page is drawn, whatever the count";
    EXPECT_EQ(font->drawn.front().text, "item 9990");
    EXPECT_EQ(font->drawn.back().text, "item 9999");
    Press(0x21);
    EXPECT_EQ(box->GetIndexOfTopLine(), 9981);
}

TEST_F(ListBox, OddIndexesIdsAndLettersOnAFilledBox) {
    EXPECT_FALSE(box->RemoveString(0)) << "an empty box";
    EXPECT_FALSE(box->RemoveString(-2));
    EXPECT_FALSE(box->MoveLineDown());
    Fill(12);
    box->InsertString(cJNString("front"), -7, 5);
    cJNString text;
    ASSERT_TRUE(box->GetStringFromIndex(0, text));
    EXPECT_EQ(text.str(), "front") << "a negative index inserts in front";
    EXPECT_FALSE(box->GetStringFromIndex(-1, text));
    EXPECT_FALSE(box->GetStringFromIndex(13, text));
    EXPECT_TRUE(box->RemoveString(-2));
    EXPECT_EQ(box->GetLineCount(), 12);
    ASSERT_TRUE(box->GetStringFromIndex(11, text));
    EXPECT_EQ(text.str(), "item 10") << "-2 removes the last entry";
    EXPECT_FALSE(box->RemoveString(-5)) << "no other negative index names an entry";
    EXPECT_EQ(box->GetLineCount(), 12);

    EXPECT_FALSE(box->MoveLineUp()) << "nothing selected";
    EXPECT_TRUE(box->MoveLineDown());
    EXPECT_EQ(box->GetSelection(), 0) << "from none, down selects the first entry";
    EXPECT_FALSE(box->MoveLineUp());
    EXPECT_FALSE(box->SetSelectionByID(999, true));
    EXPECT_EQ(box->GetSelection(), 0);
    journal.clear();
    EXPECT_TRUE(box->SetSelectionByID(105, true));
    EXPECT_EQ(box->GetSelectionID(), 105u);
    EXPECT_EQ(Selections(), 1);
    EXPECT_FALSE(box->ScrollToFirstLetter('I')) << "the letter is matched case-sensitively";
    EXPECT_TRUE(box->ScrollToFirstLetter('f'));
    EXPECT_EQ(box->GetSelectionID(), 5u);

    journal.clear();
    box->RemoveAllStrings();
    EXPECT_EQ(box->GetSelection(), -1);
    EXPECT_EQ(box->GetSelectionID(), 0u);
    EXPECT_EQ(box->GetIndexOfTopLine(), 0);
    EXPECT_FALSE(HasBar());
    EXPECT_EQ(Selections(), 0) << "clearing the box reports nothing";
    EXPECT_EQ(box->GetItemIndexFromCursorPosition(5, 5, true), -1);
}

// A pop-up whose font has no height: the mouse following the entries has no line to divide by, so
// the selection stays where it is.
TEST_F(ListBox, APopUpWithoutALineHeightLeavesTheSelectionToTheKeys) {
    cJNAutoRefCount<uitest::FixedFont> flat(new uitest::FixedFont(8, 0, 0));
    auto* drop = new cKWWinListBox(true);
    drop->SetFont(flat);
    drop->SetArea(cJNRect(150, 20, 250, 60));
    drop->InsertString(cJNString("first"), -2, 0);
    drop->InsertString(cJNString("second"), -2, 1);
    EXPECT_TRUE(parent->ChildAdd(drop));
    ASSERT_EQ(drop->GetLineHeight(), 0);
    Route(Mouse(kMouseMove, 160, 30));
    EXPECT_EQ(drop->GetSelection(), -1);
    EXPECT_TRUE(drop->KWOnKeyDown(0x28, 0));
    EXPECT_EQ(drop->GetSelection(), 0) << "the keys still choose";
    manager->Plot();
    parent->ChildDelete(drop);
}

} // namespace
