#include "util/io/jn_ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "at_scope_end.h"
#include "io_test_folder.h"
#include "os/alerts.h"
#include "util/io/file_size_limit.h"
#include "util/io/jn_file.h"
#include "util/io/system_reads.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

void Collect(const cJNString& key, const cJNString& value, void* context) {
    static_cast<Pairs*>(context)->emplace_back(key.str(), value.str());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Mixed line ends, sections that differ only in letter case, a header with blanks and a tail, a
// "[]" line that ends a section, comments and lines without '='.
const char* const kSample = "; leading comment\r\n"
                            "  [Video] trailing text\r\n"
                            "Width = 640\r"
                            "\r\n"
                            "  height=\t480 \n"
                            "; depth = 16\n"
                            "a=b=c\n"
                            "no equals here\n"
                            "   \n"
                            "[VIDEO]\n"
                            "Width = 1024\n"
                            "[Audio]\n"
                            "Volume = 7 ; loud\n"
                            "[]\n"
                            "Hidden = yes\n"
                            "[empty value]\n"
                            "key =\n";

class IniFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return folder / name; }
    std::string Write(const std::string& name, const std::string& content) {
        folder.WriteFile(name, content);
        return PathOf(name);
    }

    TestFolder folder;
};

TEST_F(IniFileTest, ReadsEntriesAsTheFormatDefinesThem) {
    cJNIniFile ini(cJNString(Write("a.ini", kSample)));
    struct Case {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"video", "WIDTH", true, "640"},       // first of Video/VIDEO wins, case ignored
        {"Video", "height", true, "480"},      // blanks and tabs around key and value dropped
        {"Video", "depth", false, ""},         // a commented line is no entry
        {"Video", "a", true, "b=c"},           // the key ends at the first '='
        {"Video", "", true, "no equals here"}, // a line without '=' has an empty key
        {"Audio", "volume", true, "7 ; loud"}, // no end-of-line comments
        {"Audio", "hidden", false, ""},        // "[]" ends the section though it is no header
        {"", "hidden", false, ""},             // ... and is no section of its own
        {"Missing", "width", false, ""},
    };
    for (const Case& c : cases) {
        cJNString value("untouched");
        EXPECT_EQ(ini.ReadEntry(c.section, c.key, value), c.found) << c.section << "/" << c.key;
        EXPECT_EQ(value.str(), c.found ? c.value : "untouched") << c.section << "/" << c.key;
    }
}

TEST_F(IniFileTest, MissingFileReadsNothingAndEnumeratesNothing) {
    cJNIniFile ini(cJNString(PathOf("none.ini")));
    cJNString value;
    EXPECT_FALSE(ini.ReadEntry("a", "b", value));
    Pairs pairs;
    EXPECT_FALSE(ini.EnumSections(&Collect, &pairs));
    EXPECT_FALSE(ini.EnumEntries("a", &Collect, &pairs));
    EXPECT_FALSE(ini.SectionExists(cJNString("a")));
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.ini")));
}

TEST_F(IniFileTest, EnumeratesSectionsAndEntries) {
    cJNIniFile ini(cJNString(Write("a.ini", kSample)));
    Pairs sections;
    ASSERT_TRUE(ini.EnumSections(&Collect, &sections));
    EXPECT_EQ(sections, (Pairs{{"Audio", ""}, {"empty value", ""}, {"Video", ""}}));

    Pairs entries;
    ASSERT_TRUE(ini.EnumEntries("VIDEO", &Collect, &entries));
    // Keys in the file's letter case; the line without '=' is left out.
    EXPECT_EQ(entries, (Pairs{{"Width", "640"}, {"height", "480"}, {"a", "b=c"}}));

    Pairs none;
    ASSERT_TRUE(ini.EnumEntries("empty value", &Collect, &none));
    EXPECT_TRUE(none.empty()); // an entry with an empty value is not reported
}

TEST_F(IniFileTest, LineEndsOfEveryKindReadAlike) {
    for (const char* end : {"\n", "\r", "\r\n", "\n\r\n\n"}) {
        const std::string e = end;
        cJNIniFile ini(cJNString(Write("e.ini", "[s]" + e + "a = 1" + e + e + "b = 2" + e)));
        Pairs entries;
        ASSERT_TRUE(ini.EnumEntries("s", &Collect, &entries));
        EXPECT_EQ(entries, (Pairs{{"a", "1"}, {"b", "2"}}));
    }
}

