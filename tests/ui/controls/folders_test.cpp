// Tabbed folders: folders dealt into rows and each row stretched to the width, the height from the
// rows, clicks choosing the row by height (a shared boundary pixel going to the left tab), the
// selected row brought to the bottom and reported, selections by name and id (one that names no tab
// changing nothing), the edge width from the image, a control without a font or too narrow, and one
// kept by its owner after its panel closed.
#include <gtest/gtest.h>

#include <functional>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/folders.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kFolderChosen = "parent command " + std::to_string(0xe87111beu);

cJNAutoRefCount<cKWBuffer> TabImage(uint32 width) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    b->Init(width, 20, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    return b;
}

class Folders : public ControlsWorld {
protected:
    Folders() {
        font = new uitest::FixedFont(8, 16, 12);
        image = TabImage(64); // half 32, edges 4: a tab of ten characters is 80 + 8 + 10 = 98
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        folders = new cKWWinFolders;
        folders->SetFont(font);
        folders->SetOutlineBmp(image.get());
        for (uint32 i = 0; i < 3; ++i)
            folders->AddFolder(cJNString(("folder " + std::to_string(i) + "..").c_str()), 100 + i);
        Add(folders, cJNRect(10, 10, 255, 30), parent);
        journal.clear();
    }
    static std::vector<std::pair<int32, int32>> Spans(const cKWWinFolderRow* row) {
        std::vector<std::pair<int32, int32>> spans;
        for (const tFolderTab& t : row->Tabs())
            spans.emplace_back(t.rect.left, t.rect.right);
        return spans;
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    cJNAutoRefCount<cKWBuffer> image;
    ProbeWin* parent = nullptr;
    cKWWinFolders* folders = nullptr;
};

TEST_F(Folders, FoldersAreDealtIntoStretchedRows) {
    ASSERT_FALSE(folders->NeedsRecalc());
    ASSERT_EQ(folders->Rows().size(), 2u) << "294 in 245: two rows";
    cKWWinFolderRow* first = folders->Rows().front();
    cKWWinFolderRow* second = folders->Rows().back();
    ASSERT_EQ(first->Tabs().size(), 2u);
    EXPECT_EQ(first->Tabs()[0].id, 100u);
    EXPECT_EQ(first->Tabs()[1].id, 102u) << "the third folder wraps to the first row";
    EXPECT_EQ(second->Tabs().at(0).id, 101u);
    // 49 spare pixels spread from the first tab: 25 and 24.
    EXPECT_EQ(Spans(first), (std::vector<std::pair<int32, int32>>{{0, 123}, {123, 245}}));
    EXPECT_EQ(Spans(second), (std::vector<std::pair<int32, int32>>{{0, 245}}));
    EXPECT_EQ(folders->GetH(), 2 * 16 + 4);
    cJNRect a;
    second->GetArea(a);
    EXPECT_EQ(a.top, 0) << "the last row of the list at the top";
    first->GetArea(a);
    EXPECT_EQ(a.top, 16);
}

TEST_F(Folders, ARowSaysWhetherATabFits) {
    // A 100-wide row; a tab is its text, both 4-pixel edges and 10 more wide.
    auto* row = new cKWWinFolderRow;
    row->SetFont(font);
    row->SetOutlineBmp(image.get());
    Add(row, cJNRect(0, 100, 100, 120), parent);
    void* face = nullptr;
    ASSERT_TRUE(row->QueryInterface(kIKWWinFolderRowIID, &face));
    EXPECT_EQ(static_cast<cIKWWinFolderRow*>(static_cast<cIKWWin*>(face)), row) << "the row's own interface";
    row->Release();
    struct Case {
        const char* name;
        bool fits;
    };
    const Case empty[] = {
        {"abcdefghijklm", true}, // alone at least as wide as the row: an empty row takes it
        {"abcdefghij", true},    // 80 + 18 = 98
        {"abcdefghijk", false},  // 88 + 18 = 106, narrower than the row alone
    };
    auto fits = [&](const char* name) {
        const cJNString text(name);
        return row->CanThisTabBeAdded(&text);
    };
    for (const Case& c : empty)
        EXPECT_EQ(fits(c.name), c.fits) << c.name;
    const cJNString first("abc");
    ASSERT_TRUE(row->AddTab(&first, 7));                                                 // 24 + 18 = 42
    const Case after[] = {{"abcde", true}, {"abcdef", false}, {"abcdefghijklm", false}}; // 42 + 40 + 18 = 100
    for (const Case& c : after)
        EXPECT_EQ(fits(c.name), c.fits) << c.name;
    uint32 id = 0;
    EXPECT_FALSE(row->GetSelectedTabID(id)) << "nothing selected yet";
    EXPECT_FALSE(row->SelectTab(8u));
    EXPECT_TRUE(row->SelectTab(7u));
    EXPECT_TRUE(row->GetSelectedTabID(id));
    EXPECT_EQ(id, 7u);
}

TEST_F(Folders, ClicksChooseTheRowByHeight) {
    uint32 id = 0;
    EXPECT_FALSE(folders->GetSelectedFolderID(id)) << "nothing chosen yet";
    Click(10 + 50, 10 + 10); // the top row
    EXPECT_EQ(CountEntries(journal, kFolderChosen), 1);
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 101u);
    cJNRect a;
    folders->Rows().front()->GetArea(a);
    EXPECT_EQ(a.top, 16) << "the chosen row moved to the bottom";

