#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "util/io/jn_path_utils.h"
#include "util/text/jn_string.h"

namespace {

struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(Splitpath, PartsOfPaths) {
    const SplitCase cases[] = {
        {"/a/b.c/d.txt", "/a/b.c/", "d", ".txt"},
        {".profile", "", "", ".profile"},
        {"a.b/c", "a.b/", "c", ""},
        {"dir/", "dir/", "", ""},
        {"a/b.c.txt", "a/", "b.c", ".txt"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        char drive[256] = "x";
        char directory[256];
        char name[256];
        char extension[256];
        EXPECT_TRUE(Splitpath(c.path, drive, directory, name, extension)) << c.path;
        EXPECT_STREQ(drive, "") << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;

        cJNString sDrive("x"), sDirectory, sName, sExtension;
        EXPECT_TRUE(Splitpath(cJNString(c.path), &sDrive, &sDirectory, &sName, &sExtension));
        EXPECT_EQ(sDrive.str(), "");
        EXPECT_EQ(sDirectory.str(), c.directory);
        EXPECT_EQ(sName.str(), c.name);
        EXPECT_EQ(sExtension.str(), c.extension);
    }
}

TEST(Splitpath, LongPartsAreNeverCutIntoAnotherPath) {
    const std::string folder = "/" + std::string(300, 'd') + "/";
    const std::string path = folder + "file.txt";
    char drive[256];
    char directory[256] = "junk";
    char name[256] = "junk";
    char extension[256] = "junk";
    EXPECT_FALSE(Splitpath(path.c_str(), drive, directory, name, extension));
    EXPECT_STREQ(directory, "");
    EXPECT_STREQ(name, "") << "no part is reported when one does not fit";
    EXPECT_STREQ(extension, "");
    // Without the directory buffer the rest fits.
    EXPECT_TRUE(Splitpath(path.c_str(), drive, nullptr, name, extension));
    EXPECT_STREQ(name, "file");

    cJNString sDirectory, sName;
    EXPECT_TRUE(Splitpath(cJNString(path), nullptr, &sDirectory, &sName, nullptr));
    EXPECT_EQ(sDirectory.str(), folder) << "the string form has no length limit";
    EXPECT_EQ(sName.str(), "file");
}

TEST(SplitDirectory, ComponentsLastFirst) {
    cJNString parts[8];
    int count = 8;
    ASSERT_TRUE(SplitDirectory(cJNString("/a/b/c/"), parts, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(parts[0].str(), "c/");
    EXPECT_EQ(parts[1].str(), "b/");
    EXPECT_EQ(parts[2].str(), "a/");

    count = 2;
    ASSERT_TRUE(SplitDirectory(cJNString("/a/b/c/"), parts, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(parts[0].str(), "c/");
    EXPECT_EQ(parts[1].str(), "/a/b/") << "the last slot takes the whole remaining front part";

    count = 8;
    ASSERT_TRUE(SplitDirectory(cJNString("abc"), parts, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(parts[0].str(), "abc/");

    count = 8;
    ASSERT_TRUE(SplitDirectory(cJNString("a//b"), parts, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(parts[1].str(), "/") << "an empty component between separators";

    count = 8;
    EXPECT_FALSE(SplitDirectory(cJNString(""), parts, count));
    EXPECT_EQ(count, 0);
}

TEST(SplitDirectory, CharFormFailsOnComponentsThatDoNotFitItsSlots) {
    char slots[4][kJNPathPartBufferSize];
    int count = 4;
    ASSERT_TRUE(SplitDirectory("x/y/", slots, count));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(slots[0], "y/");
    EXPECT_STREQ(slots[1], "x/");

    const std::string fits = "/top/" + std::string(254, 'n') + "/";
    count = 4;
    EXPECT_TRUE(SplitDirectory(fits.c_str(), slots, count));
    EXPECT_EQ(std::string(slots[0]).size(), 255u);

    const std::string tooLong = "/top/" + std::string(255, 'n') + "/";
    count = 4;
    EXPECT_FALSE(SplitDirectory(tooLong.c_str(), slots, count));
    EXPECT_EQ(count, 0);

    cJNString parts[4];
    count = 4;
    EXPECT_TRUE(SplitDirectory(cJNString(tooLong), parts, count)) << "the string form has no slot size";
    EXPECT_EQ(parts[0].Strlen(), 256u);
}

TEST(Fullpath, JoinsAndNormalises) {
    struct Case {
        const char* relative;
        const char* base;
        const char* expected; // null: the call fails
    } cases[] = {
        {"./x/../y", "/base/", "/base/y"},
        {"x/", "/base", "/base/x/"},
        {"a/./b/.", "/", "/a/b"},
        {"../..", "/base/", "/"},               // above the root stays at the root
        {"../../etc", "/base/", "/etc"},        // and cannot climb further
        {"/abs/./file", "/base/", "/abs/file"}, // an absolute path ignores the base
        {"x//y/../z", "/b/", "/b/x//z"},        // repeated separators stay
        {"x/..", "", "/"}, // an empty result becomes the root
        {".", "", "/"},
        {"a/./..", "", "/"},
        {"a/../", "", "/"},
        {"../x", "", nullptr}, // climbs above the start of a relative path
        {"a/../../x", "rel/", "x"},
        {"a/../../../x", "rel/", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        cJNString out("unchanged");
        const cJNString base(c.base);
        const bool ok = Fullpath(out, cJNString(c.relative), &base);
        if (c.expected) {
            EXPECT_TRUE(ok) << c.relative << " against " << c.base;
            EXPECT_EQ(out.str(), c.expected) << c.relative << " against " << c.base;
        } else {
            EXPECT_FALSE(ok) << c.relative << " against " << c.base;
            EXPECT_EQ(out.str(), "unchanged");
        }
        char* allocated = Fullpath(nullptr, c.relative, 0, c.base);
        EXPECT_EQ(allocated != nullptr, c.expected != nullptr);
        if (allocated && c.expected) {
            EXPECT_STREQ(allocated, c.expected);
        }
        std::free(allocated);
    }
}

TEST(Fullpath, LengthLimitsAndOutputBuffer) {
    const std::string base = "/base/";
    const std::string fits(kJNFullpathMaxLength - base.size(), 'x');
    const std::string tooLong(kJNFullpathMaxLength + 1 - base.size(), 'x');
    char* out = Fullpath(nullptr, fits.c_str(), 0, base.c_str());
    ASSERT_NE(out, nullptr) << "512 characters together fit";
    std::free(out);
    EXPECT_EQ(Fullpath(nullptr, tooLong.c_str(), 0, base.c_str()), nullptr) << "513 do not";
    EXPECT_EQ(Fullpath(nullptr, "x", 0, std::string(513, 'b').c_str()), nullptr);
    EXPECT_EQ(Fullpath(nullptr, nullptr, 0, "/"), nullptr);

    char small[8];
    EXPECT_EQ(Fullpath(small, "abc", sizeof small, "/b/"), small);
    EXPECT_STREQ(small, "/b/abc");
    EXPECT_EQ(Fullpath(small, "abcde", sizeof small, "/b/"), nullptr) << "8 bytes and the zero do not fit 8";
}

TEST(Fullpath, AgainstTheWorkingDirectory) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string expected = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/") + "x";
    cJNString out;
    ASSERT_TRUE(Fullpath(out, cJNString("./x")));
    EXPECT_EQ(out.str(), expected);
    char buffer[PATH_MAX];
    ASSERT_EQ(Fullpath(buffer, "x", sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), expected);
    ASSERT_TRUE(ResolvePath(out, cJNString("x"), nullptr));
    EXPECT_EQ(out.str(), expected);
}

TEST(IsFullPath, EveryPathFromTheRootIsFull) {
    EXPECT_TRUE(IsFullPath("/a/.b"));
    EXPECT_TRUE(IsFullPath(cJNString("/home/u/.local/share")));
    EXPECT_TRUE(IsFullPath("/"));
    EXPECT_FALSE(IsFullPath("a/b"));
    EXPECT_FALSE(IsFullPath(""));
    EXPECT_FALSE(IsFullPath(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsFullPath(cJNString("")));

    const cJNString base("/base/");
    cJNString out;
    ASSERT_TRUE(ResolvePath(out, cJNString("/home/u/.config/../x"), &base));
    EXPECT_EQ(out.str(), "/home/u/.config/../x")
        << "a full path is copied unchanged, not appended to the base";
    ASSERT_TRUE(ResolvePath(out, cJNString("d/.hidden"), &base));
    EXPECT_EQ(out.str(), "/base/d/.hidden");
}

TEST(FileNames, Validity) {
    const cJNString fat("FAT");
    const cJNString ntfs("NTFS");
    const cJNString ext4("ext4");
    struct Case {
        std::string name;
        const cJNString* fileSystem;
        bool valid;
    } cases[] = {
        {"a|b", nullptr, false},
        {"con.txt", &fat, false},
        {"CON.txt", &ntfs, false},
        {"clock$", &fat, false},
        {"con.txt", nullptr, true},
        {"con.txt", &ext4, true},
        {"console.txt", &fat, true},
        {"...", nullptr, false},
        {". .", nullptr, false},
        {"", nullptr, false},
        {".profile", nullptr, true},
        {std::string(255, 'v'), nullptr, true},
        {std::string(256, 'v'), nullptr, false}, // longer than the file system allows
        {"a\\b", nullptr, false},
        {std::string("a\0b", 3), nullptr, false},
        {"caf\xc3\xa9", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFileNameValid(cJNString(c.name), c.fileSystem), c.valid) << c.name;
    for (char c : std::string("\"*/?|"))
        EXPECT_FALSE(IsValidFileNameChar(c, nullptr)) << c;
    EXPECT_TRUE(IsValidFileNameChar(':', nullptr));
}

TEST(FileNames, Repair) {
    struct Case {
        std::string name;
        std::string repaired;
    } cases[] = {
        {"what?*.txt", "what.txt"},
        {"...", "___"},
        {"..", "__"},
        {"*?", "_"},
        {"", "_"},
        {"a/..\\b", "a..b"},
        {"good name.vx9", "good name.vx9"},
    };
    for (const Case& c : cases) {
        cJNString out;
        EXPECT_TRUE(MakeFileNameValid(cJNString(c.name), out, nullptr));
        EXPECT_EQ(out.str(), c.repaired) << c.name;
        EXPECT_TRUE(IsFileNameValid(out, nullptr)) << c.name;
    }
    // 200 two-byte characters: the cut at 255 bytes must not leave half a character.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";
    cJNString out;
    MakeFileNameValid(cJNString(accents), out, nullptr);
    EXPECT_EQ(out.Strlen(), 254u);
    EXPECT_EQ(out.str(), accents.substr(0, 254));
}

// The matching rules written out as plain recursion, for comparison on small inputs.
bool ReferenceMatch(const char* t, const char* p) {
    if (p[0] == '*' && p[1] == '\0')
        return true;
    if (*t == '\0')
        return *p == '\0';
    if (*p == '*')
        return ReferenceMatch(t, p + 1) || ReferenceMatch(t + 1, p);
    if (*p == '?' || *p == *t)
        return ReferenceMatch(t + 1, p + 1);
    return false;
}

TEST(MatchPattern, Rules) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a", "a*", true},         {"a", "a**", false},  {"", "*", true},
        {"", "**", false},         {"", "", true},       {"a", "", false},
        {"abc", "a?c", true},      {"ac", "a?c", false}, {"abc", "*c", true},
        {"abc", "*b", false},      {"ab", "a**", true},  {"x.dat", "*.dat", true},
        {"X.DAT", "*.dat", false}, {"[a]", "[a]", true}, {"aXbXc", "a*b*c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(MatchPattern, AgreesWithTheRecursiveRulesOnEverySmallCase) {
    std::mt19937 engine(12345);
    const char textAlphabet[] = "ab";
    const char patternAlphabet[] = "ab?*";
    for (int i = 0; i < 20000; ++i) {
        std::string text(engine() % 7, ' ');
        for (char& c : text)
            c = textAlphabet[engine() % 2];
        std::string pattern(engine() % 7, ' ');
        for (char& c : pattern)
            c = patternAlphabet[engine() % 4];
        ASSERT_EQ(MatchPattern(text.c_str(), pattern.c_str()), ReferenceMatch(text.c_str(), pattern.c_str()))
            << '"' << text << "\" ~ \"" << pattern << '"';
    }
}

TEST(MatchPattern, ManyStarsStayFast) {
    // Plain backtracking needs time exponential in the number of stars here; this finishes at once.
    std::string pattern;
    for (int i = 0; i < 60; ++i)
        pattern += "*a";
    pattern += "b";
    const std::string text(4000, 'a');
    EXPECT_FALSE(MatchPattern(text.c_str(), pattern.c_str()));
    EXPECT_TRUE(MatchPattern((text + "b").c_str(), pattern.c_str()));
}

TEST(WildcardMatch, LetterCase) {
    EXPECT_TRUE(WildcardMatch(cJNString("Readme.TXT"), cJNString("*.txt"), false));
    EXPECT_FALSE(WildcardMatch(cJNString("Readme.TXT"), cJNString("*.txt"), true));
    EXPECT_TRUE(WildcardMatch(cJNString("Readme.TXT"), cJNString("R*.T?T"), true));
    // A name in Latin-1 is matched whole: lowering does not stop at its first byte above 0x7F.
    EXPECT_TRUE(WildcardMatch(cJNString("Caf\xE9.TXT"), cJNString("*.txt"), false));
    EXPECT_FALSE(WildcardMatch(cJNString("Caf\xE9.TXT"), cJNString("caf"), false));
}

TEST(PathText, SeparatorsAndSystemForm) {
    cJNString path("Plugins\\Maps\\a.dat");
    JNAdjustPathSeparators(path);
    EXPECT_EQ(path.str(), "Plugins/Maps/a.dat");
    cJNString copied;
    const cJNString original("Sys\\Resources.ini");
    VX9AdjustPathSeparatorsForPlatform(original, copied);
    EXPECT_EQ(copied.str(), "Sys/Resources.ini");
    EXPECT_EQ(original.str(), "Sys\\Resources.ini");
    cJNString same("a\\b\\");
    VX9AdjustPathSeparatorsForPlatform(same, same);
    EXPECT_EQ(same.str(), "a/b/") << "in and out may be the same string";

    std::string system;
    EXPECT_TRUE(JNPathToSystem(cJNString("/tmp/caf\xc3\xa9"), system));
    EXPECT_EQ(system, "/tmp/caf\xc3\xa9") << "UTF-8 goes to the file system unchanged";
    EXPECT_FALSE(JNPathToSystem(cJNString(std::string("/tmp/a.txt\0.png", 16)), system))
        << "a zero byte would silently cut the path";
}

} // namespace