// A file saved by an editor that writes a UTF-8 byte-order mark (a region's ini edited by hand):
// the mark is no part of the first line, so the first section is found; an edit keeps the mark.
TEST_F(IniFileTest, AByteOrderMarkBeforeTheFirstSectionIsNoPartOfIt) {
    const std::string path =
        Write("region.ini", "\xEF\xBB\xBF[Regional Settings]\r\nName = \xC3\x85lborg\r\nWater Min = 20\r\n");
    cJNIniFile ini{cJNString(path)};
    cJNString value;
    ASSERT_TRUE(ini.ReadEntry("Regional Settings", "Name", value));
    EXPECT_EQ(value.str(), "\xC3\x85lborg");
    Pairs sections;
    ASSERT_TRUE(ini.EnumSections(&Collect, &sections));
    EXPECT_EQ(sections, (Pairs{{"Regional Settings", ""}}));
    ASSERT_TRUE(ini.WriteEntry("Regional Settings", "Name", "N\xC3\xB8rre"));
    EXPECT_EQ(ReadWholeFile(path),
              "\xEF\xBB\xBF[Regional Settings]\r\nName = N\xC3\xB8rre\nWater Min = 20\r\n");
}

TEST_F(IniFileTest, WritingToAMissingFileCreatesHeaderAndEntry) {
    const std::string path = PathOf("new.ini");
    cJNIniFile ini(cJNString(path.c_str()));
    ASSERT_TRUE(ini.WriteEntry("Directories", "Data", "data/"));
    EXPECT_EQ(ReadWholeFile(path), "[Directories]\nData = data/\n");
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry("directories", "data", value));
    EXPECT_EQ(value.str(), "data/");
}

TEST_F(IniFileTest, AddingASectionSeparatesItByOneBlankLine) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"[a]\nx = 1\n", "[a]\nx = 1\n\n[New]\nk = v\n"},
        {"[a]\nx = 1", "[a]\nx = 1\n\n[New]\nk = v\n"},
        {"", "\n\n[New]\nk = v\n"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("s.ini", c.before);
        cJNIniFile ini(cJNString(path.c_str()));
        ASSERT_TRUE(ini.WriteEntry("New", "k", "v"));
        EXPECT_EQ(ReadWholeFile(path), c.after) << "before: " << c.before;
    }
}

TEST_F(IniFileTest, EditsChangeOnlyTheirLineAndKeepTheRest) {
    const std::string before = "; keep me\r\n"
                               "[One]\r\n"
                               "Key = old\r\n"
                               "\r\n"
                               "\r\n"
                               "other = 1\r\n"
                               "\r\n"
                               "[Two]\r\n"
                               "last = 2";
    const std::string path = Write("e.ini", before);
    cJNIniFile ini(cJNString(path.c_str()));

    // Replacing writes the caller's key case and drops the blank lines after the old line.
    ASSERT_TRUE(ini.WriteEntry("one", "KEY", "new"));
    EXPECT_EQ(ReadWholeFile(path), "; keep me\r\n[One]\r\nKEY = new\nother = 1\r\n\r\n[Two]\r\nlast = 2");

    // A new key of a section followed by another goes directly before the next header.
    ASSERT_TRUE(ini.WriteEntry("One", "added", "3"));
    EXPECT_EQ(ReadWholeFile(path),
              "; keep me\r\n[One]\r\nKEY = new\nother = 1\r\n\r\nadded = 3\n[Two]\r\nlast = 2");

    // A new key of the last section goes at the end on a line of its own.
    ASSERT_TRUE(ini.WriteEntry("Two", "end", "4"));
    EXPECT_EQ(ReadWholeFile(path),
              "; keep me\r\n[One]\r\nKEY = new\nother = 1\r\n\r\nadded = 3\n[Two]\r\nlast = 2\nend = 4\n");

    Pairs entries;
    ASSERT_TRUE(ini.EnumEntries("one", &Collect, &entries));
    EXPECT_EQ(entries, (Pairs{{"KEY", "new"}, {"other", "1"}, {"added", "3"}}));
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry("two", "end", value));
    EXPECT_EQ(value.str(), "4");

    // Comments and lines of blanks inside a section are stepped over: a replaced key keeps the
    // comment above it, and a new key goes after the section's last comment, before the next header.
    const std::string commented = Write("c.ini", "[A]\n; about x\nx = 1\n   \n; tail\n[B]\n");
    cJNIniFile notes(cJNString(commented.c_str()));
    ASSERT_TRUE(notes.WriteEntry("a", "x", "2"));
    EXPECT_EQ(ReadWholeFile(commented), "[A]\n; about x\nx = 2\n   \n; tail\n[B]\n");
    ASSERT_TRUE(notes.WriteEntry("a", "y", "3"));
    EXPECT_EQ(ReadWholeFile(commented), "[A]\n; about x\nx = 2\n   \n; tail\ny = 3\n[B]\n");
    EXPECT_TRUE(notes.ReadEntry("A", "y", value));
    EXPECT_EQ(value.str(), "3");
    // Nothing is left behind beside the files.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"c.ini", "e.ini"}));
}

