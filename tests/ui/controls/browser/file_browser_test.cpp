// The file browser over a scratch folder tree: the rows it lists and their order under every sort,
// filter sets chosen in its file-type box, entering folders and going up with its button, the
// default and typed selections and what it reports, the folders it refuses (outside its root, by
// "..", through links), new folders and deleted ones (asked first, empty only), and its column
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/browser/file_browser.h"
#include "ui/controls/browser/file_list_view.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"
#include "util/io/io_test_folder.h"
#include "scoped_locale.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using FB = cKWWinFileBrowser;
namespace fs = std::filesystem;

// The browser's notification target: each report as "kind type name path" (selections) or
// "dir path" (folder changes), the selection copied while the message is handled.
class BrowserOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        if (m.type == FB::kSelectionChanged || m.type == FB::kSelectionActivated) {
            const auto* s = reinterpret_cast<const cIKWWinFileBrowser::Selection*>(m.data2);
            seen.push_back(std::string(m.type == FB::kSelectionChanged ? "sel " : "act ") + std::to_string(s->type) +
                           " " + s->name->ToChar() + " " + s->path->ToChar());
            if (cIKWWin* closing = std::exchange(closeOnSelection, nullptr))
                ChildDelete(closing);
            return true;
        }
        if (m.type == FB::kDirectoryChanged) {
            seen.push_back(std::string("dir ") + reinterpret_cast<const cIKWString*>(m.data2)->ToChar());
            if (cIKWWin* closing = std::exchange(closeOnFolderChange, nullptr))
                ChildDelete(closing);
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    std::vector<std::string> seen;
    cIKWWin* closeOnFolderChange = nullptr; // closed when it reports the next folder change
    cIKWWin* closeOnSelection = nullptr;    // closed when it reports the next selection
};

class FileBrowser : public ControlsWorld {
protected:
    FileBrowser() : ControlsWorld(400, 240) {
        for (const char* folder : {"Alpha/sub", "beta", "empty"})
            scratch.MakeFolder(folder);
        for (const char* file : {"b.png", "a.png", "c.bmp", "Map.BMP", "map.txt", "Alpha/inside.png"})
            scratch.WriteFile(file, "x");
        outside.WriteFile("secret.txt", "x");
        fs::create_symlink(outside.Path(), scratch / "escape");
        fs::create_symlink(outside / "secret.txt", scratch / "secret-link.txt");
        root = fs::canonical(scratch.Path()).string() + "/";
        owner = new BrowserOwner;
        owner->SetArea(cJNRect(0, 0, 400, 240));
        Main()->ChildAdd(owner);
        browser = new FB;
        browser->SetID(0x55);
        browser->SetRootFolders({scratch.Path()});
        font = new uitest::FixedFont(8, 16, 12);
        browser->SetDefaultFont(font);
    }
    ~FileBrowser() override {
        if (browser != nullptr && browser->GetParentWin() == nullptr) { // never opened
            browser->AddRef();
            browser->Release();
        }
    }
    void Open() {
        Add(browser, cJNRect(2, 2, 398, 238), owner);
        manager->Plot();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (const FB::FileListEntry& e : browser->Entries())
            out.push_back((e.tag == FB::kTagParent ? "^" : e.tag == FB::kTagDirectory ? "/" : "") + e.name.str());
        return out;
    }
    int32 RowOf(const std::string& name) {
        for (size_t i = 0; i < browser->Entries().size(); ++i)
            if (browser->Entries()[i].name.str() == name)
                return int32(i);
        return -1;
    }
    std::string Current() {
        cJNString path;
        browser->GetCurrentDirectoryLocation(path);
        return path.str();
    }
    void ClickChild(uint32 id) {
        const cJNRect* a = browser->GetChildControl(id)->GetAreaAbsolute();
        Click((a->left + a->right) / 2, (a->top + a->bottom) / 2);
        manager->ProcessPostedMessages();
    }

    TestFolder scratch, outside;
    cJNAutoRefCount<uitest::FixedFont> font;
    std::string root;
    BrowserOwner* owner = nullptr;
    FB* browser = nullptr;
};

TEST_F(FileBrowser, ListsTheRootWithoutAParentRowAndLeavesOutLinksThatLeadOutside) {
    Open();
    EXPECT_EQ(Current(), root);
    EXPECT_EQ(Rows(), std::vector<std::string>({"/Alpha", "/beta", "/empty", "a.png", "b.png", "c.bmp", "Map.BMP",
                                                "map.txt"}))
        << "folders first by name, then files by name, then extension; no parent row at a root";
    EXPECT_FALSE(browser->GetChildControl(FB::kParentButtonID)->IsEnabled()) << "no way up from a root";
    EXPECT_FALSE(browser->GoToParentDirectory());
    EXPECT_EQ(owner->seen.front(), "dir " + root);
    EXPECT_EQ(owner->seen.back(), "sel 1 Alpha/ " + root + "Alpha/") << "the first row is selected and reported";
}

