// The file browser driven by the mouse and keys over a scratch folder tree, with the real grids as
// the controls register them: the rows it shows, a click that selects, a double click that enters a
// folder, a heading that sorts, and the look-in field whose pulled-down folder list takes the
// player back up (and is put away by Escape or a press outside) without ever leaving the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/base/controls/grid_interface.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"
#include "util/io/io_test_folder.h"

namespace {

using namespace ctltest;
using FB = cKWWinFileBrowser;
namespace fs = std::filesystem;

// The browser's notification target, keeping each selection report as "type name".
class Owner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        if (m.type == FB::kSelectionChanged || m.type == FB::kSelectionActivated) {
            const auto* s = reinterpret_cast<const cIKWWinFileBrowser::Selection*>(m.data2);
            seen.push_back(std::string(m.type == FB::kSelectionChanged ? "sel " : "act ") + std::to_string(s->type) +
                           " " + s->name->ToChar());
            close_if(m.type);
            return true;
        }
        if (m.type == nKWWinMsg::kCommand && m.data2 == FB::kOKID) {
            seen.push_back("ok");
            close_if(FB::kOKID);
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    // Closes the browser, as a dialog's handler would, on the first report of this kind (or OK).
    void close_if(uint32 kind) {
        if (closing == nullptr || kind != closeOn)
            return;
        cIKWWin* browser = closing;
        closing = nullptr;
        ChildDelete(browser);
    }
    std::vector<std::string> seen;
    cIKWWin* closing = nullptr;
    uint32 closeOn = 0;
};

class FileBrowserGrid : public ControlsWorld {
protected:
    FileBrowserGrid() : ControlsWorld(400, 260) {
        scratch.MakeFolder("Cities/North/Harbour");
        scratch.MakeFolder("Cities/South");
        for (const char* file : {"Cities/b.cty", "Cities/a.cty", "Cities/c.map", "Cities/North/x.cty"})
            scratch.WriteFile(file, "x");
        outside.WriteFile("secret.cty", "x");
        fs::create_symlink(outside.Path(), scratch / "Cities/North/away");
        root = fs::canonical(scratch / "Cities").string() + "/";
        owner = new Owner;
        Add(owner, cJNRect(0, 0, 400, 260));
        browser = new FB;
        browser->SetRootFolders({scratch / "Cities"});
        browser->SetDefaultFont(font.get());
        Add(browser, cJNRect(2, 2, 398, 238), owner);
        manager->Plot();
    }
    cIKWWinGrid* Grid(uint32 id) {
        cIKWWin* window = browser->GetChildControl(id);
        void* face = nullptr;
        if (window == nullptr || !window->QueryInterface(kIKWWinGridIID, &face))
            return nullptr;
        auto* grid = static_cast<cIKWWinGrid*>(face);
        grid->Release(); // the browser holds it
        return grid;
    }
    std::string Text(cIKWWinGrid* grid, int32 column, int32 row) {
        cJNString text;
        grid->GetCellTextValue(column, row, text);
        return text.str();
    }
    // The name column of the file list, row by row.
    std::vector<std::string> Shown() {
        cIKWWinGrid* grid = Grid(FB::kFileListID);
        std::vector<std::string> out;
        for (size_t row = 0; row < browser->Entries().size(); ++row)
            out.push_back(Text(grid, 2, int32(row)));
        return out;
    }
    // The middle of a cell of a child grid, on the screen.
    cJNPoint CellPoint(uint32 id, int32 column, int32 row) {
        cIKWWinGrid* grid = Grid(id);
        cJNRect cell;
        EXPECT_TRUE(grid->GetCellRect(column, row, cell));
        const cJNRect* at = grid->AsIKWWin()->GetAreaAbsolute();
        return cJNPoint(at->left + (cell.left + cell.right) / 2, at->top + (cell.top + cell.bottom) / 2);
    }
    void ClickCell(uint32 id, int32 column, int32 row) {
        const cJNPoint p = CellPoint(id, column, row);
        clock.Advance(1000);
        Click(p.x, p.y);
        manager->ProcessPostedMessages();
        manager->Plot();
    }
    void DoubleClickCell(uint32 id, int32 column, int32 row) {
        const cJNPoint p = CellPoint(id, column, row);
        clock.Advance(1000);
        Click(p.x, p.y);
        clock.Advance(100);
        Click(p.x, p.y);
        manager->ProcessPostedMessages();
        manager->Plot();
    }
    void ClickAt(const cJNRect* area) {
        clock.Advance(1000);
        Click((area->left + area->right) / 2, (area->top + area->bottom) / 2);
        manager->ProcessPostedMessages();
        manager->Plot();
    }
    std::string Current() {
        cJNString path;
        browser->GetCurrentDirectoryLocation(path);
        return path.str();
    }
    int32 RowOf(const std::string& name) {
        for (size_t i = 0; i < browser->Entries().size(); ++i)
            if (browser->Entries()[i].name.str() == name)
                return int32(i);
        return -1;
    }

