// The input-method windows driven as the platform drives them: compositions fed to the server as
// SDL reports them, candidates as an input-method layer hands them over, and the proxy showing the
// composition window (over the real text edit) and the candidate window (over the real grid).
#include <gtest/gtest.h>

#include <algorithm>

#include "../controls_world.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"
#include "util/text/jn_string.h"

namespace {

using namespace ctltest;

class IMEWindows : public ControlsWorld {
protected:
    IMEWindows() {
        server = new cKWWinIMEServer;
        fw->AddSystemService(server);
        server->Init();
        proxy = new cKWWinIMEProxy;
        proxy->Init();
        font = new uitest::FixedFont(8, 16, 12);
        proxy->SetCompositionFont(font);
        proxy->SetCandidateListFont(font);
    }
    ~IMEWindows() override {
        proxy->Shutdown();
        proxy = nullptr;
        server->Shutdown();
        fw->RemoveSystemService(server);
    }
    cKWWinIMEComposition* Composition() {
        return static_cast<cKWWinIMEComposition*>(static_cast<cKWWin*>(proxy->GetCompositionWin()));
    }
    cKWWinIMECandidateList* Candidates() {
        return static_cast<cKWWinIMECandidateList*>(static_cast<cKWWin*>(proxy->GetCandidateListWin()));
    }
    // A composition as an input-method layer sends it, with attributes and a language.
    void Compose(cKWWinIMEComposition* window, const char16_t* text, const uint8* attributes, uint32 length,
                 uint32 language) {
        cKWIMECompositionStringData record{text, attributes, length, length, language};
        cKWMessage changed{nKWIMEMsg::kCompositionChanged, reinterpret_cast<uintptr_t>(&record), 0, 0};
        window->DoMessage(changed);
    }
    // The text the composition's edit drew last, with its colours.
    uitest::FixedFont::Drawn LastDrawn() {
        font->drawn.clear();
        manager->Plot();
        return font->drawn.empty() ? uitest::FixedFont::Drawn{"(nothing)", 0, 0, 0, 0} : font->drawn.back();
    }

    cKWWinIMEServer* server;
    cJNAutoRefCount<cKWWinIMEProxy> proxy;
    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(IMEWindows, CompositionTextAndCursorAreShownThenCleared) {
    server->OnComposition("ka", 1);
    cKWWinIMEComposition* window = Composition();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParentWin(), Main());
    ASSERT_NE(window->GetEdit(), nullptr);
    EXPECT_STREQ(window->GetEdit()->GetText(), "ka");
    EXPECT_EQ(window->GetEdit()->GetInsertionIndex(), 1u);
    cJNRect area;
    window->GetArea(area);
    EXPECT_EQ(area.right - area.left, 2 * 8 + 4) << "as wide as the text";
    EXPECT_EQ(area.bottom - area.top, 16 + cKWWinIMEComposition::kUnderlineStrip);