    Click(10 + 123, 10 + 10); // now at the top: the pixel its two tabs share
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 100u) << "the left tab";
    EXPECT_EQ(folders->Rows().back()->GetSelection(), -1) << "the other row lets its selection go";
    cJNString name;
    ASSERT_TRUE(folders->GetSelectedFolderName(name));
    EXPECT_STREQ(name.ToChar(), "folder 0..");

    journal.clear();
    Click(10 + 50, 10 + 36); // below the rows
    EXPECT_EQ(CountEntries(journal, kFolderChosen), 0);
}

TEST_F(Folders, SelectionsByNameAndId) {
    EXPECT_TRUE(folders->SetSelectedFolder(101u));
    uint32 id = 0;
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 101u);
    EXPECT_TRUE(folders->SetSelectedFolder(cJNString("folder 2..")));
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 102u);
    EXPECT_FALSE(folders->SetSelectedFolder(cJNString("Folder 2..")));
    EXPECT_FALSE(folders->SetSelectedFolder(7u));
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 102u) << "a name no tab has leaves the selection";

    uint32 count = 0;
    folders->GetCount(count);
    EXPECT_EQ(count, 3u);
    cJNString name;
    EXPECT_FALSE(folders->GetFolderByIndex(3, name));
    folders->AddFolder(cJNString("more"), 9);
    EXPECT_TRUE(folders->NeedsRecalc());
    EXPECT_TRUE(folders->SetSelectedFolder(9u)) << "laid out again first";
    EXPECT_FALSE(folders->NeedsRecalc());
}

// A panel adds a folder, or changes the tabs' font, while one of its folders is chosen: the tabs are
// laid out again and the chosen one stays chosen, on the bottom row, as the panel still shows it. A
// chosen folder that is gone leaves none chosen.
TEST_F(Folders, TheChosenFolderStaysChosenWhenTheTabsAreLaidOutAgain) {
    ASSERT_TRUE(folders->SetSelectedFolder(101u));
    cJNAutoRefCount<uitest::FixedFont> wider(new uitest::FixedFont(9, 16, 12));
    const std::function<void()> changes[] = {
        [&] { folders->AddFolder(cJNString("more"), 9); },
        [&] { folders->SetFont(wider); },
        [&] { folders->SetOutlineBmp(TabImage(96).get()); },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(&change - changes);
        change();
        manager->Plot(); // the tabs are laid out again before they are drawn
        ASSERT_FALSE(folders->NeedsRecalc());
        uint32 id = 0;
        ASSERT_TRUE(folders->GetSelectedFolderID(id));
        EXPECT_EQ(id, 101u);
        cJNString name;
        ASSERT_TRUE(folders->GetSelectedFolderName(name));
        EXPECT_EQ(name.str(), "folder 1..");
        EXPECT_EQ(CountEntries(journal, kFolderChosen), 0) << "nothing newly chosen to report";
    }
    folders->DeleteAllFolders();
    folders->AddFolder(cJNString("other"), 5);
    manager->Plot();
    uint32 id = 0;
    EXPECT_FALSE(folders->GetSelectedFolderID(id)) << "the chosen folder went";
}