    TestFolder scratch, outside;
    cJNAutoRefCount<uitest::FixedFont> font{new uitest::FixedFont(8, 16, 12)};
    std::string root;
    Owner* owner = nullptr;
    FB* browser = nullptr;
};

TEST_F(FileBrowserGrid, RowsShowInTheGridAndAClickSelectsOne) {
    cIKWWinGrid* list = Grid(FB::kFileListID);
    ASSERT_NE(list, nullptr) << "the controls install a grid for the file list";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"North", "South", "a.cty", "b.cty", "c.map"}));
    cIKWBuffer* icon = nullptr;
    EXPECT_TRUE(list->GetCellBitmap(0, 0, icon));
    EXPECT_EQ(icon, browser->Icon(FB::kIconFolder));
    EXPECT_TRUE(list->GetCellBitmap(0, 3, icon));
    EXPECT_EQ(icon, browser->Icon(FB::kIconFile));
    EXPECT_TRUE(list->GetCellIsSelected(0, 0)) << "the first row is chosen";

    owner->seen.clear();
    ClickCell(FB::kFileListID, 2, RowOf("b.cty"));
    EXPECT_EQ(browser->SelectedRow(), RowOf("b.cty"));
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"sel 2 b.cty"}));
    cIKWWinFileBrowser::Selection s;
    browser->GetSelection(s);
    EXPECT_STREQ(s.name->ToChar(), "b.cty") << "a file row fills the file-name field";
    EXPECT_EQ(Current(), root) << "a single click enters nothing";
}

// The file list takes one choice: a Shift or Control press, or Shift with an arrow, moves it, and
// the row the list shows chosen is the one whose name the browser takes.
TEST_F(FileBrowserGrid, ShiftAndControlMoveTheOneChoice) {
    cIKWWinGrid* list = Grid(FB::kFileListID);
    ClickCell(FB::kFileListID, 2, RowOf("a.cty"));
    struct Case {
        const char* name;
        uint32 flags;
        bool key;
    };
    for (const Case& c : {Case{"b.cty", nKWWinMsg::kFlagShift, false}, Case{"c.map", nKWWinMsg::kFlagShift, true},
                          Case{"a.cty", nKWWinMsg::kFlagControl, false}}) {
        if (c.key) {
            Press(0x28, c.flags); // Down
            manager->ProcessPostedMessages();
        } else {
            const cJNPoint p = CellPoint(FB::kFileListID, 2, RowOf(c.name));
            clock.Advance(1000);
            Click(p.x, p.y, c.flags);
            manager->ProcessPostedMessages();
        }
        EXPECT_EQ(browser->SelectedRow(), RowOf(c.name)) << c.name;
        EXPECT_TRUE(list->GetCellIsSelected(0, RowOf(c.name))) << c.name << " shown chosen";
        EXPECT_EQ(list->GetSelectionCount(), 1) << c.name;
    }
}

TEST_F(FileBrowserGrid, ADoubleClickEntersAFolderAndTheParentRowLeadsBack) {
    DoubleClickCell(FB::kFileListID, 2, RowOf("North"));
    EXPECT_EQ(Current(), root + "North/");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"..", "Harbour", "x.cty"}))
        << "a parent row below the root; the link that leads outside is not listed";
    EXPECT_EQ(owner->seen.back(), "sel 0 ../") << "the new folder's first row";

    DoubleClickCell(FB::kFileListID, 2, RowOf("Harbour"));
    EXPECT_EQ(Current(), root + "North/Harbour/");
    DoubleClickCell(FB::kFileListID, 2, 0); // the parent row
    EXPECT_EQ(Current(), root + "North/");
    DoubleClickCell(FB::kFileListID, 2, RowOf("x.cty"));
    EXPECT_EQ(Current(), root + "North/") << "a file is activated, not entered";
    EXPECT_EQ(owner->seen.back(), "act 2 x.cty");
}

TEST_F(FileBrowserGrid, AHeadingPressSortsAndTurnsTheOrderRound) {
    cIKWWinGrid* list = Grid(FB::kFileListID);
    // The grid tells heading presses apart only with both heading bands on; the row band has no
    // width here.
    list->EnableHeaders(true, true);
    list->SetHeaderSizes(18, 0);
    manager->Plot();
    cJNRect heading;
    ASSERT_TRUE(list->GetColumnHeaderArea(2, heading));
    const cJNRect* at = list->AsIKWWin()->GetAreaAbsolute();
    const cJNRect onScreen(at->left + heading.left, at->top + heading.top, at->left + heading.right,
                           at->top + heading.bottom);
    ClickAt(&onScreen);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"South", "North", "c.map", "b.cty", "a.cty"}))
        << "names from the last, folders still first";
    ClickAt(&onScreen);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"North", "South", "a.cty", "b.cty", "c.map"}));
    EXPECT_EQ(browser->GetDirectorySort(), 0u);
}