// The listing flags choose what is listed, read again as soon as one of them changes; a change
// that also switches the opaque drawing only redraws, and the listing follows at the next change.
TEST_F(FileBrowser, TheListingFlagsListAgainWhenTheyChange) {
    const std::vector<std::string> folders{"/Alpha", "/beta", "/empty"};
    const std::vector<std::string> files{"a.png", "b.png", "c.bmp", "Map.BMP", "map.txt"};
    std::vector<std::string> both = folders;
    both.insert(both.end(), files.begin(), files.end());
    Open();
    ASSERT_EQ(Rows(), both);
    const struct {
        uint32 flags;
        std::vector<std::string> rows;
    } steps[] = {
        {FB::kListParent | FB::kListFiles, files},
        {FB::kListParent | FB::kListDirectories, folders},
        {FB::kListParent | FB::kListDirectories | FB::kListFiles, both},
        {FB::kListParent | FB::kOpaque | FB::kListFiles, both}, // the opaque bit changed too
        {FB::kListParent | FB::kOpaque, {}},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(browser->SetFlags(step.flags));
        EXPECT_EQ(browser->GetFlags(), step.flags);
        EXPECT_EQ(Rows(), step.rows) << step.flags;
    }
}

TEST_F(FileBrowser, SortKeysAndDirectorySorts) {
    struct Case {
        uint32 primary, secondary, directories;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {2, 0, 0, {"/Alpha", "/beta", "/empty", "c.bmp", "Map.BMP", "a.png", "b.png", "map.txt"}},
        {1, 0, 2, {"map.txt", "Map.BMP", "c.bmp", "b.png", "a.png", "/Alpha", "/beta", "/empty"}},
        {3, 1, 1, {"/empty", "/beta", "/Alpha", "map.txt", "b.png", "a.png", "Map.BMP", "c.bmp"}},
        {3, 9, 3, {"map.txt", "a.png", "b.png", "c.bmp", "Map.BMP", "/empty", "/beta", "/Alpha"}},
    };
    Open();
    for (const Case& c : cases) {
        browser->SetFileSort(c.primary, c.secondary);
        browser->SetDirectorySort(c.directories);
        manager->Plot();
        std::vector<std::string> rows = Rows();
        if (c.secondary == 9) // an unknown key orders nothing: only the kinds are certain
            for (std::string& r : rows)
                r = r[0] == '/' ? r : "?";
        std::vector<std::string> expected = c.rows;
        if (c.secondary == 9)
            for (std::string& r : expected)
                r = r[0] == '/' ? r : "?";
        EXPECT_EQ(rows, expected) << c.primary << " " << c.secondary << " " << c.directories;
    }
    ASSERT_TRUE(browser->ChangeDirectory(cJNString(root + "Alpha/")));
    browser->SetDirectorySort(2);
    manager->Plot();
    EXPECT_EQ(Rows().front(), "^..") << "the parent row leads whatever the sort";
}