TEST_F(IniFileTest, EditsKeepThePermissionsAndALinkToTheFile) {
    const std::string path = Write("real.ini", "[a]\nx = 1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string link = PathOf("link.ini");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    cJNIniFile ini(cJNString(link.c_str()));
    ASSERT_TRUE(ini.WriteEntry("a", "x", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(path), "[a]\nx = 2\n");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, RefusesTextsThatWouldChangeTheFilesStructure) {
    const std::string before = "[a]\nx = 1\n";
    const std::string path = Write("i.ini", before);
    cJNIniFile ini(cJNString(path.c_str()));
    struct Case {
        std::string section;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"a", "x", "1\n[evil]\ny = 2"}, // value that starts another section
        {"a", "x", "1\rz = 3"},         // carriage return is a line end too
        {"a", "x\ny", "1"},             // key spanning lines
        {"a\n", "x", "1"},              // section spanning lines
        {"a]x", "k", "1"},              // would read back as section "a"
        {"a", "k=v", "1"},              // would read back as key "k"
        {"a", "[b]", "1"},              // would be a header
        {"a", "  ;c", "1"},             // would be a comment
        {"a", ";c", "1"},
        {"a", " \t", "1"},              // would be an empty key
        {"a", " x", "2"},               // reads back as key "x", behind the line already there
        {"a", "x\t", "2"},
        {"", "k", "1"},
        {"a", "", "1"},
        {"a", "x", std::string("1\0b", 3)}, // a zero byte would cut the text
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ini.WriteEntry(cJNString(c.section), cJNString(c.key), cJNString(c.value)))
            << c.section << "/" << c.key << "/" << c.value;
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    // '[' and ']' inside a value cannot start a line and are kept (addresses like "http://[::1]/").
    ASSERT_TRUE(ini.WriteEntry("a", "url", "http://[::1]/"));
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry("a", "url", value));
    EXPECT_EQ(value.str(), "http://[::1]/");
}

// Names match whatever the case of their ASCII letters, the first and last of the alphabet too.
TEST_F(IniFileTest, SectionsAndKeysMatchInAnyLetterCase) {
    const std::string path = Write("z.ini", "[Zone]\nSizeZ = 3\n");
    cJNIniFile ini(cJNString(path.c_str()));
    for (const char* section : {"Zone", "ZONE", "zone"}) {
        for (const char* key : {"SizeZ", "SIZEZ", "sizez"}) {
            cJNString value;
            EXPECT_TRUE(ini.ReadEntry(section, key, value)) << section << "/" << key;
            EXPECT_EQ(value.str(), "3") << section << "/" << key;
        }
    }
    // A write under other letter cases replaces the entry it names.
    ASSERT_TRUE(ini.WriteEntry("zONE", "sIZEz", "4"));
    EXPECT_EQ(ReadWholeFile(path), "[Zone]\nsIZEz = 4\n");
}

