// The input-method windows driven as the platform drives them: compositions fed to the server as
// SDL reports them, candidates as an input-method layer hands them over, and the proxy showing the
// composition window (over the real text edit) and the candidate window (over the real grid).
#include <gtest/gtest.h>

#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/ime/kw_win_ime_windows.h"
#include "ui/controls/grid/grid_interface.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"
#include "util/text/jn_string.h"
#include "../controls_world.h"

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
    EXPECT_EQ(window->GetText(), "\xe3\x81\x8b\xe3\x81\xaa\xf0\x9f\x98\x80");
    EXPECT_EQ(window->GetCaretIndex(), 6u);
    EXPECT_EQ(server->GetCompositionStringData()->length, 4u) << "the last character is a surrogate pair";
    server->OnComposition("\xf0\x9f\x98\x80" "a", 1);
    EXPECT_EQ(server->GetCompositionStringData()->caret, 2u) << "the cursor counts characters, the caret units";
    EXPECT_EQ(window->GetCaretIndex(), 4u);
    server->OnComposition("a\xff\xe3\x81", 3); // a stray byte and a cut sequence
    EXPECT_EQ(window->GetText(), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    server->OnComposition("", 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u) << "the window is destroyed at the end";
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

} // namespace
