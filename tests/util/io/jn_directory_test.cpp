#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <list>
#include <set>
#include <string>

#include "util/io/io_test_folder.h"
#include "util/io/jn_directory.h"
#include "scoped_locale.h"

namespace {

std::set<std::string> Names(const std::list<cJNString>& list) {
    std::set<std::string> names;
    for (const cJNString& s : list)
        names.insert(s.str());
    return names;
}

std::set<std::string> FindAll(const std::string& pattern) {
    std::set<std::string> names;
    JNFileFindData* search = JNFileFindFirst(cJNString(pattern));
    if (!search)
        return names;
    do
        names.insert(search->name.str() + (search->isDirectory ? "/" : ""));
    while (JNFileFindNext(search));
    JNFileFindFinish(search);
    return names;
}

// Runs a block in another working directory and goes back afterwards.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) {
        EXPECT_NE(getcwd(mSaved, sizeof mSaved), nullptr);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingDirectory() { EXPECT_EQ(chdir(mSaved), 0); }

private:
    char mSaved[PATH_MAX];
};

TEST(FileFind, CaseIgnoredAndDanglingLinksSkipped) {
    TestFolder folder;
    folder.WriteFile("a.txt", "a");
    folder.WriteFile("x.dat", "x");
    folder.MakeFolder("sub.DAT");
    // A dangling link in the middle must not end the search: the entries after it are still seen.
    ASSERT_EQ(symlink("missing-target", (folder / "broken.dat").c_str()), 0);
    folder.WriteFile("z.dat", "z");

    EXPECT_EQ(FindAll(folder / "*.DAT"), (std::set<std::string>{"x.dat", "z.dat", "sub.DAT/"}));
    EXPECT_EQ(FindAll(folder / "*"),
              (std::set<std::string>{"./", "../", "a.txt", "x.dat", "z.dat", "sub.DAT/"}));
    EXPECT_EQ(FindAll(folder / "*.none"), std::set<std::string>{});
    EXPECT_EQ(JNFileFindFirst(cJNString(folder / "missing/*")), nullptr);
    JNFileFindFinish(nullptr);

    WorkingDirectory here(folder.Path());
    EXPECT_EQ(FindAll("?.TXT"), std::set<std::string>{"a.txt"}) << "no folder in the pattern searches ./";
}

TEST(FileFind, ManyStarPatternsStayFast) {
    TestFolder folder;
    folder.WriteFile(std::string(200, 'a'), "");
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    EXPECT_EQ(FindAll(folder / (pattern + "b")), std::set<std::string>{});
    EXPECT_EQ(FindAll(folder / pattern).size(), 1u);
}

TEST(FileFind, LookupIgnoringCaseWithinTheFolder) {
    TestFolder folder;
    folder.WriteFile("Data/Read.Me", "1");
    folder.WriteFile("Data/read.me", "2");
    folder.WriteFile("Data/Other.txt", "3");
    cJNString found;
    ASSERT_TRUE(JNFindPathIgnoringCase(cJNString(folder / "Data/READ.ME"), found));
    EXPECT_EQ(found.str(), folder / "Data/Read.Me")
        << "the first in byte order when several differ only in case";
    ASSERT_TRUE(JNFindPathIgnoringCase(cJNString(folder / "Data/read.me"), found));
    EXPECT_EQ(found.str(), folder / "Data/read.me") << "an exact match wins";
    EXPECT_FALSE(JNFindPathIgnoringCase(cJNString(folder / "DATA/other.txt"), found))
        << "only the last component is looked up again";
    EXPECT_FALSE(JNFindPathIgnoringCase(cJNString(folder / "Data/none"), found));
}