TEST_F(FileBrowserGrid, TheLookInListTakesThePlayerBackUpAndIsPutAway) {
    browser->ChangeDirectory(cJNString(root + "North/Harbour/"));
    manager->Plot();
    cIKWWinGrid* lookIn = Grid(FB::kLookInID);
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(Text(lookIn, 1, 0), "Harbour") << "the folder shown";
    EXPECT_EQ(lookIn->AsIKWWin()->GetH(), int32(browser->GetRowHeight()) + 2);
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr) << "made only when pulled down";

    // Pulled down by a click on the field: the root (by its folder's name) and each folder below.
    ClickAt(lookIn->AsIKWWin()->GetAreaAbsolute());
    cIKWWinGrid* list = Grid(FB::kDropDownID);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(manager->KWGetCapture(), list->AsIKWWin()) << "the list holds the pointer";
    const uint32 columns = browser->DirectoryColumnCount();
    EXPECT_EQ(columns, 4u);
    EXPECT_EQ(Text(list, 2, 0), "Cities");
    EXPECT_EQ(Text(list, 3, 1), "North");
    EXPECT_EQ(Text(list, 4, 2), "Harbour");
    EXPECT_TRUE(list->GetCellIsSelected(0, 2)) << "the folder shown is the chosen row";
    const cJNRect* field = lookIn->AsIKWWin()->GetAreaAbsolute();
    const cJNRect* under = list->AsIKWWin()->GetAreaAbsolute();
    EXPECT_EQ(under->top, field->bottom - 1);
    EXPECT_EQ(under->Width(), field->Width());

    // A press on "North" goes there and puts the list away.
    const cJNPoint north = CellPoint(FB::kDropDownID, 3, 1);
    clock.Advance(1000);
    Route(Mouse(nKWWinMsg::kMouseDownL, north.x, north.y, nKWWinMsg::kFlagLeftButton));
    Route(Mouse(nKWWinMsg::kMouseUpL, north.x, north.y, 0));
    manager->ProcessPostedMessages();
    manager->Plot();
    EXPECT_EQ(Current(), root + "North/");
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(Text(lookIn, 1, 0), "North");

    // The drop-down button pulls it down too; Return takes the chosen row (the folder shown, so
    // nothing moves), Escape and a press outside put it away.
    ClickAt(browser->GetChildControl(FB::kDropButtonID)->GetAreaAbsolute());
    ASSERT_NE(browser->GetChildControl(FB::kDropDownID), nullptr);
    Press(13);
    manager->ProcessPostedMessages();
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
    EXPECT_EQ(Current(), root + "North/");
    ClickAt(browser->GetChildControl(FB::kDropButtonID)->GetAreaAbsolute());
    ASSERT_NE(browser->GetChildControl(FB::kDropDownID), nullptr);
    Press(27);
    manager->ProcessPostedMessages();
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
    ClickAt(lookIn->AsIKWWin()->GetAreaAbsolute());
    ASSERT_NE(browser->GetChildControl(FB::kDropDownID), nullptr);
    clock.Advance(1000);
    Route(Mouse(nKWWinMsg::kMouseDownL, 380, 250, nKWWinMsg::kFlagLeftButton));
    manager->ProcessPostedMessages();
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
    EXPECT_EQ(Current(), root + "North/");

    // The root's row goes to the root, never above it.
    ClickAt(lookIn->AsIKWWin()->GetAreaAbsolute());
    const cJNPoint top = CellPoint(FB::kDropDownID, 2, 0);
    clock.Advance(1000);
    Route(Mouse(nKWWinMsg::kMouseDownL, top.x, top.y, nKWWinMsg::kFlagLeftButton));
    Route(Mouse(nKWWinMsg::kMouseUpL, top.x, top.y, 0));
    manager->ProcessPostedMessages();
    EXPECT_EQ(Current(), root);
    EXPECT_FALSE(browser->GoToParentDirectory());
}

TEST_F(FileBrowserGrid, GridNotificationsFromElsewhereAreIgnored) {
    // Another grid's click record sent to the browser with a word that names no grid of its own.
    cIKWWinGrid::CursorHitTestResultData click;
    click.kind = cIKWWinGrid::kCursorOnCell;
    click.cell = {0, 1};
    const std::string before = Current();
    for (uint32 kind : {uint32(cIKWWinGrid::kMsgDoubleClick), uint32(cIKWWinGrid::kMsgClick),
                        uint32(cIKWWinGrid::kMsgDropDownOutside)}) {
        cKWMessage m{kind, uintptr_t(0x1234), uintptr_t(&click), 0};
        browser->DoMessage(m);
    }
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
}

} // namespace