    // かな, then a character outside the basic plane: the caret counts UTF-16 units.
    server->OnComposition("\xe3\x81\x8b\xe3\x81\xaa\xf0\x9f\x98\x80", 2);
    EXPECT_EQ(window, Composition()) << "a change keeps the window";
    EXPECT_STREQ(window->GetText(), "\xe3\x81\x8b\xe3\x81\xaa\xf0\x9f\x98\x80");
    EXPECT_EQ(window->GetCaretIndex(), 6u);
    EXPECT_EQ(server->GetCompositionStringData()->length, 4u) << "the last character is a surrogate pair";
    server->OnComposition("\xf0\x9f\x98\x80" "a", 1);
    EXPECT_EQ(server->GetCompositionStringData()->caret, 2u) << "the cursor counts characters, the caret units";
    EXPECT_EQ(window->GetCaretIndex(), 4u);
    server->OnComposition("a\xff\xe3\x81", 3); // a stray byte and a cut sequence
    EXPECT_STREQ(window->GetText(), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    server->OnComposition("", 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u) << "the window is destroyed at the end";
}

// A key accelerator table holds numbers only: one that maps a key to a composition change or caret,
// whose word the window reads as the composition's record, does not reach the window.
TEST_F(IMEWindows, AKeyAcceleratorTableCannotFeedTheComposition) {
    server->OnComposition("ka", 1);
    cKWWinIMEComposition* window = Composition();
    ASSERT_NE(window, nullptr);
    const char16_t text[] = u"zz";
    cKWIMECompositionStringData record{text, nullptr, 2, 0, 0}; // stands for the address a table would name
    cJNAutoRefCount<cJNWinKeyAccelerator> keys(new cJNWinKeyAccelerator);
    keys->Init();
    keys->RegisterAccelerator('C',
                              cKWMessage{nKWIMEMsg::kCompositionChanged, nKWWinMsg::Word(&record), 0, 0});
    keys->RegisterAccelerator('R', cKWMessage{nKWIMEMsg::kCompositionCaret, nKWWinMsg::Word(&record), 0, 0});
    cKWWin* holder = Add(new cKWWin, cJNRect(0, 0, 20, 20));
    holder->SetKeyboardAccelerator(keys);
    for (uint32 key : {uint32('C'), uint32('R')}) {
        cKWMessage press{nKWWinMsg::kKeyDown, key, 0, 1};
        EXPECT_FALSE(holder->DoMessage(press)) << char(key);
        EXPECT_STREQ(window->GetText(), "ka") << char(key);
        EXPECT_EQ(window->GetCaretIndex(), 1u) << char(key);
    }
    holder->SetKeyboardAccelerator(nullptr);
}

TEST_F(IMEWindows, CharactersGoToTheFieldThatHadTheFocus) {
    ProbeWin* field = AddProbe("field", cJNRect(20, 20, 120, 40));
    manager->KWSetFocus(field);
    server->OnComposition("n", 1);
    cIKWWin* window = proxy->GetCompositionWin();
    ASSERT_NE(window, nullptr);
    cJNRect area;
    window->GetArea(area);
    EXPECT_EQ(area.left, 22) << "a field without a text edit: at its (2, 2)";
    EXPECT_EQ(area.top, 22);
    journal.clear();
    cKWMessage typed{nKWWinMsg::kCharacter, uintptr_t('x'), 0, 1};
    window->DoMessage(typed);
    EXPECT_EQ(CountEntries(journal, "field char x"), 1) << ::testing::PrintToString(journal);
    server->OnComposition("", 0);
    EXPECT_EQ(manager->KWGetFocus(), field);
}

TEST_F(IMEWindows, AttributesAndEmptyStringsFollowTheRecord) {
    server->OnComposition("abc", 0);
    cKWWinIMEComposition* window = Composition();
    ASSERT_NE(window, nullptr);
    const char16_t text[] = u"xyz";
    const uint8 attributes[] = {1, 7, 2};
    cKWIMECompositionStringData record{text, attributes, 3, 3, 0};
    ASSERT_TRUE(window->SetCompositionString(&record));
    EXPECT_EQ(window->GetAttributes(), (std::vector<uint8>{1, 0, 2})) << "attributes of 4 or more draw nothing";
    EXPECT_EQ(window->GetCaretIndex(), 3u);
    cKWIMECompositionStringData empty{nullptr, nullptr, 0, 0, 0};
    ASSERT_TRUE(window->SetCompositionString(&empty));
    EXPECT_STREQ(window->GetEdit()->GetText(), "xyz") << "an empty string leaves the text";
    EXPECT_FALSE(window->SetCompositionString(nullptr));
    // An unpaired surrogate shows as U+FFFD instead of broken bytes.
    EXPECT_EQ(nKWIME::ToUTF8(u"a\xd800" "b", 3), "a\xef\xbf\xbd" "b");
}

TEST_F(IMEWindows, CandidatesAreShownSelectedAndPaged) {
    cKWWin* field = Add(new cKWWin, cJNRect(20, 10, 120, 30));
    manager->KWSetFocus(field);
    std::vector<std::u16string> list;
    for (int i = 0; i < 20; ++i)
        list.push_back(u"c" + std::u16string(1, char16_t(u'A' + i)));
    server->OnCandidates(list, 0);
    cKWWinIMECandidateList* window = Candidates();
    ASSERT_NE(window, nullptr);
    cIKWWinGrid* grid = window->GetGrid();
    ASSERT_NE(grid, nullptr);
    cJNString text;
    ASSERT_TRUE(grid->GetCellTextValue(0, 19, text));
    EXPECT_STREQ(text.Data(), "20");
    ASSERT_TRUE(grid->GetCellTextValue(1, 2, text));
    EXPECT_STREQ(text.Data(), "cC");
    cJNRect gridArea;
    grid->AsIKWWin()->GetArea(gridArea);
    EXPECT_EQ(gridArea.bottom - gridArea.top, 9 * (16 + 2 * 2)) << "twenty candidates show nine rows";
    cJNRect area;
    window->GetArea(area);
    EXPECT_EQ(area.top, 30 + 2) << "below the focus field";
    EXPECT_EQ(area.left, 20);

    int32 column = -1, row = -1;
    ASSERT_TRUE(grid->GetSelection(column, row));
    EXPECT_EQ(row, 0);
    server->OnCandidates(list, 12); // the selection moves past the first page
    EXPECT_EQ(Candidates(), window);
    ASSERT_TRUE(grid->GetSelection(column, row));
    EXPECT_EQ(row, 12);
    EXPECT_TRUE(grid->IsCellVisible(1, 12)) << "the page turned to the selection";
    EXPECT_FALSE(grid->IsCellVisible(1, 0));
    server->OnCandidates(list, 99);
    ASSERT_TRUE(grid->GetSelection(column, row));
    EXPECT_EQ(row, 19) << "a selection past the end holds the last";

    server->OnCandidates({}, 0);
    EXPECT_EQ(proxy->GetCandidateListWin(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), field) << "the focus goes back to the field";
}

TEST_F(IMEWindows, TheCandidateWindowStaysInsideTheScreen) {
    cKWWin* field = Add(new cKWWin, cJNRect(300, 200, 320, 220));
    manager->KWSetFocus(field);
    server->OnCandidates({u"long candidate", u"two"}, 1);
    ASSERT_NE(Candidates(), nullptr);
    cJNRect area;
    Candidates()->GetArea(area);
    EXPECT_EQ(area.right, 320 - 1) << "moved left, right edge one pixel inside";
    EXPECT_EQ(area.bottom, 240 - 1);
    EXPECT_GE(area.left, 1);
}

TEST_F(IMEWindows, WindowsGoWithTheirOwnerAndWithoutTheirControls) {
    server->OnComposition("a", 1);
    server->OnCandidates({u"one"}, 0);
    ASSERT_NE(proxy->GetCompositionWin(), nullptr);
    ASSERT_NE(proxy->GetCandidateListWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 2u);
    proxy->Shutdown(); // the owner goes: its windows are destroyed with it
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_EQ(proxy->GetCandidateListWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u);
}

// The composition looks like the field it is typed into: black on white with a red caret when that
// is no text edit; the edit's own colours and fill when it is one (an unset background stays unset);
// and for Korean, which has no underlines, highlighted text on the highlight fill, re-coloured each
// time the language changes.
TEST_F(IMEWindows, TheCompositionTakesTheLookOfTheFieldAndOfKorean) {
    auto* field = Add(new cKWWinTextEdit, cJNRect(20, 20, 220, 60));
    field->SetColor(cIKWWinTextEditControl::kColorText, 0xff0000c0u);
    field->SetColor(cIKWWinTextEditControl::kColorHighlightedText, 0xffffff00u);
    field->SetFillColorRGB(0xf0e0c0);
    ProbeWin* probe = AddProbe("probe", cJNRect(20, 100, 220, 140));
    const char16_t text[] = u"ab";
    const uint8 attributes[] = {1, 0};
    const uint32 kBlack = 0xff000000u, kWhite = 0xffffffffu, kRed = 0xffff0000u, kGrey = 0xff808080u;

    struct Case {
        const char* name;
        cIKWWin* focus;
        uint32 language;
        uint32 text, background, fill, underline;
        bool underlined;
    };
    const Case cases[] = {
        {"no text edit", probe, 0, kBlack, kWhite, kWhite, kBlack, true},
        {"a text edit", field, 0, 0xff0000c0u, cIKWFont::kNoBackground, 0xfff0e0c0u, 0xff0000c0u, true},
        {"Korean, no text edit", probe, 20, kBlack, kGrey, kGrey, 0, false},
        {"Korean in a text edit", field, 20, 0xffffff00u, kGrey, kGrey, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->KWSetFocus(c.focus);
        server->OnComposition("ab", 2);
        cKWWinIMEComposition* window = Composition();
        ASSERT_NE(window, nullptr);
        Compose(window, text, attributes, 2, c.language);
        const auto drawn = LastDrawn();
        EXPECT_EQ(drawn.text, "ab");
        EXPECT_EQ(drawn.colour, c.text);
        EXPECT_EQ(drawn.background, c.background);
        cJNRect a;
        window->GetArea(a);
        EXPECT_EQ(a.bottom - a.top, 16 + (c.underlined ? cKWWinIMEComposition::kUnderlineStrip : 0));
        EXPECT_EQ(screen.Pixel(a.right - 2, a.top + 1), c.fill);
        EXPECT_EQ(screen.Pixel(a.left + 15, a.top + 8), kRed) << "the caret, after the second character";
        if (c.underlined) {
            EXPECT_EQ(screen.Pixel(a.left + 4, a.top + 17), c.underline) << "attribute 1 is underlined";
            EXPECT_EQ(screen.Pixel(a.left + 12, a.top + 17), c.fill) << "attribute 0 is not";
        }
        // Back from Korean the window is coloured afresh.
        Compose(window, text, attributes, 2, 0);
        EXPECT_EQ(LastDrawn().colour, c.focus == field ? 0xff0000c0u : kBlack);
        server->OnComposition("", 0);
    }
}

// What the composition window passes through to its edit, and its flag and colour words; the
// candidate window's colours reach its grid.
TEST_F(IMEWindows, TheWindowsPassTheirSettingsThrough) {
    server->OnComposition("abc", 1);
    cKWWinIMEComposition* window = Composition();
    ASSERT_NE(window, nullptr);
    cIKWWinTextEditControl* edit = window->GetEdit();
    for (uint32 index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        const uint32 colour = 0xff000000u | (0x102030u * (index + 1));
        ASSERT_TRUE(window->SetCompositionFontColor(index, colour));
        uint32 read = 0;
        ASSERT_TRUE(window->GetCompositionFontColor(index, read));
        EXPECT_EQ(read, colour);
        // 0 to 5 are the edit's text colours, 6 its caret, 7 its highlight fill.
        if (index < 6)
            ASSERT_TRUE(edit->GetFontColor(index, read));
        else if (index == 6)
            ASSERT_TRUE(edit->GetCaretColor(read));
        else
            read = edit->GetHighlightFillColor();
        EXPECT_EQ(read, colour);
    }
    uint32 unused = 0;
    EXPECT_FALSE(window->SetCompositionFontColor(8, 0));
    EXPECT_FALSE(window->GetCompositionFontColor(8, unused));

    uint32 ms = 0;
    ASSERT_TRUE(window->SetCaretPeriod(100));
    ASSERT_TRUE(window->GetCaretPeriod(ms));
    EXPECT_EQ(ms, 250u) << "the edit's own limits apply";
    ASSERT_TRUE(window->SetOutlineUse(true, 0xff00ff00u));
    bool use = false;
    uint32 colour = 0;
    ASSERT_TRUE(window->GetOutlineUse(use, colour));
    EXPECT_TRUE(use);
    EXPECT_EQ(colour, 0xff00ff00u);

    // Gutters move the text and widen the window: 2 x gutter + text + 4.
    ASSERT_TRUE(window->SetTextGutterX(3));
    ASSERT_TRUE(window->SetTextGutterY(2));
    EXPECT_EQ(window->GetTextGutterX(), 3);
    EXPECT_EQ(edit->GetTextGutterY(), 2);
    EXPECT_EQ(window->GetW(), 2 * 3 + 3 * 8 + 4);
    EXPECT_EQ(window->GetH(), 16 + 2 * 2 + cKWWinIMEComposition::kUnderlineStrip);
    EXPECT_TRUE(window->ResizeWindowForExactLineHeights());
    EXPECT_EQ(window->GetH(), 16 + 2 * 2 + cKWWinIMEComposition::kUnderlineStrip);

    EXPECT_STREQ(window->GetText(), "abc");
    EXPECT_EQ(window->GetTextLength(), 3u);
    cJNString copy;
    ASSERT_TRUE(window->GetText(copy));
    EXPECT_STREQ(copy.Data(), "abc");
    char buffer[8] = {};
    uint32 length = 2;
    ASSERT_TRUE(window->GetText(buffer, length));
    EXPECT_EQ(length, 2u);
    EXPECT_STREQ(buffer, "ab") << "no more than the room given";
    length = 8;
    ASSERT_TRUE(window->GetText(buffer, length));
    EXPECT_EQ(length, 3u);

    // Composition flag 1 outlines the edit.
    ASSERT_TRUE(window->SetOutlineUse(false, 0));
    ASSERT_TRUE(window->SetCompositionFlag(cKWWinIMEComposition::kFlagOutline | 0x100));
    EXPECT_TRUE(edit->IsFlagSet(cKWWinTextEdit::kOutline));
    EXPECT_TRUE(window->IsCompositionFlagSet(0x100));
    ASSERT_TRUE(window->ClearCompositionFlag(cKWWinIMEComposition::kFlagOutline));
    EXPECT_FALSE(edit->IsFlagSet(cKWWinTextEdit::kOutline));
    EXPECT_EQ(window->GetCompositionFlags(), 0x100);

    server->OnCandidates({u"one", u"two"}, 0);
    cKWWinIMECandidateList* list = Candidates();
    ASSERT_NE(list, nullptr);
    uint32 read = 0;
    ASSERT_TRUE(list->GetCandidateListFontColor(4, read));
    EXPECT_EQ(read, 0xffffffffu) << "selected text starts white";
    ASSERT_TRUE(list->SetCandidateListFontColor(0, 0xff400000u));
    ASSERT_TRUE(list->SetCandidateListFontColor(1, 0xfff0f0d0u));
    ASSERT_TRUE(list->GetGrid()->GetDefaultFontColor(read, 0));
    EXPECT_EQ(read, 0xff400000u);
    EXPECT_EQ(list->GetGrid()->AsIKWWin()->GetFillColorRGB(), 0xf0f0d0u) << "the background fills the grid";
    EXPECT_FALSE(list->SetCandidateListFontColor(6, 0));
    EXPECT_FALSE(list->GetCandidateListFontColor(6, read));
    ASSERT_TRUE(list->SetCandidateListFlags(0x5));
    ASSERT_TRUE(list->ClearCandidateListFlag(0x1));
    ASSERT_TRUE(list->SetCandidateListFlag(0x8));
    EXPECT_EQ(list->GetCandidateListFlags(), 0xc);
    EXPECT_FALSE(list->IsCandidateListFlagSet(0x1));
}

// While a composition runs its window holds the mouse capture: a click lands on it (and gives it the
// focus) instead of on the window under the pointer, and typed characters still reach the field.
// At the end it gives back the capture, and the focus to the field; a capture another window took
// in the meantime is not its to give back.
TEST_F(IMEWindows, TheCompositionHoldsTheMouseWhileItRuns) {
    ProbeWin* field = AddProbe("field", cJNRect(20, 20, 120, 40));
    ProbeWin* other = AddProbe("other", cJNRect(20, 100, 120, 140));
    manager->KWSetFocus(field);
    server->OnComposition("ka", 2);
    cIKWWin* window = proxy->GetCompositionWin();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(manager->KWGetCapture(), window);
    journal.clear();
    Click(50, 120);
    EXPECT_EQ(CountEntries(journal, "other downL 30,20"), 0) << ::testing::PrintToString(journal);
    EXPECT_EQ(manager->KWGetFocus(), window) << "the click focused the composition";
    Type("x");
    EXPECT_EQ(CountEntries(journal, "field char x"), 1) << ::testing::PrintToString(journal);
    server->OnComposition("", 0);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), field);
    journal.clear();
    Click(50, 120);
    EXPECT_EQ(CountEntries(journal, "other downL 30,20"), 1) << "the mouse is free again";