TEST_F(IniFileTest, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
    const std::string before = "[a]\nx = 1\n[b]\ny = 2\n";
    const std::string path = Write("f.ini", before);
    cJNIniFile ini(cJNString(path.c_str()));
    {
        FileSizeLimit limit(before.size() + 4);
        EXPECT_FALSE(ini.WriteEntry("a", "x", std::string(200, 'v').c_str()));
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"f.ini"});
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry("a", "x", value));
    EXPECT_EQ(value.str(), "1");

    // A folder that does not exist, and a folder in the file's place.
    cJNIniFile nowhere(cJNString(PathOf("missing/x.ini").c_str()));
    EXPECT_FALSE(nowhere.WriteEntry("a", "b", "c"));
    folder.MakeFolder("dir.ini");
    cJNIniFile directory(cJNString(PathOf("dir.ini").c_str()));
    EXPECT_FALSE(directory.WriteEntry("a", "b", "c"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("dir.ini")));
}

// An edit killed before its rename leaves its new file beside the ini file; the next edit, or the
// write that makes the file, removes those untouched for an hour and keeps a recent one (another
// copy of the game may be editing now) and those of other files.
TEST_F(IniFileTest, AWriteRemovesTheOldLeftoversOfWritesCutShort) {
    const auto leftover = [&](const std::string& of, bool old) {
        cJNString made;
        EXPECT_TRUE(cJNFile::MakeReplacementFile(cJNString(of.c_str()), made));
        if (old)
            std::filesystem::last_write_time(made.str(), std::filesystem::last_write_time(made.str()) -
                                                             std::chrono::hours(2));
        return made.str();
    };
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        const std::string path = PathOf("Game.ini");
        const std::string aged = leftover(path, true);
        const std::string recent = leftover(path, false);
        const std::string another = leftover(PathOf("Other.ini"), true);
        cJNIniFile ini(cJNString(path.c_str()));
        ASSERT_TRUE(ini.WriteEntry("Paths", "Terrain", exists ? "/home/p" : "/tmp"));
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(aged));
        EXPECT_TRUE(std::filesystem::exists(recent));
        EXPECT_TRUE(std::filesystem::exists(another));
    }
}

TEST_F(IniFileTest, NumbersAndBinaryData) {
    const std::string path = PathOf("n.ini");
    cJNIniFile ini(cJNString(path.c_str()));
    ASSERT_TRUE(ini.WriteNumber("n", "neg", -42));
    const unsigned char bytes[] = {0x01, 0xAB};
    ASSERT_TRUE(ini.WriteBinaryEntry("n", "bin", bytes, 2));
    EXPECT_EQ(ReadWholeFile(path), "[n]\nneg = -42\nbin = 01AB\n");
    EXPECT_FALSE(ini.WriteNumber("", "k", 1));
    EXPECT_FALSE(ini.WriteBinaryEntry("n", "", bytes, 2));
    EXPECT_FALSE(ini.WriteBinaryEntry("n", "none", nullptr, 2));
    EXPECT_EQ(ReadWholeFile(path), "[n]\nneg = -42\nbin = 01AB\n");

    folder.WriteFile("r.ini", "[n]\nneg=-42\nmixed=12abc\nword=abc\nhuge=99999999999\n"
                              "max=2147483647\nmin=-2147483648\nover=2147483648\nunder=-2147483649\n"
                              "low=01ab\nodd=01a\nbad=0g\n");
    cJNIniFile reader(cJNString(PathOf("r.ini").c_str()));
    struct NumberCase {
        const char* key;
        bool found;
        int32 number;
    };
    for (const NumberCase& c :
         {NumberCase{"neg", true, -42}, NumberCase{"mixed", true, 12}, NumberCase{"word", false, 0},
          NumberCase{"huge", false, 0}, NumberCase{"missing", false, 0},
          // The 32-bit range, both ends in and one past each out.
          NumberCase{"max", true, INT32_MAX}, NumberCase{"min", true, INT32_MIN}, NumberCase{"over", false, 0},
          NumberCase{"under", false, 0}}) {
        int32 number = 0;
        EXPECT_EQ(reader.ReadNumber("n", c.key, number), c.found) << c.key;
        EXPECT_EQ(number, c.number) << c.key;
    }

    unsigned char* data = nullptr;
    ASSERT_EQ(reader.ReadBinaryEntry("n", "low", &data), 2u);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(data[0], 0x01);
    EXPECT_EQ(data[1], 0xAB);
    for (const char* key : {"odd", "bad"}) {
        unsigned char* none = reinterpret_cast<unsigned char*>(&owned);
        EXPECT_EQ(reader.ReadBinaryEntry("n", key, &none), 0u) << key;
        EXPECT_EQ(none, nullptr) << key;
    }
    unsigned char* untouched = owned.get();
    EXPECT_EQ(reader.ReadBinaryEntry("n", "missing", &untouched), 0u);
    EXPECT_EQ(untouched, owned.get());

    unsigned char buffer[4] = {};
    EXPECT_EQ(reader.ReadBinaryEntry("n", "low", buffer, 1), 1u); // at most 2 * size digits
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(reader.ReadBinaryEntry("n", "low", buffer, 4), 2u);
    EXPECT_EQ(reader.ReadBinaryEntry("n", "odd", buffer, 4), 0u);
    EXPECT_EQ(reader.ReadBinaryEntry("n", "odd", buffer, 1), 1u); // only "01" is decoded
    EXPECT_EQ(reader.ReadBinaryEntry("n", "bad", buffer, 4), 0u);
}