// Two folders of one name (a panel's "Options" twice, with their own ids and pages): the one chosen,
// not the first of its name, is still chosen after the tabs are laid out again.
TEST_F(Folders, OfTwoFoldersOfOneNameTheChosenOneStaysChosen) {
    folders->DeleteAllFolders();
    for (uint32 id : {7u, 8u, 9u})
        folders->AddFolder(cJNString(id == 9 ? "Other" : "Options"), id);
    for (uint32 wanted : {8u, 7u}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(folders->SetSelectedFolder(wanted));
        for (const uint32 width : {9u, 8u}) {
            folders->SetFont(cJNAutoRefCount<uitest::FixedFont>(new uitest::FixedFont(width, 16, 12)));
            manager->Plot();
            ASSERT_FALSE(folders->NeedsRecalc());
            uint32 id = 0;
            ASSERT_TRUE(folders->GetSelectedFolderID(id));
            EXPECT_EQ(id, wanted);
        }
    }
    // The same after a folder is added at the end: the places of the others stay.
    ASSERT_TRUE(folders->SetSelectedFolder(8u));
    folders->AddFolder(cJNString("Options"), 10);
    manager->Plot();
    uint32 id = 0;
    ASSERT_TRUE(folders->GetSelectedFolderID(id));
    EXPECT_EQ(id, 8u);
}

// The game keeps its folders control (a counted reference, as its script face hands out) and the
// player closes the panel: the control is shut down with its rows, and the game, still holding it,
// sets the folder of its page or asks which one is chosen before it lets go.
TEST_F(Folders, AControlKeptAfterItsPanelClosedHasNoRowsLeft) {
    ASSERT_TRUE(folders->SetSelectedFolder(101u));
    ASSERT_FALSE(folders->Rows().empty());
    cJNAutoRefCount<cKWWinFolders> kept(folders);
    Main()->ChildDelete(parent);
    manager->ProcessPostedMessages();
    EXPECT_TRUE(kept->Rows().empty()) << "the rows went with the control's children";
    EXPECT_FALSE(kept->SetSelectedFolder(100u));
    EXPECT_FALSE(kept->SetSelectedFolder(cJNString("folder 2..")));
    uint32 id = 0;
    EXPECT_FALSE(kept->GetSelectedFolderID(id));
    cJNString name;
    EXPECT_FALSE(kept->GetSelectedFolderName(name));
    EXPECT_FALSE(kept->RecalcTabs()) << "not laid out again once shut down";
    EXPECT_FALSE(kept->KWOnMouseDownL(50, 10, 0));
    uint32 count = 0;
    kept->GetCount(count);
    EXPECT_EQ(count, 3u) << "the folders themselves stay";
}

TEST_F(Folders, EdgesFromTheImage) {
    for (auto [width, edge] :
         {std::pair{64u, 4}, std::pair{96u, 6}, std::pair{16u, 4}, std::pair{160u, 10}}) {
        cKWWinFolderRow row;
        row.AddRef();
        auto strip = TabImage(width);
        row.SetOutlineBmp(strip.get());
        EXPECT_EQ(row.EdgeWidth(), edge) << width;
    }
}

TEST_F(Folders, NoFontOrTooNarrow) {
    folders->SetFont(nullptr);
    EXPECT_FALSE(folders->RecalcTabs()) << "nothing can be measured";
    EXPECT_TRUE(folders->Rows().empty());
    EXPECT_TRUE(folders->NeedsRecalc());
    manager->Plot(); // painting tries again, and still ends
    EXPECT_FALSE(folders->SetSelectedFolder(100u));

    folders->SetFont(font);
    folders->AddFolder(cJNString(std::string(40, 'w').c_str()), 1); // 338 wide in 245
    EXPECT_FALSE(folders->RecalcTabs());
    EXPECT_TRUE(folders->Rows().empty());
    folders->DeleteAllFolders();
    folders->AddFolder(cJNString("one"), 1);
    EXPECT_TRUE(folders->RecalcTabs());
    EXPECT_EQ(folders->Rows().size(), 1u);
    EXPECT_EQ(folders->GetH(), 20);
}

} // namespace