TEST_F(FileBrowser, TheComparisonRowByRow) {
    auto row = [](uint32 tag, const char* name) { return FB::FileListEntry{tag, 0, nullptr, cJNString(name)}; };
    const auto parent = row(FB::kTagParent, ".."), dir = row(FB::kTagDirectory, "zzz");
    const auto readme = row(FB::kTagFile, "Readme"), README = row(FB::kTagFile, "README");
    struct Case {
        FB::FileListEntry a, b;
        uint32 primary, secondary, dirs;
        bool before;
    };
    const Case cases[] = {
        {parent, dir, 0, 2, 2, true},
        {dir, parent, 0, 2, 0, false},
        {dir, readme, 0, 2, 0, true},
        {dir, readme, 0, 2, 2, false},
        // Names equal but for letter case are equal under every key, either way round.
        {readme, README, 0, 2, 0, false},
        {README, readme, 1, 3, 0, false},
        {row(FB::kTagFile, "b.TXT"), row(FB::kTagFile, "a.txt"), 2, 0, 0, false},
        {row(FB::kTagFile, "a.TXT"), row(FB::kTagFile, "b.txt"), 2, 0, 0, true},
        {row(FB::kTagFile, "x.PNG"), row(FB::kTagFile, "y.png"), 2, 1, 0, false},
        {readme, readme, 7, 7, 0, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(FB::FileBrowserSortFunction(c.a, c.b, c.primary, c.secondary, c.dirs), c.before) << i;
    }
}

TEST_F(FileBrowser, FiltersAndSortingIgnoreEnglishLetterCaseUnderATurkishLocale) {
    // There the C library pairs I with a dotless i and i with a dotted I, neither of them a byte.
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    EXPECT_TRUE(FB::WildcardMatch("*.INI", "City.ini", false));
    EXPECT_TRUE(FB::WildcardMatch("list*", "LIST.TXT", false));
    EXPECT_FALSE(FB::WildcardMatch("*.INI", "City.ini", true));
    auto row = [](const char* name) { return FB::FileListEntry{FB::kTagFile, 0, nullptr, cJNString(name)}; };
    EXPECT_FALSE(FB::FileBrowserSortFunction(row("Index"), row("index"), 0, 2, 0)) << "equal but for case";
    EXPECT_TRUE(FB::FileBrowserSortFunction(row("Harbour"), row("Island"), 0, 2, 0));
    EXPECT_TRUE(FB::FileBrowserSortFunction(row("Island"), row("jetty"), 0, 2, 0));
}

TEST_F(FileBrowser, FilterSetsChosenInTheFileTypeBox) {
    browser->AddFilterSetDescription(cJNString("Pictures"), 0);
    browser->AddFilter(cJNString("*.bmp"), nullptr, 1, 0);
    browser->AddFilter(cJNString("*.png"), nullptr, 2, 0);
    browser->AddFilterSetDescription(cJNString("Text"), 1);
    browser->AddFilter(cJNString("*.t?t"), nullptr, 3, 1);
    Open();
    EXPECT_EQ(Rows(), std::vector<std::string>({"/Alpha", "/beta", "/empty", "a.png", "b.png", "c.bmp", "Map.BMP"}));
    void* face = nullptr;
    ASSERT_NE(browser->GetChildControl(FB::kFileTypeID), nullptr);
    ASSERT_TRUE(browser->GetChildControl(FB::kFileTypeID)->QueryInterface(kIKWWinComboIID, &face));
    auto* box = static_cast<cIKWWinCombo*>(face);
    EXPECT_EQ(dynamic_cast<cKWWinCombo*>(box)->GetCount(), 2);
    box->SetSelection(1, true);
    box->Release();
    manager->Plot();
    EXPECT_EQ(Rows(), std::vector<std::string>({"/Alpha", "/beta", "/empty", "map.txt"}));

    EXPECT_FALSE(browser->SetCurrentFilterSet(2));
    EXPECT_FALSE(browser->RemoveFilter(3, 5));
    EXPECT_TRUE(browser->RemoveFilter(cJNString("*.t?t"), 1));
    manager->Plot();
    EXPECT_EQ(Rows().size(), 8u) << "an empty current set lists every file";
    browser->RemoveAllFilters();
    EXPECT_TRUE(FB::WildcardMatch("*a*b?", "xxaYYbZ", false));
    EXPECT_FALSE(FB::WildcardMatch("*.PNG", "a.png", true));
}

TEST_F(FileBrowser, ChildControlsSwitchedOff) {
    EXPECT_TRUE(browser->EnableChildControl(FB::kCancelID, false));
    Open();
    EXPECT_EQ(browser->GetChildControl(FB::kCancelID), nullptr) << "switched off before Init: never made";
    ASSERT_NE(browser->GetChildControl(FB::kFileTypeID), nullptr);
    browser->EnableChildControl(FB::kFileTypeID, false);
    EXPECT_EQ(browser->GetChildControl(FB::kFileTypeID), nullptr);
    EXPECT_EQ(browser->GetChildWindowFromID(FB::kFileTypeID), nullptr) << "taken out of the window";
    browser->EnableChildControl(FB::kFileTypeID, true);
    EXPECT_EQ(browser->GetChildControl(FB::kFileTypeID), nullptr) << "switching it on again does not bring it back";
    // The file list stays whatever is asked; ids outside the children's change nothing.
    browser->EnableChildControl(FB::kFileListID, false);
    EXPECT_NE(browser->GetChildControl(FB::kFileListID), nullptr);
    EXPECT_FALSE(browser->EnableChildControl(FB::kLookInID - 1, false));
    EXPECT_FALSE(browser->EnableChildControl(FB::kFileTypeLabelID + 1, false));
    // What used the children that are gone still works without them.
    browser->EnableChildControl(FB::kLookInID, false);
    EXPECT_EQ(browser->GetChildWindowFromID(FB::kLookInID), nullptr);
    browser->AddFilterSetDescription(cJNString("Pictures"), 0);
    browser->AddFilter(cJNString("*.png"), nullptr, 1, 0);
    EXPECT_TRUE(browser->SetCurrentFilterSet(0));
    EXPECT_TRUE(browser->ChangeDirectory(cJNString((root + "Alpha/").c_str())));
    manager->Plot();
    EXPECT_EQ(Rows(), std::vector<std::string>({"^..", "/sub", "inside.png"}));
}

TEST_F(FileBrowser, EnteringAFolderAndGoingUpWithTheButton) {
    Open();
    owner->seen.clear();
    const int32 alpha = RowOf("Alpha");
    ASSERT_TRUE(browser->HandleSelectionDoubleClick(alpha));
    ASSERT_TRUE(browser->HandleFileListDoubleClick(alpha));
    EXPECT_EQ(Current(), root + "Alpha/");
    EXPECT_EQ(Rows(), std::vector<std::string>({"^..", "/sub", "inside.png"}));
    EXPECT_EQ(owner->seen, std::vector<std::string>({"act 1 Alpha/ " + root + "Alpha/", "dir " + root + "Alpha/",
                                                     "sel 0 ../ " + root + "Alpha/../"}));
    EXPECT_TRUE(browser->GetChildControl(FB::kParentButtonID)->IsEnabled());
    EXPECT_EQ(browser->DirectoryList().size(), 2u) << "the root and the folder below it";
    EXPECT_EQ(browser->DirectoryList()[1].name.str(), "Alpha");
    EXPECT_EQ(browser->CurrentDirectoryIndex(), 1u);

    ClickChild(FB::kParentButtonID);
    EXPECT_EQ(Current(), root);
    ASSERT_TRUE(browser->ChangeDirectory(cJNString(root + "Alpha/sub/")));
    EXPECT_TRUE(browser->HandleDriveListClick(1)) << "the folder list leads back to Alpha";
    EXPECT_EQ(Current(), root + "Alpha/");
    EXPECT_TRUE(browser->HandleFileListDoubleClick(0)) << "the parent row goes up";
    EXPECT_EQ(Current(), root);
    EXPECT_FALSE(browser->HandleFileListDoubleClick(99));
    EXPECT_FALSE(browser->HandleSelectionChange(-1));
}

// A folder removed from the disk after the listing was made: opening its row enters nothing and
// reads the listing again, so the row goes and the folder shown stays.
TEST_F(FileBrowser, OpeningAFolderThatWentFromTheDiskReadsTheListingAgain) {
    Open();
    const int32 beta = RowOf("beta");
    ASSERT_GE(beta, 0);
    fs::remove(scratch / "beta");
    owner->seen.clear();
    EXPECT_FALSE(browser->HandleFileListDoubleClick(beta));
    EXPECT_EQ(Current(), root);
    EXPECT_EQ(RowOf("beta"), -1);
    EXPECT_EQ(RowOf("Alpha"), 0) << "the rows still there";
    ASSERT_FALSE(owner->seen.empty());
    EXPECT_EQ(owner->seen.front(), "dir " + root);
}

TEST_F(FileBrowser, NoPathOutsideTheRootIsFollowed) {
    Open();
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"a folder outside", outside.Path()},
        {"up and out by ..", root + "Alpha/../../"},
        {"a link that leads outside", root + "escape/"},
        {"the file system's root", "/"},
        {"a file, not a folder", root + "a.png"},
        {"nothing there", root + "missing/"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(browser->ChangeDirectory(cJNString(c.path))) << c.what;
        EXPECT_EQ(Current(), root) << c.what;
        if (c.path.back() == '/')
            EXPECT_FALSE(browser->SetSelection(cJNString(c.path + "x.png"))) << c.what;
    }
    EXPECT_FALSE(browser->SetDefaultDirectoryLocation(cJNString(outside.Path())));
    EXPECT_EQ(Current(), root) << "the known folder instead";
    EXPECT_EQ(RowOf("escape"), -1) << "a link outside is not listed";
    EXPECT_EQ(RowOf("secret-link.txt"), -1);
    ASSERT_TRUE(browser->ChangeDirectory(cJNString(root + "Alpha/../beta/")));
    EXPECT_EQ(Current(), root + "beta/") << "a path that stays inside is taken, resolved";
}

