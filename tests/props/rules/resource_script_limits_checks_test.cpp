// Resource scripts a plug-in may ship, built to make the parser's work grow without end: files
// that include each other many times over, lines that copy a huge value again and again, and
// namespaces opened thousands deep. Each ends in a clear error instead of running on.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "props/rules/command_parser.h"
#include "props/rules/file_parser.h"
#include "props/rules/rules_test_support.h"

using namespace nVXRes;
using rulestest::ScratchFolder;

namespace {

// Each of a, b and c includes the next file 200 times over: 8,000,000 files in all.
void WriteIncludeFan(const ScratchFolder& folder) {
    const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    for (int i = 0; i < 3; ++i) {
        std::string text;
        for (int k = 0; k < 200; ++k)
            text += std::string("include ") + names[i + 1] + "\n";
        folder.Write(names[i], text);
    }
    folder.Write("d.txt", "set x 1\n");
}

TEST(ResourceScriptLimits, FilesIncludedManyTimesOverEndTheRun) {
    ScratchFolder folder;
    WriteIncludeFan(folder);
    for (bool skipBrokenLines : {false, true}) {
        cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
        cJNAutoRefCount<cFileParser> files(new cFileParser);
        files->SetParser(parser);
        int lineErrors = 0;
        if (skipBrokenLines)
            files->SetLineErrorHandler([&](const char*, const char*) { ++lineErrors; });
        files->AddInputFilePath((folder / "a.txt").c_str(), kInputFileRequired);
        bool ok = files->ParseFiles();
        if (!skipBrokenLines) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string(files->ErrorString()).find("More than 4096 files included in one run"),
                      std::string::npos)
                << files->ErrorString();
        } else {
            // The skipped lines are the include lines still left in the three files open, each
            // refused at once.
            EXPECT_GT(lineErrors, 0);
            EXPECT_LE(lineErrors, 200 * 3);
        }
        EXPECT_EQ(rulestest::Var(*parser, "x"), "1") << "the includes before the limit were parsed";
    }
    // A long file included over and over meets the budget of lines instead.
    folder.Write("long.txt", std::string(300000, '\n'));
    folder.Write("repeat.txt", "include long.txt\ninclude long.txt\ninclude long.txt\ninclude long.txt\n");
    {
        cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
        cJNAutoRefCount<cFileParser> files(new cFileParser);
        files->SetParser(parser);
        files->AddInputFilePath((folder / "repeat.txt").c_str(), kInputFileRequired);
        EXPECT_FALSE(files->ParseFiles());
        EXPECT_NE(std::string(files->ErrorString()).find("lines read from included files in one run at long.txt"),
                  std::string::npos)
            << files->ErrorString();
    }
    // The budgets belong to the run: a second run of a small include works again.
    folder.Write("small.txt", "include d.txt\ninclude d.txt\n");
    cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
    cJNAutoRefCount<cFileParser> files(new cFileParser);
    files->SetParser(parser);
    files->AddInputFilePath((folder / "a.txt").c_str(), kInputFileRequired);
    files->AddInputFilePath((folder / "small.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(files->ParseFiles(0, 1));
    EXPECT_TRUE(files->ParseFiles(1, 1)) << files->ErrorString();
}

TEST(ResourceScriptLimits, LinesThatCopyAHugeValueEndTheParse) {
    cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
    parser->Init();
    parser->ParseBegin();
    std::vector<std::string> doubling{"set x ab"};
    for (int i = 0; i < 19; ++i) // x is 1 MB
        doubling.push_back("set x $x$x");
    ASSERT_EQ(rulestest::Run(*parser, doubling), "");
    // Through a macro run 60,000 times, and through plain lines.
    EXPECT_NE(rulestest::Run(*parser, {"define m (i n)", "set y $x", "enddef", "arrayCreate m 60000"})
                  .find("bytes substituted in one parse in definition m:1"),
              std::string::npos);
    std::vector<std::string> copies(1000, "set y $x");
    EXPECT_NE(rulestest::Run(*parser, copies).find("bytes substituted in one parse"), std::string::npos);
    // A new parse starts a new budget; x is still there.
    parser->ParseBegin();
    EXPECT_EQ(rulestest::Run(*parser, {"set y $x"}), "");
    EXPECT_EQ(rulestest::Var(*parser, "y").size(), size_t{1} << 20);
}

TEST(ResourceScriptLimits, AMacroThatStoresALargeLiteralUnderManyNamesEndsTheParse) {
    // No "$" anywhere: the 4 KB value is written out in the definition and each of its 50,000
    // runs stores it under a new name, 200 MB kept from a script of a few kilobytes (a 1 MB
    // value would keep 50 GB).
    cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
    parser->Init();
    parser->ParseBegin();
    const std::string literal(4096, 'q');
    const std::string error =
        rulestest::Run(*parser, {"define m (i n)", "set v%i " + literal, "enddef", "arrayCreate m 60000"});
    EXPECT_NE(error.find("bytes substituted in one parse in definition m:1"), std::string::npos) << error;
    // What ran before the budget ran out stays: 64 MB at most.
    EXPECT_EQ(rulestest::Var(*parser, "v0"), literal);
    EXPECT_EQ(rulestest::Var(*parser, "v16384"), "<none>");
    // A definition of ordinary size runs as many times as the array asks.
    parser->ParseBegin();
    const std::vector<std::string> ordinary{"define s (i n)", "set w%i 0.5 0.5 0.5", "enddef",
                                            "arrayCreate s 40000"};
    EXPECT_EQ(rulestest::Run(*parser, ordinary), "");
    EXPECT_EQ(rulestest::Var(*parser, "w39999"), "0.5");
}

TEST(ResourceScriptLimits, NamespacesAreBoundedInDepthAndLength) {
    cJNAutoRefCount<cCommandParser> parser(new cCommandParser);
    parser->Init();
    parser->ParseBegin();
    std::vector<std::string> lines{"set x 1"};
    for (uint32 i = 0; i < kMaxNamespaceDepth; ++i)
        lines.push_back("namespace n");
    lines.push_back("set y $x");
    EXPECT_EQ(rulestest::Run(*parser, lines), "");
    std::string deep;
    for (uint32 i = 0; i < kMaxNamespaceDepth; ++i)
        deep += "n:";
    EXPECT_EQ(rulestest::Var(*parser, (deep.substr(2) + "y").c_str()), "1") << "lookups still reach the top";
    EXPECT_EQ(rulestest::Run(*parser, {"namespace n"}), "Namespaces nested deeper than 64 levels");
    parser->ParseBegin();
    EXPECT_EQ(rulestest::Run(*parser, {"namespace " + std::string(kMaxNamespacePrefixLength, 'a')}),
              "Namespace names longer than 4096 bytes in all");
    EXPECT_EQ(rulestest::Run(*parser, {"namespace " + std::string(kMaxNamespacePrefixLength - 1, 'a'),
                                       "set z 2", "end"}),
              "");
}

} // namespace