TEST(FileFind, LetterCaseIgnoredAsInEnglishUnderATurkishLocale) {
    // Turkish pairs I with dotless i and i with dotted I: a name with an i in it must still match.
    TestFolder folder;
    folder.WriteFile("Data/City.ini", "1");
    folder.WriteFile("Data/LIST.TXT", "2");
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    EXPECT_EQ(FindAll(folder / "Data/*.INI"), std::set<std::string>{"City.ini"});
    EXPECT_EQ(FindAll(folder / "Data/list.*"), std::set<std::string>{"LIST.TXT"});
    cJNString found;
    ASSERT_TRUE(JNFindPathIgnoringCase(cJNString(folder / "Data/CITY.INI"), found));
    EXPECT_EQ(found.str(), folder / "Data/City.ini");
    ASSERT_TRUE(JNFindPathIgnoringCase(cJNString(folder / "Data/list.txt"), found));
    EXPECT_EQ(found.str(), folder / "Data/LIST.TXT");
}

TEST(Directory, EntryListAndDotEntries) {
    TestFolder folder;
    folder.WriteFile("b.txt", "");
    folder.WriteFile("a.dat", "");
    folder.MakeFolder("sub");

    cJNDirectory all(cJNString(folder.Path().substr(0, folder.Path().size() - 1)), true, true, true);
    EXPECT_EQ(all.GetPath().str(), folder.Path()) << "a '/' is appended";
    ASSERT_EQ(all.GetDirectoryEntryCount(), 5u);
    EXPECT_EQ(all.GetNthEntry(5), nullptr);
    std::multiset<std::string> seen;
    for (uint32 i = 0; i < all.GetDirectoryEntryCount(); ++i) {
        const cJNDirectoryEntry* entry = all.GetNthEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Owner(), &all);
        seen.insert(entry->Name().str() + (entry->Type() == cJNDirectoryEntry::kTypeDirectory ? "/" : ""));
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"./", "../", "sub/", "a.dat", "b.txt"}));
    EXPECT_TRUE(all.DoesDirectoryListContainEntry(cJNString("sub")));
    EXPECT_FALSE(all.DoesDirectoryListContainEntry(cJNString("SUB")));

    cJNDirectory plain(cJNString(folder.Path()), true, false, false);
    EXPECT_EQ(plain.GetDirectoryEntryCount(), 3u) << "no dot entries unless asked";

    all.SetNewDirectoryEntryFilter(cJNString("*.dat"), true);
    ASSERT_EQ(all.GetDirectoryEntryCount(), 1u) << "a narrower filter never adds dot entries";
    EXPECT_EQ(all.GetNthEntry(0)->Name().str(), "a.dat");
    all.SetNewDirectoryEntryFilter(cJNString(""), false);
    EXPECT_EQ(all.GetFilter().str(), "*");

    all.ChangeDirectory(cJNString(folder / "missing"), true);
    EXPECT_FALSE(all.ReadDirectoryEntries());
    EXPECT_EQ(all.GetDirectoryEntryCount(), 0u);
    EXPECT_EQ(all.GetNthEntry(0), nullptr);

    cJNDirectory root(cJNString(""), true);
    EXPECT_EQ(root.GetPath().str(), "/");
    EXPECT_GT(root.GetDirectoryEntryCount(), 0u);
}

TEST(Directory, StringLists) {
    TestFolder folder;
    folder.WriteFile("f1", "");
    folder.WriteFile("f2", "");
    folder.MakeFolder("d1");
    cJNDirectory dir{cJNString(folder.Path())};

    std::list<cJNString> files{cJNString("kept")};
    ASSERT_TRUE(dir.ReadDirectoryFileEntriesIntoStringList(files));
    EXPECT_EQ(Names(files), (std::set<std::string>{"kept", "f1", "f2"})) << "the list is appended to";

    std::list<cJNString> folders;
    ASSERT_TRUE(dir.ReadDirectoryDirectoryEntriesIntoStringList(folders, 0));
    EXPECT_EQ(Names(folders), std::set<std::string>{"d1"});
    folders.clear();
    ASSERT_TRUE(dir.ReadDirectoryDirectoryEntriesIntoStringList(folders, cJNDirectory::kIncludeCurrent |
                                                                             cJNDirectory::kIncludeParent));
    EXPECT_EQ(folders.size(), 3u);
    EXPECT_EQ(Names(folders), (std::set<std::string>{".", "..", "d1"}));

    std::list<cJNString> sorted{cJNString("b"), cJNString("B"), cJNString("a"), cJNString("\xc3\xa9")};
    cJNDirectory::AlphabetizeEntryList(sorted);
    EXPECT_EQ(sorted.front().str(), "B");
    EXPECT_EQ(sorted.back().str(), "\xc3\xa9") << "bytes above 0x7F sort after ASCII";
}