TEST_F(IniFileTest, LeaveOpenFalseClosesTheFileAfterEachOperation) {
    cJNIniFile ini(cJNString(Write("o.ini", kSample)));
    EXPECT_TRUE(ini.SectionExists(cJNString("audio")));
    EXPECT_TRUE(ini.GetFile()->IsOpen());
    ini.SetLeaveFileOpenBetweenOperations(false);
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    EXPECT_TRUE(ini.SectionExists(cJNString("AUDIO")));
    EXPECT_FALSE(ini.SectionExists(cJNString("nothing")));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry("video", "width", value));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    EXPECT_TRUE(ini.WriteEntry("video", "width", "800"));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    Pairs entries;
    EXPECT_TRUE(ini.EnumEntries("video", &Collect, &entries));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    EXPECT_TRUE(ini.EnumSections(&Collect, &entries));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
}

TEST_F(IniFileTest, SeesChangesMadeBehindItsBackAfterClose) {
    const std::string path = Write("c.ini", "[a]\nx = 1\n");
    cJNIniFile ini(cJNString(path.c_str()));
    cJNString value;
    ASSERT_TRUE(ini.ReadEntry("a", "x", value));
    // Another writer shortens the file: the stale section position is refused, not read past.
    folder.WriteFile("c.ini", "");
    EXPECT_FALSE(ini.ReadEntry("a", "x", value));
    folder.WriteFile("c.ini", "[b]\ny = 2\n");
    ini.Close();
    EXPECT_TRUE(ini.ReadEntry("b", "y", value));
    EXPECT_EQ(value.str(), "2");
    // SetFile and SetPath switch files.
    const std::string other = Write("d.ini", "[z]\nk = v\n");
    ini.SetPath(cJNString(other.c_str()));
    ini.SetFile(nullptr);
    EXPECT_TRUE(ini.SectionExists(cJNString("z")));
}

// A file that counts how often its length is asked for: each time is a call to the system.
class LengthCountingFile : public cJNFile {
public:
    using cJNFile::cJNFile;
    uint32 Length() override {
        ++lengthQueries;
        return cJNFile::Length();
    }
    uint32 lengthQueries = 0;
};