    server->OnComposition("ka", 2);
    ASSERT_NE(proxy->GetCompositionWin(), nullptr);
    manager->KWSetCapture(other); // a drag starts over the composition
    server->OnComposition("", 0);
    EXPECT_EQ(manager->KWGetCapture(), other);
    manager->KWReleaseCapture(other);
}

// The field being typed into goes while a composition and a candidate list run over it (its dialog
// closes): the windows go on without it, typed characters are not handed to the window that is gone,
// and the end gives the focus to nobody rather than to it.
TEST_F(IMEWindows, TheFieldGoingWhileTheWindowsRunLeavesThemWithoutIt) {
    auto* field = Add(new cKWWinTextEdit, cJNRect(20, 20, 220, 60));
    manager->KWSetFocus(field);
    server->OnComposition("ka", 2);
    server->OnCandidates({u"one", u"two"}, 0);
    cIKWWin* window = proxy->GetCompositionWin();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(proxy->GetCandidateListWin(), nullptr);
    Click(window->GetL() + 2, window->GetT() + 2); // the composition takes the focus
    ASSERT_EQ(manager->KWGetFocus(), window);

    manager->DestroyWindow(field);
    ASSERT_EQ(field->GetParentWin(), nullptr) << "out of the tree (the windows still hold it)";
    Type("x");
    cKWMessage typed{nKWWinMsg::kCharacter, uintptr_t('y'), 0, 1};
    EXPECT_FALSE(window->DoMessage(typed)) << "nobody to take the character";
    server->OnComposition("kan", 3);
    cKWMessage place{nKWIMEMsg::kCompositionPlace, 0, 0, 0};
    window->DoMessage(place);
    server->OnCandidates({u"one", u"two", u"three"}, 2);
    EXPECT_STREQ(Composition()->GetText(), "kan");
    manager->Plot();

    server->OnCandidates({}, 0);
    server->OnComposition("", 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(field));
}

// The panel holding the field closes while both windows run (a timer closes it): as each window
// goes it hands the focus back only to a field still in the tree, so no key reaches the field that
// went, between the two ends or after them.
TEST_F(IMEWindows, ThePanelGoingWhileTheWindowsRunGetsNoFocusBack) {
    for (const bool candidatesFirst : {true, false}) {
        SCOPED_TRACE(candidatesFirst ? "the candidates end first" : "the composition ends first");
        ProbeWin* panel = AddProbe("panel", {10, 10, 300, 200});
        ProbeWin* field = AddProbe("field", {10, 10, 200, 40}, panel);
        manager->KWSetFocus(field);
        server->OnComposition("ka", 2);
        server->OnCandidates({u"one", u"two"}, 0);
        ASSERT_NE(proxy->GetCompositionWin(), nullptr);
        ASSERT_NE(proxy->GetCandidateListWin(), nullptr);
        manager->DestroyWindow(panel);
        EXPECT_FALSE(field->GetFlag(cIKWWin::kWinFlagInit)) << "shut down, held by the windows";
        const auto endOne = [&](bool candidates) {
            if (candidates)
                server->OnCandidates({}, 0);
            else
                server->OnComposition("", 0);
        };
        journal.clear();
        endOne(candidatesFirst);
        EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(field));
        Press('Q');
        endOne(!candidatesFirst);
        EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(field));
        Press('R');
        EXPECT_TRUE(std::find(journal.begin(), journal.end(), "field key 81") == journal.end());
        EXPECT_TRUE(std::find(journal.begin(), journal.end(), "field key 82") == journal.end());
        EXPECT_TRUE(std::find(journal.begin(), journal.end(), "field dies") != journal.end());
        EXPECT_TRUE(manager->KWGetFocus() == nullptr || manager->KWGetFocus()->GetFlag(cIKWWin::kWinFlagInit));
    }
}

} // namespace