// Names as the disk has them, whatever their bytes: a quote, a line break, a byte that is not
// UTF-8, a tab. The selection of such a file names that file, the name field showing it or not.
TEST_F(FileBrowser, FilesOfOddNamesAreSelectedByTheirOwnNames) {
    const std::vector<std::string> names = {"say \"hi\".png", "two\nlines.png", "caf\xe9.png", "tab\there.png",
                                            " lead.png"};
    for (const std::string& name : names)
        scratch.WriteFile(name, "x");
    Open();
    for (const std::string& name : names) {
        const int32 row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        ASSERT_TRUE(browser->HandleSelectionChange(row));
        cIKWWinFileBrowser::Selection s;
        browser->GetSelection(s);
        EXPECT_EQ(s.type, 2u) << name;
        EXPECT_EQ(std::string(s.path->ToChar()), root + name) << name;
        EXPECT_EQ(std::string(s.name->ToChar()), name) << name;
    }
    // Typed by the player, the field's text is the name, even when it is the text a name with a
    // line break showed.
    ASSERT_TRUE(browser->HandleSelectionChange(RowOf("two\nlines.png")));
    void* face = nullptr;
    ASSERT_TRUE(browser->GetChildControl(FB::kFileNameID)->QueryInterface(nKWControlIDs::kITextEdit, &face));
    auto* edit = static_cast<cIKWWinTextEditControl*>(face);
    cJNString shown;
    edit->GetText(shown);
    edit->SetText("x", 1, true);
    edit->SetText(shown.Data(), shown.Strlen(), true);
    edit->Release();
    cIKWWinFileBrowser::Selection s;
    browser->GetSelection(s);
    EXPECT_EQ(std::string(s.name->ToChar()), shown.str());
}