TEST(Directory, RecursiveListingVisitsEachFolderOnce) {
    TestFolder folder;
    folder.WriteFile("top/f1.txt", "");
    folder.WriteFile("top/sub/f2.txt", "");
    folder.WriteFile("top/sub/skip.bin", "");
    folder.WriteFile("top/sub/deeper/f3.txt", "");
    // A link back up to the top and a dangling one: neither may loop nor stop the listing.
    ASSERT_EQ(symlink("..", (folder / "top/sub/up").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (folder / "top/sub/dead").c_str()), 0);
    ASSERT_EQ(symlink("loop", (folder / "top/loop").c_str()), 0); // a link to itself
    const std::string top = folder / "top";

    cJNDirectory dir{cJNString(top)};
    dir.SetNewDirectoryEntryFilter(cJNString("*.txt"), false);
    std::list<cJNString> found;
    EXPECT_TRUE(dir.ReadDirectoryFileEntriesIntoStringListRecursive(cJNString(top), found, false));
    EXPECT_EQ(Names(found), (std::set<std::string>{top + "/sub/f2.txt", top + "/sub/deeper/f3.txt"}));
    EXPECT_EQ(found.size(), 2u) << "no file is listed twice";
    EXPECT_EQ(dir.GetFilter().str(), "*.txt") << "the filter is restored";

    found.clear();
    dir.ReadDirectoryFileEntriesIntoStringListRecursive(cJNString(top + "/"), found, true);
    EXPECT_EQ(Names(found),
              (std::set<std::string>{top + "/f1.txt", top + "/sub/f2.txt", top + "/sub/deeper/f3.txt"}));
}

// A link inside the tree to a folder outside it is not entered, and is named to the caller; a tree
// that is itself reached through a link is listed whole.
TEST(Directory, RecursiveListingStaysInsideTheTree) {
    TestFolder folder;
    folder.WriteFile("top/f1.txt", "");
    folder.WriteFile("top/sub/f2.txt", "");
    folder.WriteFile("away/far.txt", "");
    folder.WriteFile("top-too/near.txt", ""); // its name starts as the tree's does
    ASSERT_EQ(symlink((folder / "away").c_str(), (folder / "top/sub/out").c_str()), 0);
    ASSERT_EQ(symlink("../top-too", (folder / "top/next").c_str()), 0);
    ASSERT_EQ(symlink("sub", (folder / "top/alias").c_str()), 0); // inside: listed once, as before
    ASSERT_EQ(symlink((folder / "top").c_str(), (folder / "linked").c_str()), 0);
    const std::string top = folder / "top";

    cJNDirectory dir{cJNString(top)};
    std::list<cJNString> found;
    std::list<cJNString> outside;
    dir.ReadDirectoryFileEntriesIntoStringListRecursive(cJNString(top), found, true, &outside);
    EXPECT_EQ(Names(found), (std::set<std::string>{top + "/f1.txt", top + "/alias/f2.txt"}));
    EXPECT_EQ(Names(outside), (std::set<std::string>{top + "/alias/out/", top + "/next/"}));

    found.clear();
    outside.clear();
    const std::string linked = folder / "linked";
    dir.ReadDirectoryFileEntriesIntoStringListRecursive(cJNString(linked), found, true, &outside);
    EXPECT_EQ(Names(found), (std::set<std::string>{linked + "/f1.txt", linked + "/alias/f2.txt"}));
    EXPECT_EQ(Names(outside), (std::set<std::string>{linked + "/alias/out/", linked + "/next/"}));
}