// A big section (a font style file of many thousand lines) is indexed and listed with reads of
// blocks of the file: several calls to the system for every line made a file of some hundred
// megabytes hold the start-up for tens of seconds.
TEST_F(IniFileTest, ABigSectionIsReadInBlocks) {
    constexpr uint32 kEntries = 20000;
    std::string content = "[Font Aliases]\r\narial = Helvetica\r\n\r\n[Font Styles]\r\n";
    for (uint32 i = 0; i < kEntries; ++i)
        content += "Style" + std::to_string(i) + " = Arial,12\r\n";
    content += "[Last]\nend = 1\n";
    const std::string path = Write("FontStyle.ini", content);
    auto* file = new LengthCountingFile(path.c_str());
    cJNIniFile ini(file);
    const auto before = SystemReadCalls();
    Pairs entries;
    ASSERT_TRUE(ini.EnumEntries(cJNString("Font Styles"), &Collect, &entries));
    const auto after = SystemReadCalls();
    ASSERT_EQ(entries.size(), kEntries);
    EXPECT_EQ(entries.back(), Pairs::value_type("Style19999", "Arial,12"));
    cJNString value;
    EXPECT_TRUE(ini.ReadEntry(cJNString("Last"), cJNString("end"), value));
    EXPECT_EQ(value.str(), "1");
    EXPECT_LT(file->lengthQueries, 10u);
    if (before && after)
        EXPECT_LT(*after - *before, 2 * content.size() / 16384 + 10) << "system reads for two passes over "
                                                                      << content.size() << " bytes";
}

// A line longer than the reader takes is passed over and the console names its file and its line,
// counted as an editor counts them (every blank line and each of CR, LF and CR LF ends one), once
// however often it is read past. Such a line is no entry, nor a section of its own; starting with
// '[' it still ends the section it is in; an edit of another entry keeps it byte for byte.
TEST_F(IniFileTest, ALineLongerThanTheReaderTakesIsNamedWithItsFileAndLine) {
    const std::string longValue(cJNIniFile::kMaxLineLength, 'x');
    const std::string longHeader = "[Long" + std::string(cJNIniFile::kMaxLineLength, 'y') + "]";
    const std::string content = "[First]\r\n"        // line 1
                                "before = 1\r\n\r\n" // line 2, blank line 3
                                "\r"                  // line 4, a lone carriage return
                                "long = " + longValue + "\n" // line 5
                                "after = 2\n"          // line 6
                                + longHeader + "\n"    // line 7
                                "hidden = 3\n"         // line 8
                                "[Second]\n"           // line 9
                                "last = 4\n";
    const std::string path = Write("long.ini", content);
    const std::string console = PathOf("console.txt");
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsole([] { platform::SetConsoleLogFile(""); });
    {
        cJNIniFile ini{cJNString(path)};
        cJNString value("untouched");
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(ini.ReadEntry(cJNString("First"), cJNString("before"), value));
            EXPECT_EQ(value.str(), "1");
            EXPECT_FALSE(ini.ReadEntry(cJNString("First"), cJNString("long"), value));
            EXPECT_TRUE(ini.ReadEntry(cJNString("First"), cJNString("after"), value));
            EXPECT_EQ(value.str(), "2");
            EXPECT_FALSE(ini.ReadEntry(cJNString("First"), cJNString("hidden"), value)) << "the long header ends First";
            EXPECT_TRUE(ini.ReadEntry(cJNString("Second"), cJNString("last"), value));
            EXPECT_EQ(value.str(), "4");
        }
        Pairs sections;
        ASSERT_TRUE(ini.EnumSections(&Collect, &sections));
        EXPECT_EQ(sections, (Pairs{{"First", ""}, {"Second", ""}}));
        ASSERT_TRUE(ini.WriteEntry(cJNString("First"), cJNString("after"), cJNString("5")));
    }
    platform::SetConsoleLogFile("");
    const std::string edited = ReadWholeFile(path);
    std::string expected = content;
    expected.replace(expected.find("after = 2"), 9, "after = 5");
    EXPECT_EQ(edited, expected);
    const std::string said = ReadWholeFile(console);
    for (const char* line : {":5: the line is longer than", ":7: the line is longer than"}) {
        const std::string named = path + line;
        const size_t first = said.find(named);
        EXPECT_NE(first, std::string::npos) << line << " in " << said.substr(0, 2000);
        EXPECT_EQ(said.find(named, first + 1), std::string::npos) << "named once: " << line;
    }
    EXPECT_NE(said.find(std::to_string(cJNIniFile::kMaxLineLength) + " bytes"), std::string::npos);
    EXPECT_LT(said.size(), 4000u) << "the line itself is not repeated";
}