TEST_F(FileBrowser, DefaultAndTypedSelections) {
    browser->SetDefaultSelection(2, cJNString("MAP"), cJNString(".bmp"));
    Open();
    EXPECT_EQ(browser->SelectedRow(), RowOf("Map.BMP"));
    EXPECT_EQ(owner->seen.back(), "sel 2 Map.BMP " + root + "Map.BMP");
    cIKWWinFileBrowser::Selection s;
    browser->GetSelection(s);
    EXPECT_EQ(s.type, 2u);
    EXPECT_STREQ(s.path->ToChar(), (root + "Map.BMP").c_str());

    browser->SetDefaultSelection(2, cJNString("gone"), cJNString(".png"));
    manager->Plot();
    EXPECT_EQ(browser->SelectedRow(), 0) << "an absent file: row 0";
    // A layout script gives the extension without its dot ("defaultselectionextension=bmp"): one
    // dot joins it to the name, and a name without an extension stays as it is.
    for (const char* extension : {"bmp", ""}) {
        const std::string name = *extension != 0 ? "map" : "Map.BMP";
        browser->SetDefaultSelection(2, cJNString(name.c_str()), cJNString(extension));
        manager->Plot();
        EXPECT_EQ(browser->SelectedRow(), RowOf("Map.BMP")) << extension;
        uint32 type = 0;
        cJNString joined, unused;
        browser->GetDefaultSelection(type, joined, unused);
        EXPECT_STREQ(joined.ToChar(), *extension != 0 ? "map.bmp" : "Map.BMP");
        browser->SetDefaultSelection(2, cJNString("gone"), cJNString(".png"));
        manager->Plot();
    }

    // Typing while a folder is selected: a file of that name is reported, the folder stays.
    void* face = nullptr;
    ASSERT_TRUE(browser->GetChildControl(FB::kFileNameID)->QueryInterface(nKWControlIDs::kITextEdit, &face));
    auto* edit = static_cast<cIKWWinTextEditControl*>(face);
    owner->seen.clear();
    edit->SetText("new.png", 7, true);
    EXPECT_FALSE(owner->seen.empty()) << "each change is reported";
    browser->GetSelection(s);
    EXPECT_EQ(s.type, 2u);
    EXPECT_STREQ(s.name->ToChar(), "new.png");
    EXPECT_STREQ(s.path->ToChar(), (root + "new.png").c_str());
    cIKWWinFileBrowser::Selection internal;
    browser->GetSelectionInternal(internal);
    EXPECT_EQ(internal.type, 1u) << "the row's own type stays";
    edit->SetText("../../etc/passwd", 16, true);
    browser->GetSelection(s);
    EXPECT_STREQ(s.name->ToChar(), "new.png") << "a typed path is not a file name of this folder";
    edit->Release();
}

// A folder that lists no row selects nothing: a name typed there names a file of that folder, not
// of the folder shown before, and never a path of its own.
TEST_F(FileBrowser, ANameTypedInAFolderWithoutRowsIsAFileOfThatFolder) {
    auto typed = [&](const char* name) {
        void* face = nullptr;
        EXPECT_TRUE(browser->GetChildControl(FB::kFileNameID)->QueryInterface(nKWControlIDs::kITextEdit, &face));
        auto* edit = static_cast<cIKWWinTextEditControl*>(face);
        edit->SetText(name, uint32(std::strlen(name)), true);
        edit->Release();
        cIKWWinFileBrowser::Selection s;
        browser->GetSelection(s);
        return std::to_string(s.type) + " " + s.path->ToChar();
    };
    browser->SetRootFolders({scratch / "empty"});
    Open();
    ASSERT_TRUE(browser->Entries().empty()) << "a root lists no parent row";
    EXPECT_EQ(typed("first.png"), "2 " + root + "empty/first.png");

    browser->SetRootFolders({scratch.Path()});
    browser->SetFlags(FB::kListDirectories | FB::kListFiles); // no parent row
    browser->SetCurrentDirectoryLocation(cJNString(root));
    manager->Plot();
    ASSERT_FALSE(browser->Entries().empty());
    EXPECT_TRUE(browser->ChangeDirectory(cJNString(root + "empty/")));
    ASSERT_TRUE(browser->Entries().empty());
    EXPECT_EQ(typed("new.png"), "2 " + root + "empty/new.png");

    EXPECT_TRUE(browser->SetSelection(cJNString(root + "empty/save1.png")));
    manager->Plot();
    cIKWWinFileBrowser::Selection internal;
    browser->GetSelectionInternal(internal);
    EXPECT_STREQ(internal.path->ToChar(), (root + "empty/save1.png").c_str())
        << "a file chosen in the folder shown stays chosen";
}

