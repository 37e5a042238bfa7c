// Files a player may leave broken in the user data folder: UTF-16 cut short or with a lone
// surrogate, bytes that are not UTF-8, a folder named as an include. Each reads to a clear end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "props/rules/command_parser.h"
#include "props/rules/file_parser.h"
#include "props/rules/rules_test_support.h"
#include "util/io/jn_text_file.h"

using namespace nVXRes;
using rulestest::ScratchFolder;

namespace {

std::string Utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

TEST(FileParserChecks, BrokenTextEndsInAResultNotAFault) {
    ScratchFolder folder;
    const std::string be = std::string("\xFE\xFF\0s\0e\0t\0 \0d\0 \0"
                                       "1\0\n",
                                       18);
    const struct {
        const char* name;
        std::string text;
        bool ok;
        const char* variable; // set by the file, or null
        std::string value;
    } cases[] = {
        {"bom-only.txt", "\xFF\xFE", true, nullptr, ""},
        // The stray last byte is a line of its own, which is no command.
        {"odd.txt", Utf16("set a 1\n") + "s", false, "a", "1"},
        {"lone-high.txt", Utf16("set b ") + std::string("\x00\xD8", 2) + Utf16("\n").substr(2), true, nullptr,
         ""},
        {"lone-low.txt", Utf16("set c 1 ") + std::string("\x00\xDC", 2), true, "c", "1"},
        {"big-endian.txt", be, true, "d", "1"},
        {"not-utf8.txt", "set e \xC3\x41\xFF\xFE\n", true, "e", "\xC3\x41\xFF\xFE"},
        {"nul.txt", std::string("set f 1\0 junk\n", 14), true, "f", "1"},
        {"bad-command.txt", "\xFF\xFF\xFF\n", false, nullptr, ""},
    };
    for (const auto& c : cases) {
        folder.Write(c.name, c.text);
        cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
        cJNAutoRefCount<cFileParser> files(new cFileParser);
        files->SetParser(parser);
        files->AddInputFilePath((folder / c.name).c_str(), kInputFileRequired);
        EXPECT_EQ(files->ParseFiles(), c.ok) << c.name << ": " << files->ErrorString();
        if (!c.ok)
            EXPECT_NE(std::string(files->ErrorString()).find(std::string(" at ") + c.name), std::string::npos)
                << c.name << ": " << files->ErrorString();
        if (c.variable)
            EXPECT_EQ(rulestest::Var(*parser, c.variable), c.value) << c.name;
    }
}

TEST(FileParserChecks, AFolderNamedAsAFileIsAnOpenFailure) {
    ScratchFolder folder;
    folder.Write("sub/x.txt", "set x 1\n");
    folder.Write("a.txt", "sinclude sub\nset after 1\ninclude sub\n");
    cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
    cJNAutoRefCount<cFileParser> files(new cFileParser);
    files->SetParser(parser);
    files->AddIncludeRoot(folder.Path().c_str());
    files->AddInputFilePath((folder / "a.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(files->ParseFiles());
    EXPECT_EQ(rulestest::Var(*parser, "after"), "1") << "the silent include was skipped";
    EXPECT_NE(std::string(files->ErrorString()).find("at a.txt:3"), std::string::npos)
        << files->ErrorString();
}

TEST(FileParserChecks, ALineLongerThanTheReaderTakesIsAnErrorNotSeveralLines) {
    // The text reader hands such a line out in pieces. Run as lines of their own, the first piece
    // stored a value cut short and the second ran as a command of its own, counted as line 2.
    ScratchFolder folder;
    const uint32 piece = cJNTextFile::kDefaultMaxLineLength;
    const std::string head = "set a ";
    folder.Write("long.txt", head + std::string(piece - head.size(), 'z') + "set b 2\nset c 3\nbad\n");
    for (const bool goOn : {false, true}) {
        cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
        cJNAutoRefCount<cFileParser> files(new cFileParser);
        files->SetParser(parser);
        std::vector<std::string> messages;
        if (goOn)
            files->SetLineErrorHandler([&messages](const char* message, const char*) { messages.emplace_back(message); });
        files->AddInputFilePath((folder / "long.txt").c_str(), kInputFileRequired);
        const bool ok = files->ParseFiles();
        EXPECT_EQ(parser->Variable("a"), nullptr) << "a value cut short was stored";
        EXPECT_EQ(rulestest::Var(*parser, "b"), "<none>") << "the end of the long line ran as a command";
        if (goOn) {
            EXPECT_TRUE(ok) << files->ErrorString();
            EXPECT_EQ(rulestest::Var(*parser, "c"), "3");
            const std::vector<std::string> expected{"Line longer than 4194304 bytes at long.txt:1",
                                                    "Unknown command 'bad' at long.txt:3"};
            EXPECT_EQ(messages, expected);
            EXPECT_STREQ(files->ErrorString(), "Successfully parsed 3 lines");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(files->ErrorString(), "Line longer than 4194304 bytes at long.txt:1");
        }
    }
}

} // namespace