// A device in the file's place that gives bytes without end and has no length (/dev/zero) reads
// as an empty file, as a file of length 0 does: read to its end it held the start-up for ever,
// gathering one line without end. The file object here stops it after a MiB, so that a reader that
// reads on cannot hang the test.
TEST_F(IniFileTest, ADeviceWithoutEndReadsAsEmpty) {
    class CappedFile : public cJNFile {
    public:
        using cJNFile::cJNFile;
        bool ReadWithCount(void* buffer, uint32& count) override {
            if (bytesRead >= (1u << 20)) {
                count = 0;
                return false;
            }
            const bool ok = cJNFile::ReadWithCount(buffer, count);
            bytesRead += count;
            return ok;
        }
        uint64_t bytesRead = 0;
    };
    auto* file = new CappedFile("/dev/zero");
    file->AddRef();
    {
        cJNIniFile ini(file);
        EXPECT_FALSE(ini.SectionExists(cJNString("Font Styles")));
        cJNString value;
        EXPECT_FALSE(ini.ReadEntry(cJNString("Font Styles"), cJNString("Style0"), value));
    }
    EXPECT_EQ(file->bytesRead, 0u);
    file->Release();
}

// Long runs of edits on one ini object, which keeps its section index between them, agree with a
// plain model of sections and entries, both through that object and through a fresh reader of the
// file. Sections and keys come in changing letter case, values hold '=' and ';' and inner blanks.
TEST_F(IniFileTest, EditSequencesAgreeWithAModel) {
    struct Section {
        std::string name; // letter case first written
        std::vector<std::pair<std::string, std::string>> entries;
    };
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const char* const sectionNames[] = {"One", "two", "Three", "x y"};
    const char* const keyNames[] = {"a", "Bee", "cc", "d1", "Eee"};
    const char* const starts[] = {"", "; only a comment\r\n", "[One]\r\na = 0\r\n\r\n[two]\rcc=1",
                                  "[x y]\n\n\n"};
    for (unsigned seed = 0; seed < 16; ++seed) {
        std::mt19937 engine(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(engine() % n); };
        auto mixCase = [&](std::string text) {
            for (char& c : text)
                if (pick(2))
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        };
        const std::string start = starts[seed % 4];
        const std::string path = Write("m.ini", start);
        std::map<std::string, Section> model;
        {
            cJNIniFile reader(cJNString(path.c_str()));
            for (const char* name : sectionNames) {
                if (reader.SectionExists(cJNString(name)))
                    model[lower(name)].name = name;
                for (const char* key : keyNames) {
                    cJNString value;
                    if (reader.ReadEntry(name, key, value)) {
                        Section& section = model[lower(name)];
                        if (section.name.empty())
                            section.name = name;
                        section.entries.emplace_back(key, value.str());
                    }
                }
            }
        }
        cJNIniFile ini(cJNString(path.c_str()));
        for (int step = 0; step < 60; ++step) {
            const std::string name = mixCase(sectionNames[pick(4)]);
            const std::string key = mixCase(keyNames[pick(5)]);
            std::string value;
            // Some values are long enough for lines to cross the reader's 40-byte pieces.
            for (size_t n = pick(4) == 0 ? pick(90) : pick(8); n > 0; --n)
                value.push_back("ab1=; x"[pick(7)]);
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            while (!value.empty() && value.front() == ' ')
                value.erase(value.begin());
            if (pick(10) == 0)
                ini.SetLeaveFileOpenBetweenOperations(pick(2) == 0);
            if (pick(10) == 0)
                ini.Close();
            ASSERT_TRUE(ini.WriteEntry(cJNString(name), cJNString(key), cJNString(value)))
                << "seed " << seed << " step " << step;
            Section& section = model[lower(name)];
            if (section.name.empty())
                section.name = name;
            auto found = std::find_if(section.entries.begin(), section.entries.end(),
                                      [&](const auto& entry) { return lower(entry.first) == lower(key); });
            if (found != section.entries.end())
                *found = {key, value};
            else
                section.entries.emplace_back(key, value);

            cJNIniFile fresh(cJNString(path.c_str()));
            for (cJNIniFile* reader : {&ini, &fresh}) {
                for (const auto& [lowerName, expected] : model) {
                    for (const auto& [expectedKey, expectedValue] : expected.entries) {
                        cJNString got;
                        ASSERT_TRUE(reader->ReadEntry(cJNString(mixCase(lowerName)), cJNString(expectedKey), got))
                            << "seed " << seed << " step " << step << " " << lowerName << "/" << expectedKey
                            << "\n" << ReadWholeFile(path);
                        EXPECT_EQ(got.str(), expectedValue) << lowerName << "/" << expectedKey;
                    }
                    Pairs entries, wanted;
                    for (const auto& entry : expected.entries)
                        if (!entry.second.empty())
                            wanted.push_back(entry);
                    ASSERT_TRUE(reader->EnumEntries(cJNString(lowerName), &Collect, &entries));
                    EXPECT_EQ(entries, wanted) << "seed " << seed << " step " << step << "\n" << ReadWholeFile(path);
                }
                Pairs sections, wantedSections;
                for (const auto& [lowerName, expected] : model)
                    wantedSections.emplace_back(expected.name, "");
                ASSERT_TRUE(reader->EnumSections(&Collect, &sections));
                EXPECT_EQ(sections, wantedSections) << "seed " << seed << " step " << step;
            }
            if (HasFailure())
                return;
        }
    }
}