TEST_F(FileBrowser, NewFoldersAreNumberedAndNeverClaimedWhenNoneWasMade) {
    scratch.MakeFolder("New Folder");
    scratch.MakeFolder("New Folder (2)");
    Open();
    ClickChild(FB::kNewFolderButtonID);
    EXPECT_TRUE(fs::is_directory(scratch / "New Folder (3)"));
    EXPECT_NE(RowOf("New Folder (3)"), -1);

    browser->SetNewDirectoryName(cJNString("%s%n %d"));
    EXPECT_TRUE(browser->CreateNewDirectory());
    EXPECT_TRUE(fs::is_directory(scratch / "%s%n %d")) << "a name is never a format";

    for (const char* bad : {"../up", "a/b", "..", ""}) {
        browser->SetNewDirectoryName(cJNString(bad));
        EXPECT_FALSE(browser->CreateNewDirectory()) << bad;
    }
    EXPECT_FALSE(fs::exists(outside / "up"));

    browser->SetNewDirectoryName(cJNString("Full"));
    scratch.MakeFolder("Full");
    for (int n = 2; n <= 256; ++n)
        scratch.MakeFolder("Full (" + std::to_string(n) + ")");
    EXPECT_FALSE(browser->CreateNewDirectory()) << "every number taken: nothing made, no success claimed";
    EXPECT_FALSE(fs::exists(scratch / "Full (257)"));
}

