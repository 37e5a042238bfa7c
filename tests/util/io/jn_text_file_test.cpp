#include "util/io/jn_text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/io/io_test_folder.h"
#include "util/io/system_reads.h"

namespace {

using Lines = std::vector<std::string>;

// Reads every line of the file; also checks that the end stays the end.
Lines ReadAll(cJNTextFile& file, size_t limit = 100000) {
    Lines lines;
    cJNString line("stale");
    while (lines.size() < limit && file.ReadLine(line))
        lines.emplace_back(line.Data(), line.Strlen());
    EXPECT_EQ(line.Strlen(), 0u) << "the line is emptied at the end";
    EXPECT_FALSE(file.ReadLine(line)) << "the end stays the end";
    return lines;
}

Lines ReadFileLines(const TestFolder& folder, const std::string& content, uint32 maxLine = 0) {
    folder.WriteFile("t.txt", content);
    cJNTextFile file((folder / "t.txt").c_str());
    if (maxLine)
        file.SetMaxLineLength(maxLine);
    return ReadAll(file);
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// UTF-16 text of the given units, with its mark, in either byte order.
std::string Utf16(const std::u16string& units, bool littleEndian) {
    std::string s = littleEndian ? Bytes({0xFF, 0xFE}) : Bytes({0xFE, 0xFF});
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        s += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
    }
    return s;
}

struct Case {
    const char* name;
    std::string content;
    Lines lines;
};

TEST(TextFile, ReadsLinesOfEveryKind) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"one byte, no mark possible", "z", {"z"}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"each line end", "a\r\nb\n\rc\r\rd\n\ne\rf\ng", {"a", "b", "c", "", "d", "", "e", "f", "g"}},
        {"blank first line and trailing end", "\nx\n", {"", "x"}},
        {"8-bit bytes come back unchanged", "caf\xC3\xA9\n\xE9t\xE9", {"caf\xC3\xA9", "\xE9t\xE9"}},
        {"UTF-8 mark is skipped", "\xEF\xBB\xBFh\xC3\xA9\r\nx", {"h\xC3\xA9", "x"}},
        {"bytes like a UTF-8 mark later", "a\n\xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}},
        {"UTF-16 big-endian",
         Utf16(u"a\r\n\u00E9t\u00E9\n\r\u4E2D", false),
         {"a", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD"}},
        {"UTF-16 little-endian",
         Utf16(u"a\r\n\u00E9t\u00E9\n\r\u4E2D", true),
         {"a", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD"}},
        {"UTF-16 CR CR and a blank line", Utf16(u"a\r\rb\n\n", true), {"a", "", "b", ""}},
        {"UTF-16 surrogate pair", Utf16(u"x\U0001F600y", false), {"x\xF0\x9F\x98\x80y"}},
        {"UTF-16 unpaired surrogates",
         Utf16(std::u16string{u'a', char16_t(0xD83D), u'b', char16_t(0xDE00)}, true),
         {"a" + replacement + "b" + replacement}},
        {"UTF-16 mark alone", Utf16(u"", false), {}},
        {"UTF-16 mark and a stray byte", Utf16(u"", true) + "A", {replacement}},
        {"UTF-16 odd last byte ends the line", Utf16(u"ab", false) + "\x01", {"ab" + replacement}},
        {"UTF-16 odd last byte after a line end", Utf16(u"ab\n", true) + "\x01", {"ab", replacement}},
        {"UTF-16 CR then a stray byte", Utf16(u"ab\r", false) + "\x01", {"ab", replacement}},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFileLines(folder, c.content), c.lines);
    }
}

TEST(TextFile, ReportsTheMarkAndNeverReturnsIt) {
    TestFolder folder;
    struct Expect {
        std::string content;
        uint32 width;
        bool mark;
        bool little;
    };
    const std::vector<Expect> cases = {
        {"ab\n", 1, false, false},
        {"\xEF\xBB\xBF"
         "ab",
         1, true, false},
        {Utf16(u"ab", false), 2, true, false},
        {Utf16(u"ab", true), 2, true, true},
    };
    for (const Expect& e : cases) {
        folder.WriteFile("m.txt", e.content);
        cJNTextFile file((folder / "m.txt").c_str());
        EXPECT_EQ(file.CharacterWidth(), 0u);
        cJNString line;
        ASSERT_TRUE(file.ReadLine(line)) << "the reader opens the file itself";
        EXPECT_STREQ(line.ToChar(), "ab");
        EXPECT_STREQ(file.LastLine().ToChar(), "ab");
        EXPECT_EQ(file.CharacterWidth(), e.width);
        EXPECT_EQ(file.HasByteOrderMark(), e.mark);
        EXPECT_EQ(file.IsLittleEndian(), e.little);
    }
}

TEST(TextFile, MissingFileGivesFalseAndAnEmptyLine) {
    TestFolder folder;
    cJNTextFile file((folder / "none.txt").c_str());
    cJNString line("old");
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_EQ(line.Strlen(), 0u);
    EXPECT_FALSE(file.IsOpen());
}

TEST(TextFile, OpeningAgainKeepsThePlace) {
    TestFolder folder;
    folder.WriteFile("t.txt", Utf16(u"one\ntwo", true));
    cJNTextFile file((folder / "t.txt").c_str());
    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    cJNString line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_STREQ(line.ToChar(), "one");
    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_STREQ(line.ToChar(), "two");
}

TEST(TextFile, LongLinesAreGatheredOverManyReads) {
    TestFolder folder;
    std::string longLine;
    for (int i = 0; i < 1000; ++i)
        longLine.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(ReadFileLines(folder, longLine + "\r\nend"), (Lines{longLine, "end"}));

    std::u16string wide;
    std::string wideUtf8;
    for (int i = 0; i < 300; ++i) {
        wide += u"\u00E9";
        wideUtf8 += "\xC3\xA9";
    }
    EXPECT_EQ(ReadFileLines(folder, Utf16(wide + u"\n", true)), (Lines{wideUtf8}));
}

TEST(TextFile, LinesBeyondTheLimitComeInPieces) {
    TestFolder folder;
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    EXPECT_EQ(ReadFileLines(folder, forty + "\nx", 16),
              (Lines{forty.substr(0, 16), forty.substr(16, 16), forty.substr(32), "x"}));
    // A line that fills the limit exactly is one line, with no empty piece after it.
    EXPECT_EQ(ReadFileLines(folder, forty.substr(0, 16) + "\r\nx", 16), (Lines{forty.substr(0, 16), "x"}));
    // A surrogate pair at the cut goes whole into the next piece.
    EXPECT_EQ(ReadFileLines(folder, Utf16(u"abcdefg\U0001F600hi", false), 16),
              (Lines{"abcdefg", "\xF0\x9F\x98\x80hi"}));
    // So does a UTF-8 sequence; bytes that are no UTF-8 are cut where they stand.
    EXPECT_EQ(ReadFileLines(folder, forty.substr(0, 14) + "\xE2\x82\xAC" + "xy\n", 16),
              (Lines{forty.substr(0, 14), "\xE2\x82\xACxy"}));
    EXPECT_EQ(ReadFileLines(folder, forty.substr(0, 15) + "\x80\x80" + "xy\n", 16),
              (Lines{forty.substr(0, 15) + "\x80", "\x80xy"}));

    // Each piece but a line's last says that the line goes on.
    folder.WriteFile("t.txt", forty + "\n" + forty.substr(0, 16) + "\nx");
    cJNTextFile pieces((folder / "t.txt").c_str());
    pieces.SetMaxLineLength(16);
    std::vector<bool> cut;
    for (cJNString line; pieces.ReadLine(line);)
        cut.push_back(pieces.LastLineWasCut());
    EXPECT_EQ(cut, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_FALSE(pieces.LastLineWasCut()) << "the end of the file is no piece";

    cJNTextFile file;
    file.SetMaxLineLength(3);
    EXPECT_EQ(file.MaxLineLength(), cJNTextFile::kMinMaxLineLength);
    file.SetMaxLineLength(101);
    EXPECT_EQ(file.MaxLineLength(), 100u);
}

TEST(TextFile, BinaryDataEndsWithoutLoopingOrLosingBytes) {
    TestFolder folder;
    std::mt19937 engine(7);
    for (const bool asUtf16 : {false, true}) {
        std::string data = asUtf16 ? Utf16(u"", true) : std::string();
        for (int i = 0; i < 20001; ++i)
            data.push_back(static_cast<char>(engine() & 0xFF));
        folder.WriteFile("bin", data);
        cJNTextFile file((folder / "bin").c_str());
        file.SetMaxLineLength(64);
        cJNString line;
        size_t calls = 0;
        while (file.ReadLine(line)) {
            ASSERT_LT(++calls, data.size()) << "each line takes at least one byte";
            if (!asUtf16) {
                EXPECT_LE(line.Strlen(), 64u);
            }
        }
        EXPECT_GT(calls, 20001u / 64) << "long stretches came in pieces";
        EXPECT_EQ(file.Position(), data.size()) << "the whole file was read";
    }
}

TEST(TextFile, EightBitPiecesPutBackTogetherAreTheFile) {
    TestFolder folder;
    std::string data;
    std::mt19937 engine(11);
    for (int i = 0; i < 5000; ++i) {
        const char c = static_cast<char>(engine() & 0xFF);
        data.push_back(c == '\r' || c == '\n' ? 'x' : c);
    }
    std::string joined;
    for (const std::string& piece : ReadFileLines(folder, data, 100))
        joined += piece;
    EXPECT_EQ(joined, data);
}

// Lines as the reader must give them: a line end is CR, LF, CR LF or LF CR; text after the last
// line end is one more line; 16-bit text goes to UTF-8 with pairs joined and lone surrogates (and a
// stray last byte) as U+FFFD.
Lines LinesByTheRules(const std::u16string& units, bool wide, bool strayByte) {
    Lines lines;
    std::string line;
    bool open = false;
    auto put = [&line](uint32 c) {
        if (c < 0x80) {
            line += char(c);
        } else if (c < 0x800) {
            line += char(0xC0 | c >> 6);
            line += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            line += char(0xE0 | c >> 12);
            line += char(0x80 | ((c >> 6) & 0x3F));
            line += char(0x80 | (c & 0x3F));
        } else {
            line += char(0xF0 | c >> 18);
            line += char(0x80 | ((c >> 12) & 0x3F));
            line += char(0x80 | ((c >> 6) & 0x3F));
            line += char(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32 u = units[i];
        if (u == '\r' || u == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (i + 1 < units.size() && units[i + 1] == (u == '\r' ? u'\n' : u'\r'))
                ++i;
            continue;
        }
        open = true;
        if (!wide)
            line += char(u);
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                 units[i + 1] <= 0xDFFF)
            put(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        else
            put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    if (strayByte) {
        put(0xFFFD);
        open = true;
    }
    if (open)
        lines.push_back(line);
    return lines;
}

TEST(TextFile, RandomTextsReadAsTheRulesSayWhereverTheReadsAndPiecesEnd) {
    // Line ends, pairs and lone surrogates at random places, so that they fall on the edges of
    // the reader's own reads and of the pieces of a long line.
    TestFolder folder;
    std::mt19937 engine(3);
    const char16_t widePool[] = {'a', 'b', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDBFF, 0xDC00, '\r', '\n', 0, 0xFFFE};
    const char narrowPool[] = {'a', 'b', '\r', '\n', '\0', char(0xE9), char(0xFF)};
    for (int round = 0; round < 2000; ++round) {
        const bool wide = round % 2 != 0, littleEndian = round % 4 == 1;
        const bool stray = wide && engine() % 4 == 0;
        std::u16string units(engine() % 400, u'\0');
        std::string content;
        if (wide) {
            for (char16_t& u : units)
                u = widePool[engine() % std::size(widePool)];
            content = Utf16(units, littleEndian) + (stray ? "Q" : "");
        } else {
            for (char16_t& u : units)
                u = uint8(narrowPool[engine() % std::size(narrowPool)]);
            for (char16_t u : units)
                content += char(u);
        }
        const Lines want = LinesByTheRules(units, wide, stray);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(ReadFileLines(folder, content), want);

        // In pieces: the same text, and no line end made or lost where a piece ends.
        const uint32 piece = 16 + 2 * (engine() % 40);
        std::string joined, wantJoined;
        size_t empty = 0, wantEmpty = 0;
        for (const std::string& s : ReadFileLines(folder, content, piece)) {
            joined += s;
            empty += s.empty();
        }
        for (const std::string& s : want) {
            wantJoined += s;
            wantEmpty += s.empty();
        }
        EXPECT_EQ(joined, wantJoined) << "pieces of " << piece;
        EXPECT_EQ(empty, wantEmpty) << "pieces of " << piece;
    }
}

// A text file that counts how often its length is asked for: each time is a call to the system.
class LengthCountingTextFile : public cJNTextFile {
public:
    using cJNTextFile::cJNTextFile;
    uint32 Length() override {
        ++lengthQueries;
        return cJNTextFile::Length();
    }
    uint32 lengthQueries = 0;
};

// A settings file of many short lines reads at the speed of the disk: the reader asks the system for
// blocks of the file, not for each line (several calls a line made a file of some hundred
// megabytes take tens of seconds), in 8-bit and in 16-bit text alike.
TEST(TextFile, ManyShortLinesAreReadInBlocks) {
    TestFolder folder;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16-bit" : "8-bit");
        constexpr uint32 kLines = 20000;
        std::u16string units;
        for (uint32 i = 0; i < kLines; ++i)
            for (const char c : "Style" + std::to_string(i) + " = 12,bold\r\n")
                units.push_back(char16_t(c));
        std::string content;
        if (wide)
            content = Utf16(units, true);
        else
            content.assign(units.begin(), units.end());
        folder.WriteFile("many.txt", content);
        LengthCountingTextFile file((folder / "many.txt").c_str());
        const auto before = SystemReadCalls();
        const Lines lines = ReadAll(file);
        const auto after = SystemReadCalls();
        ASSERT_EQ(lines.size(), kLines);
        EXPECT_EQ(lines[kLines - 1], "Style19999 = 12,bold");
        EXPECT_LT(file.lengthQueries, 10u);
        if (before && after)
            EXPECT_LT(*after - *before, content.size() / 16384 + 10) << "system reads for " << content.size() << " bytes";
    }
}

// Lines added behind the reader's back after it reached the end of the file are read: it asks
// for the length again where the length it knew runs out.
TEST(TextFile, ReadsLinesAddedAfterItReachedTheEnd) {
    TestFolder folder;
    const std::string path = folder / "t.txt";
    folder.WriteFile("t.txt", "one\ntwo");
    cJNTextFile file(path.c_str());
    cJNString line;
    ASSERT_TRUE(file.ReadLine(line));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line.str(), "two");
    EXPECT_FALSE(file.ReadLine(line));
    cJNFile other(path.c_str());
    ASSERT_TRUE(other.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    other.SeekToEnd();
    ASSERT_TRUE(other.Write("\nthree\nfour", 11));
    ASSERT_TRUE(other.Close());
    const Lines rest = ReadAll(file);
    EXPECT_EQ(rest, (Lines{"", "three", "four"})) << "the line end after two starts an empty line";
}

// A line end that stood last when the reader last asked the length, and whose partner came after,
// is still one line end: "b\r" then "\n" added gives the line "b", not "b" and an empty line.
TEST(TextFile, ALineEndPairCompletedAfterTheLengthWasAskedIsOneLineEnd) {
    TestFolder folder;
    const std::string path = folder / "t.txt";
    folder.WriteFile("t.txt", "a\nb\r");
    cJNTextFile file(path.c_str());
    cJNString line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line.str(), "a");
    cJNFile other(path.c_str());
    ASSERT_TRUE(other.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    other.SeekToEnd();
    ASSERT_TRUE(other.Write("\nc", 2));
    ASSERT_TRUE(other.Close());
    EXPECT_EQ(ReadAll(file), (Lines{"b", "c"}));
}

TEST(TextFile, WriteLineEndsLinesInTheFilesOwnForm) {
    TestFolder folder;
    const std::string path = folder / "w.txt";
    {
        cJNTextFile file(path.c_str());
        ASSERT_TRUE(file.Open(cJNFile::kAccessWrite, cJNFile::kCreateAlways, cJNFile::kShareRead));
        EXPECT_TRUE(file.WriteLine("ab", 2));
        EXPECT_TRUE(file.WriteLine(nullptr, 0));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadWholeFile(path), "ab\n\n");

    for (const bool little : {false, true}) {
        folder.WriteFile("u.txt", Utf16(u"a\n", little));
        cJNTextFile file((folder / "u.txt").c_str());
        ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenExisting, cJNFile::kShareRead));
        ASSERT_EQ(file.SeekToEnd(), 6u);
        const std::string b = little ? Bytes({'b', 0}) : Bytes({0, 'b'});
        EXPECT_TRUE(file.WriteLine(b.data(), 2));
        ASSERT_EQ(file.SeekToPosition(2), 2u);
        EXPECT_EQ(ReadAll(file), (Lines{"a", "b"}));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadWholeFile(folder / "u.txt"), Utf16(u"a\nb\n", little));
    }

    cJNTextFile closed((folder / "c.txt").c_str());
    EXPECT_FALSE(closed.WriteLine("x", 1)) << "not open";
    cJNTextFile readOnly(path.c_str());
    ASSERT_TRUE(readOnly.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_FALSE(readOnly.WriteLine("x", 1));
}

} // namespace