namespace {

// Folders that go away while the player looks at them (deleted by another program): a double click
// on a row of a folder that is gone enters nothing, the way up still leads up, and a browser whose
// whole root went lists nothing and takes no path outside it.
TEST_F(FileBrowserGrid, FoldersThatGoAwayWhileShown) {
    DoubleClickCell(FB::kFileListID, 2, RowOf("North"));
    ASSERT_EQ(Current(), root + "North/");
    fs::remove_all(scratch / "Cities/North");
    DoubleClickCell(FB::kFileListID, 2, RowOf("Harbour"));
    EXPECT_EQ(Current(), root + "North/") << "not entered, not made again";
    EXPECT_FALSE(fs::exists(scratch / "Cities/North/Harbour"));
    DoubleClickCell(FB::kFileListID, 2, 0); // the parent row
    EXPECT_EQ(Current(), root);
    EXPECT_EQ(RowOf("North"), -1) << "listed anew without it";

    browser->SetDefaultSelection(2, cJNString("a"), cJNString(".cty"));
    fs::remove_all(scratch / "Cities");
    manager->Plot();
    EXPECT_TRUE(browser->Entries().empty());
    EXPECT_EQ(Current().compare(0, root.size(), root), 0) << Current();
    ClickAt(browser->GetChildControl(FB::kParentButtonID)->GetAreaAbsolute());
    EXPECT_EQ(Current().compare(0, root.size(), root), 0) << Current();
    manager->Plot();
}

// A folder forty levels deep: the look-in list holds a row per level, each indented one column
// further, far narrower than its names; the deepest row is the one shown and a press on it stays there.
TEST_F(FileBrowserGrid, TheLookInListOfAFolderFortyLevelsDeep) {
    std::string path = "Cities";
    for (int i = 0; i < 40; ++i)
        path += "/level" + std::to_string(i);
    scratch.MakeFolder(path);
    const std::string deep = root + path.substr(std::string("Cities/").size()) + "/";
    ASSERT_TRUE(browser->ChangeDirectory(cJNString(deep)));
    manager->Plot();
    ClickAt(browser->GetChildControl(FB::kDropButtonID)->GetAreaAbsolute());
    cIKWWinGrid* list = Grid(FB::kDropDownID);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(browser->DirectoryColumnCount(), 2u + 40u);
    EXPECT_EQ(Text(list, 2, 0), "Cities");
    EXPECT_TRUE(list->GetCellIsSelected(0, 40)) << "the deepest folder is the chosen row";
    manager->Plot();
    Press(13);
    manager->ProcessPostedMessages();
    manager->Plot();
    EXPECT_EQ(Current(), deep);
    EXPECT_EQ(browser->GetChildControl(FB::kDropDownID), nullptr);
}

// A dialog that closes as soon as the player has chosen: the browser is still in the middle of the
// click or the button press that made the choice, and must finish it without reading itself again.
TEST_F(FileBrowserGrid, ClosedByItsOwnerAsItReportsAChoice) {
    struct Case {
        const char* what;
        uint32 closeOn;
        std::function<void()> choose;
    };
    const Case cases[] = {
        {"a file activated", FB::kSelectionActivated,
         [this] { DoubleClickCell(FB::kFileListID, 2, RowOf("b.cty")); }},
        {"a folder activated", FB::kSelectionActivated,
         [this] { DoubleClickCell(FB::kFileListID, 2, RowOf("North")); }},
        {"a row selected", FB::kSelectionChanged, [this] { ClickCell(FB::kFileListID, 2, RowOf("a.cty")); }},
        {"OK pressed", FB::kOKID,
         [this] { ClickAt(browser->GetChildControl(FB::kOKID)->GetAreaAbsolute()); }},
    };
    constexpr uint32 kBrowserID = 0x7a11;
    browser->SetID(kBrowserID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (browser == nullptr) {
            browser = new FB;
            browser->SetID(kBrowserID);
            browser->SetRootFolders({scratch / "Cities"});
            browser->SetDefaultFont(font.get());
            Add(browser, cJNRect(2, 2, 398, 238), owner);
            manager->Plot();
        }
        owner->seen.clear();
        owner->closing = browser;
        owner->closeOn = c.closeOn;
        c.choose();
        EXPECT_EQ(owner->closing, nullptr) << "the owner closed the browser";
        EXPECT_EQ(owner->GetChildWindowFromID(kBrowserID), nullptr);
        browser = nullptr;
        manager->ProcessPostedMessages();
        manager->Plot();
    }
}

} // namespace