TEST_F(FileBrowser, DeletingAFolderAsksAndTakesOnlyAnEmptyOneInside) {
    scratch.MakeFolder("keep");
    fs::create_symlink(scratch / "empty", scratch / "empty-link");
    Open();
    queue.Then([&] { Press(0x1b); }); // Escape answers No
    EXPECT_FALSE(browser->DeleteDirectory(cJNString(root + "empty/")));
    EXPECT_TRUE(fs::exists(scratch / "empty"));

    queue.Then([&] { Press(0x0d); }); // Return answers Yes
    EXPECT_TRUE(browser->DeleteDirectory(cJNString(root + "empty/")));
    EXPECT_FALSE(fs::exists(scratch / "empty"));
    EXPECT_EQ(RowOf("empty"), -1) << "listed again";

    // Refused without asking (no step is queued: a box would find the script dry).
    struct Case {
        const char* what;
        std::string path;
    };
    scratch.MakeFolder("empty2");
    fs::create_symlink(scratch / "empty2", scratch / "link2");
    const Case cases[] = {
        {"not empty", root + "Alpha/"},
        {"the folder shown itself", root},
        {"outside by ..", root + "../" + fs::path(outside.Path()).parent_path().filename().string() + "/"},
        {"a link to an empty folder", root + "link2"},
        {"a file", root + "a.png"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(browser->DeleteDirectory(cJNString(c.path))) << c.what;
    EXPECT_TRUE(fs::exists(scratch / "Alpha"));
    EXPECT_TRUE(fs::exists(scratch / "empty2"));
}

TEST_F(FileBrowser, ClosedWhileItAsksWhetherToDeleteAFolder) {
    Open();
    queue.Then([&] { owner->ChildDelete(browser); }); // the dialog goes while the question is up
    queue.Then([&] { Press(0x0d); });                 // and Yes is answered
    const bool deleted = browser->DeleteDirectory(cJNString(root + "empty/"));
    EXPECT_FALSE(manager->IsWindowValid(browser));
    browser = nullptr;
    EXPECT_TRUE(deleted) << "the player's Yes is carried out";
    EXPECT_FALSE(fs::exists(scratch / "empty"));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(FileBrowser, ColumnLayoutAndTheNameWidth) {
    const uint32 kinds[3] = {2, 0, 1};
    EXPECT_TRUE(browser->SetFileListLayout(kinds, 3));
    uint32 a = 0, b = 0, c = 0;
    browser->GetFileListLayout(a, b, c);
    EXPECT_EQ(std::vector<uint32>({a, b, c}), std::vector<uint32>({2, 0, 1}));
    EXPECT_FALSE(browser->SetFileListLayout(0, 2, 5)) << "no name column";
    browser->GetFileListLayout(a, b, c);
    EXPECT_EQ(std::vector<uint32>({a, b, c}), std::vector<uint32>({0, 1, 5}));
    browser->SetDriveListSize(2);
    EXPECT_EQ(browser->GetDriveListSize(), 4u);

    for (int i = 0; i < 6; ++i)
        scratch.WriteFile("more" + std::to_string(i), "x");
    Open();
    ASSERT_GT(browser->Entries().size(), 6u);
    EXPECT_EQ(browser->NameColumnWidth(), 386u - 2 - 20 - 20 - 2) << "icon, spacer and a scroll bar taken off";
    EXPECT_TRUE(browser->GetBackgroundTransparent());
    browser->SetBackgroundTransparent(false);
    EXPECT_FALSE(browser->GetBackgroundTransparent());
    browser->SetBackgroundTransparent(true);
    EXPECT_TRUE(browser->GetFlag(0x20000) && browser->GetFlag(0x40000));
}

// A grid stand-in behind the browser's file-list seam that writes down what it is given.
class RecordingList : public cIKWFileBrowserListView {
public:
    explicit RecordingList(WinJournal& journal) : window(new ProbeWin(journal, "list")) { window->AddRef(); }
    ~RecordingList() override { window->Release(); }
    cIKWWin* AsIKWWin() override { return window; }
    bool IsSender(uintptr_t word) override { return word == uintptr_t(this); }
    bool SetUp(const Setup&) override { return true; }
    bool SetCellLook(uint32, uint32, const CellLook&) override { return true; }
    bool ClearSelection() override {
        selected = -1;
        return true;
    }
    int32 SelectedRow() override { return selected; }
    bool SetDropDown(bool) override { return true; }
    bool ActLikeAListbox(uint32 c, uint32, bool) override {
        columns = c;
        return true;
    }
    bool ClearAll() override {
        texts.clear();
        bitmaps.clear();
        return true;
    }
    bool SetColumnWidth(uint32 c, uint32 w) override {
        widths[c] = w;
        return true;
    }
    bool SetRowCount(uint32 r, uint32 h) override {
        rows = r;
        rowHeight = h;
        return true;
    }
    bool SetCellText(uint32 c, uint32 r, const cIKWString& t) override {
        texts[{c, r}] = t.ToChar();
        return true;
    }
    bool SetCellBitmap(uint32 c, uint32 r, cIKWBuffer* b) override {
        bitmaps[{c, r}] = b;
        return true;
    }
    bool SelectCell(uint32, uint32 r) override {
        selected = int32(r);
        return true;
    }
    bool ScrollToRow(uint32 r) override {
        top = int32(r);
        return true;
    }
    bool IsRowVisible(uint32 r) override { return int32(r) >= top && int32(r) < top + 6; }

    static RecordingList* last;
    static WinJournal* journal;
    static cIKWFileBrowserListView* Make() { return last = new RecordingList(*journal); }

    ProbeWin* window;
    uint32 columns = 0, rows = 0, rowHeight = 0;
    int32 selected = -1, top = 0;
    std::map<uint32, uint32> widths;
    std::map<std::pair<uint32, uint32>, std::string> texts;
    std::map<std::pair<uint32, uint32>, cIKWBuffer*> bitmaps;
};
RecordingList* RecordingList::last = nullptr;
WinJournal* RecordingList::journal = nullptr;

class FileBrowserList : public FileBrowser {
protected:
    FileBrowserList() {
        RecordingList::journal = &journal;
        installed = nKWFileBrowserHost::SetListMaker(&RecordingList::Make);
    }
    ~FileBrowserList() override { nKWFileBrowserHost::SetListMaker(installed); }
    nKWFileBrowserHost::tListMaker installed = nullptr;
};

TEST_F(FileBrowserList, RowsFillTheGridWithIconsFittedNamesAndExtensions) {
    scratch.WriteFile("photo.JPG", "x");
    scratch.WriteFile("dot.", "x");
    const std::string longFile = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.txt";
    scratch.WriteFile(longFile, "x");
    browser->SetFileListLayout(0, 1, 2); // icon, name, extension
    browser->SetDefaultSelection(2, cJNString("photo"), cJNString(".jpg"));
    Open();
    browser->SetFileListLayout(0, 1, 2); // Init put its own layout in place
    browser->SetTypeColumnWidth(40);
    manager->Plot();
    RecordingList* list = RecordingList::last;
    ASSERT_NE(list, nullptr);
    auto text = [&](uint32 c, int32 r) { return list->texts[std::make_pair(c, uint32(r))]; };
    auto bitmap = [&](uint32 c, int32 r) { return list->bitmaps[std::make_pair(c, uint32(r))]; };
    EXPECT_EQ(browser->GetChildControl(FB::kFileListID), list->window);
    EXPECT_EQ(list->rows, uint32(browser->Entries().size()));
    EXPECT_EQ(list->rowHeight, 20u);
    const uint32 name = 386 - 2 - 20 - 40 - 20; // icon and extension columns and a scroll bar
    EXPECT_EQ(list->widths, (std::map<uint32, uint32>{{0, 20}, {1, name}, {2, 40}}));
    const int32 photo = RowOf("photo.JPG");
    EXPECT_EQ(list->selected, photo) << "the default selection, letter case ignored";
    EXPECT_EQ(text(2, photo), "jpg") << "the extension without its dot, lower-cased";
    EXPECT_EQ(text(2, RowOf("dot.")), ".") << "a lone dot stays";
    EXPECT_EQ(bitmap(0, photo), browser->Icon(FB::kIconFile));
    EXPECT_EQ(bitmap(0, RowOf("Alpha")), browser->Icon(FB::kIconFolder));
    const std::string longName = text(1, RowOf(longFile));
    EXPECT_EQ(longName.size() * 8, size_t(((name - 2) / 8) * 8)) << longName;
    EXPECT_EQ(longName.substr(longName.size() - 3), "...");

    browser->SetIconColumnWidth(1000);
    manager->Plot();
    EXPECT_EQ(list->widths[1], 0u) << "columns wider than the list leave the name none, not a wrapped width";
    EXPECT_EQ(text(1, photo), "");
}

TEST_F(FileBrowserList, TheNameFieldFontFitsTheNames) {
    const std::string longFile = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.txt";
    scratch.WriteFile(longFile, "x");
    Open();
    browser->SetFileListLayout(0, 1, 2);
    browser->SetTypeColumnWidth(40);
    cJNAutoRefCount<uitest::FixedFont> wide(new uitest::FixedFont(16, 16, 12));
    EXPECT_TRUE(browser->SetNameFieldFont(wide));
    EXPECT_EQ(browser->GetNameFieldFont(), wide.get());
    manager->Plot();
    RecordingList* list = RecordingList::last;
    ASSERT_NE(list, nullptr);
    const uint32 room = 386 - 2 - 20 - 40 - 20 - 2;
    const std::string fitted = list->texts[std::make_pair(1u, uint32(RowOf(longFile)))];
    EXPECT_EQ(fitted.size(), size_t((room - 48) / 16 + 3)) << "cut by the name font's 16-pixel characters: " << fitted;
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    browser->SetNameFieldFont(nullptr);
    manager->Plot();
    const std::string plain = list->texts[std::make_pair(1u, uint32(RowOf(longFile)))];
    EXPECT_EQ(plain.size(), size_t(room / 8)) << "without one, the default font's: " << plain;
}

TEST_F(FileBrowser, TextsFittedWithAnEllipsis) {
    struct Case {
        const char* text;
        int32 width;
        const char* fitted;
    };
    const Case cases[] = {
        {"abc defgh", 80, "abc defgh"}, // fits
        {"abc defgh", 56, "abc..."},    // cut after the blank: the blank goes
        {"abcdefgh", 40, "ab..."},
        {"abcdefgh", 24, ""},           // no room beside the ellipsis
        {"abcdefgh", 7, ""},            // not one character
        {"", 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FB::FitStringIntoWidth(cJNString(c.text), c.width, font.get()).str(), c.fitted) << c.text;
    EXPECT_EQ(FB::FitStringIntoWidth(cJNString("abc"), 1, nullptr).str(), "abc") << "no font: unchanged";
}

// The game changes the folder of a browser whose owner closes it on hearing of the change (a
// chooser that is done once the player's folder is shown): the browser goes, unread after.
TEST_F(FileBrowser, AnOwnerClosingTheBrowserWhenToldOfAFolderChange) {
    Open();
    owner->closeOnFolderChange = browser;
    EXPECT_TRUE(browser->ChangeDirectory(cJNString(root + "Alpha/")));
    manager->ProcessPostedMessages();
    EXPECT_EQ(owner->closeOnFolderChange, nullptr);
    EXPECT_FALSE(manager->IsWindowValid(browser));
    EXPECT_NE(std::find(owner->seen.begin(), owner->seen.end(), "dir " + root + "Alpha/"), owner->seen.end());
    browser = nullptr;
    manager->Plot();
}

TEST_F(FileBrowser, AnOwnerClosingTheBrowserWhenToldOfTheSelectionANewFolderMade) {
    Open();
    owner->closeOnSelection = browser;
    EXPECT_TRUE(browser->CreateNewDirectory());
    EXPECT_EQ(owner->closeOnSelection, nullptr) << "the new listing selected its first row";
    EXPECT_TRUE(fs::is_directory(scratch / "New Folder"));
    manager->ProcessPostedMessages();
    browser = nullptr;
    manager->Plot();
}

} // namespace