// The walk goes kMaxTreeDepth folders down and no further, and names the first folder it leaves out.
TEST(Directory, RecursiveListingStopsAtItsDepth) {
    TestFolder folder;
    std::string relative = "top";
    std::string lastListed;
    std::string firstLeftOut;
    for (uint32 depth = 0; depth <= cJNDirectory::kMaxTreeDepth + 1; ++depth) {
        folder.WriteFile(relative + "/f.txt", "");
        if (depth == cJNDirectory::kMaxTreeDepth)
            lastListed = folder / (relative + "/f.txt");
        if (depth == cJNDirectory::kMaxTreeDepth + 1)
            firstLeftOut = folder / (relative + "/");
        relative += "/d";
    }
    const std::string top = folder / "top";
    cJNDirectory dir{cJNString(top)};
    std::list<cJNString> found;
    std::list<cJNString> tooDeep;
    dir.ReadDirectoryFileEntriesIntoStringListRecursive(cJNString(top), found, true, nullptr, &tooDeep);
    EXPECT_EQ(found.size(), cJNDirectory::kMaxTreeDepth + 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().str(), lastListed);
    EXPECT_EQ(Names(tooDeep), std::set<std::string>{firstLeftOut});
}

TEST(Directory, ExistenceCreationAndRemoval) {
    TestFolder folder;
    folder.WriteFile("plain", "x");
    EXPECT_TRUE(cJNDirectory::DoesDirectoryExist(cJNString(folder.Path())));
    EXPECT_FALSE(cJNDirectory::DoesDirectoryExist(cJNString(folder / "plain")));
    EXPECT_FALSE(cJNDirectory::DoesDirectoryExist(cJNString(folder / "missing")));
    EXPECT_TRUE(cJNDirectory::DoesAnyEntryExistThatMatchesPattern(cJNString(folder / "PL*")));

    folder.MakeFolder("a");
    EXPECT_TRUE(cJNDirectory::CreateDirectoryA(cJNString(folder / "a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(cJNDirectory::CreateDirectoryA(cJNString(folder / "a/b/c/"))) << "existing folders are fine";
    EXPECT_FALSE(cJNDirectory::CreateDirectoryA(cJNString("")));

    // The last folder cannot be made (its name is too long): the folders made on the way go again.
    const std::string tooLong(300, 'n');
    EXPECT_FALSE(cJNDirectory::CreateDirectoryA(cJNString(folder / ("a/x/y/" + tooLong))));
    EXPECT_FALSE(std::filesystem::exists(folder / "a/x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a")) << "what existed before stays";
    // A path through a plain file.
    EXPECT_FALSE(cJNDirectory::CreateDirectoryA(cJNString(folder / "plain/sub")));

    EXPECT_FALSE(cJNDirectory::RemoveDirectoryA(cJNString(folder / "a/b"), false)) << "not empty";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(cJNDirectory::RemoveDirectoryA(cJNString(folder / "a/b/c"), false));
    EXPECT_FALSE(std::filesystem::exists(folder / "a/b/c"));
}

// The game makes its plug-in folders with this and loads code from them: under a umask that lets
// everything through they are still not writable by others; a stricter umask is kept.
TEST(Directory, MadeFoldersAreNotWritableByOthers) {
    TestFolder folder;
    for (const auto& [mask, expected] : {std::pair{mode_t(0), 0755u}, std::pair{mode_t(077), 0700u}}) {
        const std::string made = folder / ("mask" + std::to_string(mask) + "/inner");
        const mode_t old = ::umask(mask);
        const bool ok = cJNDirectory::CreateDirectoryA(cJNString(made));
        ::umask(old);
        ASSERT_TRUE(ok);
        for (const std::string& path : {made, made.substr(0, made.rfind('/'))}) {
            struct stat status {};
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, expected) << path;
        }
    }
}

TEST(Directory, SplitDirectoryPath) {
    cJNString last, parent;
    ASSERT_TRUE(cJNDirectory::SplitDirectoryPath(cJNString("/a/b/c/"), last, parent));
    EXPECT_EQ(last.str(), "c/");
    EXPECT_EQ(parent.str(), "/a/b/");
    EXPECT_FALSE(cJNDirectory::SplitDirectoryPath(cJNString(""), last, parent));
}

} // namespace