std::vector<uint32> gSleeps;
rlimit gSavedFileLimit{};

void RecordSleepAndLiftLimit(uint32 milliseconds) {
    gSleeps.push_back(milliseconds);
    if (gSleeps.size() == 2)
        setrlimit(RLIMIT_NOFILE, &gSavedFileLimit);
}

TEST_F(IniFileTest, OpeningIsRetriedOnlyWhileTheFailureMayPass) {
    const std::string path = Write("r.ini", "[a]\nx = 1\n");
    gSleeps.clear();
    cJNIniFile::SetOpenRetrySleep(&RecordSleepAndLiftLimit);
    const AtScopeEnd undoOpenRetrySleep([] { cJNIniFile::SetOpenRetrySleep(nullptr); });

    // A missing file fails at once.
    cJNIniFile missing(cJNString(PathOf("missing.ini").c_str()));
    cJNString value;
    EXPECT_FALSE(missing.ReadEntry("a", "x", value));
    EXPECT_TRUE(gSleeps.empty());
    // So does a folder in the file's place.
    const std::string folderPath = PathOf("folder.ini");
    ASSERT_EQ(mkdir(folderPath.c_str(), 0755), 0);
    cJNIniFile notAFile(cJNString(folderPath.c_str()));
    EXPECT_FALSE(notAFile.ReadEntry("a", "x", value));
    EXPECT_TRUE(gSleeps.empty());

    // Out of file descriptors: waited out in 250 ms steps until descriptors are free again.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &gSavedFileLimit), 0);
    const int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit tight = gSavedFileLimit;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    cJNIniFile ini(cJNString(path.c_str()));
    const bool read = ini.ReadEntry("a", "x", value);
    setrlimit(RLIMIT_NOFILE, &gSavedFileLimit);
    cJNIniFile::SetOpenRetrySleep(nullptr);
    EXPECT_TRUE(read);
    EXPECT_EQ(value.str(), "1");
    EXPECT_EQ(gSleeps, (std::vector<uint32>{250, 250}));
}

void RecordSleep(uint32 milliseconds) {
    gSleeps.push_back(milliseconds);
}

// Descriptors that stay taken: twelve waits of 250 ms, then the read fails.
TEST_F(IniFileTest, OpeningGivesUpAfterThreeSecondsOfWaiting) {
    const std::string path = Write("t.ini", "[a]\nx = 1\n");
    gSleeps.clear();
    cJNIniFile::SetOpenRetrySleep(&RecordSleep);
    const AtScopeEnd undoOpenRetrySleep([] { cJNIniFile::SetOpenRetrySleep(nullptr); });
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &gSavedFileLimit), 0);
    const int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit tight = gSavedFileLimit;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    cJNIniFile ini(cJNString(path.c_str()));
    cJNString value;
    const bool read = ini.ReadEntry("a", "x", value);
    setrlimit(RLIMIT_NOFILE, &gSavedFileLimit);
    cJNIniFile::SetOpenRetrySleep(nullptr);
    EXPECT_FALSE(read);
    EXPECT_EQ(gSleeps, std::vector<uint32>(12, 250));
}

} // namespace
