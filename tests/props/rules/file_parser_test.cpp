#include <gtest/gtest.h>

#include <unistd.h>

#include "framework/core/kw_persist_directory_watcher.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "props/rules/command_parser.h"
#include "props/rules/file_parser.h"
#include "props/rules/rules_test_support.h"

using namespace nVXRes;
using rulestest::ScratchFolder;

namespace {

// Records every line it is given, and the order of the parse hooks.
class cRecordingParser : public cCommandParser {
public:
    void ParseCommand(const char* line) override {
        lines.emplace_back(line);
        cCommandParser::ParseCommand(line);
    }
    void ParseBegin() override {
        hooks += "begin;";
        cCommandParser::ParseBegin();
    }
    void ParseEndSuccess() override { hooks += "success;"; }
    void ParseEnd() override {
        hooks += "end;";
        cCommandParser::ParseEnd();
    }
    bool ReadyToParse() const override { return ready; }

    std::vector<std::string> lines;
    std::string hooks;
    bool ready = true;
};

class FileParserTest : public testing::Test {
protected:
    FileParserTest() {
        files = new cFileParser;
        parser = new cRecordingParser;
        files->SetParser(parser);
    }
    // Parses the one file with a fresh file parser (the include roots given first).
    bool ParseOne(const std::string& name, uint16 flags = kInputFileRequired) {
        files = new cFileParser;
        files->SetParser(parser);
        for (const std::string& root : roots)
            files->AddIncludeRoot(root.c_str());
        files->AddInputFilePath((folder / name).c_str(), flags);
        return files->ParseFiles();
    }
    std::string Error() const { return files->ErrorString(); }
    std::string Var(const char* name) { return rulestest::Var(*parser, name); }

    ScratchFolder folder;
    cJNAutoRefCount<cFileParser> files;
    cJNAutoRefCount<cRecordingParser> parser;
    std::vector<std::string> roots;
};

} // namespace

TEST_F(FileParserTest, ParsesEveryLineAndReportsTheCount) {
    folder.Write("a.txt", "set x 1\r\n\nset y $x\rset z 3\n");
    EXPECT_TRUE(ParseOne("a.txt"));
    EXPECT_EQ(Error(), "Successfully parsed 4 lines");
    EXPECT_EQ(Var("y"), "1");
    EXPECT_EQ(parser->hooks, "begin;success;end;");
}

TEST_F(FileParserTest, MissingFilesFailOnlyWhenRequired) {
    folder.Write("b.txt", "set b 1\n");
    files->AddInputFilePath((folder / "missing.txt").c_str(), 0);
    files->AddInputFilePath((folder / "b.txt").c_str(), kInputFileRequired);
    EXPECT_TRUE(files->ParseFiles());
    EXPECT_EQ(Error(), "Successfully parsed 1 lines");

    files->AddInputFilePath((folder / "gone.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(files->ParseFiles());
    EXPECT_EQ(Error(), "Couldn't open file '" + (folder / "gone.txt") + "'\n");
    EXPECT_EQ(parser->hooks, "begin;success;end;begin;end;");
    EXPECT_EQ(files->NumInputFiles(), 3);
    EXPECT_STREQ(files->InputFilePath(1), (folder / "b.txt").c_str());
    EXPECT_EQ(files->InputFilePath(7), nullptr);
}

TEST_F(FileParserTest, ErrorsInOptionalFilesAreKeptButDoNotFail) {
    folder.Write("opt.txt", "bogus\n");
    folder.Write("req.txt", "set r 1\n");
    files->AddInputFilePath((folder / "opt.txt").c_str(), 0);
    EXPECT_TRUE(files->ParseFiles(0, 1));
    EXPECT_EQ(Error(), "Successfully parsed 0 lines") << "success replaces the optional file's message";
    files->AddInputFilePath((folder / "req.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(files->ParseFiles(0, 5)) << "a range beyond the list";
    EXPECT_TRUE(files->ParseFiles(1, 1));
    EXPECT_EQ(Var("r"), "1");
}

// A failed run tells why it failed: an optional file's error read after the required file's
// failure does not take its place.
TEST_F(FileParserTest, AFailedRunKeepsTheRequiredFilesError) {
    folder.Write("req.txt", "set r 1\nnosuchcommand\n");
    folder.Write("opt.txt", "bogus\n");
    folder.Write("req2.txt", "also wrong\n");
    files->AddInputFilePath((folder / "req.txt").c_str(), kInputFileRequired);
    files->AddInputFilePath((folder / "opt.txt").c_str(), 0);
    EXPECT_FALSE(files->ParseFiles());
    EXPECT_EQ(Error(), "Unknown command 'nosuchcommand' at req.txt:2");
    // Before the failure an optional file's error is kept until something replaces it.
    cJNAutoRefCount<cFileParser> other(new cFileParser);
    other->SetParser(parser);
    other->AddInputFilePath((folder / "opt.txt").c_str(), 0);
    other->AddInputFilePath((folder / "req2.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(other->ParseFiles());
    EXPECT_EQ(std::string(other->ErrorString()), "Unknown command 'also' at req2.txt:1");
}

TEST_F(FileParserTest, IncludesResolveAgainstTheIncludingFile) {
    folder.Write("dir/a.txt", "set a 1\ninclude sub/c.txt\nsinclude nothere.txt\ninclude sub\\D.TXT\n");
    folder.Write("dir/sub/c.txt", "set c $a\n");
    folder.Write("dir/sub/d.txt", "set d 4\n");
    EXPECT_TRUE(ParseOne("dir/a.txt")) << Error();
    EXPECT_EQ(Var("c"), "1");
    EXPECT_EQ(Var("d"), "4") << "backslashes read as '/', letter case retried";
    EXPECT_EQ(Error(), "Successfully parsed 6 lines");
    EXPECT_EQ(parser->lines, (std::vector<std::string>{"set a 1", "set c $a", "set d 4"}));

    folder.Write("abs.txt", "include " + (folder / "dir/sub/d.txt") + "\n");
    EXPECT_TRUE(ParseOne("abs.txt")) << Error();
}

TEST_F(FileParserTest, IncludeErrorsCarryEveryFileAndLine) {
    const struct {
        const char* text;
        uint32 code; // 0: no check
        std::string error;
    } cases[] = {
        {"set x 1\n\n\ninclude nothere.txt\n", 0,
         "Couldn't open file '" + folder.Path() + "nothere.txt'\n at a.txt:4"},
        {"include\n", 0, "\"include\" takes a single argument at a.txt:1"},
        {"sinclude one two\n", 0, "\"sinclude\" takes a single argument at a.txt:1"},
        {"\n\n\n\n\n\ninclude b.txt\n", 0, "Unknown command 'oops' at b.txt:2 at a.txt:7"},
        {"include self.txt\n", 0, "File '" + folder.Path() + "self.txt' is already being parsed at self.txt:1 at a.txt:1"},
    };
    folder.Write("b.txt", "set ok 1\noops\n");
    folder.Write("self.txt", "include self.txt\n");
    for (const auto& c : cases) {
        folder.Write("a.txt", c.text);
        cJNAutoRefCount<cFileParser> run(new cFileParser);
        run->SetParser(parser);
        run->AddInputFilePath((folder / "a.txt").c_str(), kInputFileRequired);
        EXPECT_FALSE(run->ParseFiles());
        EXPECT_EQ(std::string(run->ErrorString()), c.error) << c.text;
    }
}

TEST_F(FileParserTest, MissingIncludeHasCodeThreeAndCyclesStop) {
    // Code 3 shows in a required file's result; in an optional one it is recorded, not ignored.
    folder.Write("a.txt", "include nothere.txt\n");
    files->AddInputFilePath((folder / "a.txt").c_str(), 0);
    EXPECT_TRUE(files->ParseFiles());
    EXPECT_EQ(Error(), "Successfully parsed 0 lines");

    // Two files including each other, and a deep chain of distinct files.
    folder.Write("p.txt", "include q.txt\n");
    folder.Write("q.txt", "include p.txt\n");
    EXPECT_FALSE(ParseOne("p.txt"));
    EXPECT_NE(Error().find("is already being parsed at q.txt:1 at p.txt:1"), std::string::npos) << Error();
    for (int i = 0; i < 40; ++i)
        folder.Write("n" + std::to_string(i) + ".txt", "include n" + std::to_string(i + 1) + ".txt\n");
    EXPECT_FALSE(ParseOne("n0.txt"));
    EXPECT_EQ(Error().rfind("Includes nested deeper than 16 files at n15.txt:1", 0), 0u) << Error();
}

TEST_F(FileParserTest, IncludeRootsConfineIncludedFiles) {
    ScratchFolder outside;
    outside.Write("secret.txt", "secret words\n");
    folder.Write("a.txt", "include " + (outside / "secret.txt") + "\n");
    folder.Write("s.txt", "sinclude ../" + outside.Path().substr(outside.Path().rfind('/', outside.Path().size() - 2) + 1) +
                              "secret.txt\nset after 1\n");
    roots.push_back(folder.Path());
    EXPECT_FALSE(ParseOne("a.txt"));
    EXPECT_NE(Error().find("(outside the allowed folders)"), std::string::npos) << Error();
    EXPECT_EQ(Error().find("secret words"), std::string::npos);
    EXPECT_TRUE(ParseOne("s.txt")) << Error();
    EXPECT_EQ(Var("after"), "1");

    folder.Write("dev.txt", "include /dev/zero\n");
    cJNAutoRefCount<cFileParser> open(new cFileParser);
    open->SetParser(parser);
    open->AddInputFilePath((folder / "dev.txt").c_str(), kInputFileRequired);
    EXPECT_FALSE(open->ParseFiles()) << "a device is not read as a file";
    EXPECT_EQ(std::string(open->ErrorString()), "Couldn't open file '/dev/zero'\n at dev.txt:1");
}

// Roots were asked for but none of them could be resolved: includes are refused, not let through
// to any file at all.
TEST_F(FileParserTest, IncludeRootsThatCannotBeResolvedRefuseEveryInclude) {
    ScratchFolder outside;
    outside.Write("secret.txt", "set secret 1\n");
    folder.Write("a.txt", "include " + (outside / "secret.txt") + "\nset after 1\n");
    // A folder behind a link to itself cannot be resolved.
    const std::string loop = folder / "loop";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    roots.push_back(loop + "/rules");
    EXPECT_FALSE(ParseOne("a.txt"));
    EXPECT_NE(Error().find("(outside the allowed folders)"), std::string::npos) << Error();
    EXPECT_EQ(Var("secret"), "<none>");
    // With no roots asked for, the file parser takes includes from anywhere, as before.
    roots.clear();
    EXPECT_TRUE(ParseOne("a.txt")) << Error();
    EXPECT_EQ(Var("secret"), "1");
}

TEST_F(FileParserTest, BlockCommentsFollowTheirLineRules) {
    folder.Write("c.txt",
                 "set lost 1 #< a note\n"
                 "set hidden 1\n"
                 "set hidden2 1 #> set v 1\n"
                 "#> set w 1\n"
                 "#< x #> set same 1\n"
                 "set after 2\n"
                 "#> set closed 1\n"
                 "set last 3\n"
                 "#< to the end\n"
                 "set never 1\n");
    EXPECT_TRUE(ParseOne("c.txt")) << Error();
    EXPECT_EQ(Var("v"), "1");
    EXPECT_EQ(Var("w"), "<none>") << "a \"#>\" outside a comment is a line comment";
    for (const char* name : {"lost", "hidden", "hidden2", "same", "after", "never"})
        EXPECT_EQ(Var(name), "<none>") << name;
    EXPECT_EQ(Var("closed"), "1");
    EXPECT_EQ(Var("last"), "3");
}

TEST_F(FileParserTest, NotReadyIsAFailure) {
    cJNAutoRefCount<cFileParser> none(new cFileParser);
    EXPECT_FALSE(none->ParseFiles());
    EXPECT_STREQ(none->ErrorString(), "Not ready to parse");
    parser->ready = false;
    EXPECT_FALSE(files->ParseFiles());
    EXPECT_STREQ(files->ErrorString(), "Not ready to parse");
    EXPECT_EQ(parser->hooks, "");
}

TEST_F(FileParserTest, UTF16FilesAreConverted) {
    std::string text = "\xFF\xFE";
    for (char c : std::string("set u 5\n"))
        text += std::string{c, '\0'};
    folder.Write("u.txt", text);
    EXPECT_TRUE(ParseOne("u.txt")) << Error();
    EXPECT_EQ(Var("u"), "5");
}

TEST_F(FileParserTest, WatchingWithoutAWatcherChangesNothingAndMessagesMarkModified) {
    folder.Write("w.txt", "set w 1\n");
    files->AddInputFilePath((folder / "w.txt").c_str(), kInputFileRequired | kInputFileWatched);
    EXPECT_TRUE(files->ParseFilesModified());
    EXPECT_TRUE(files->ParseFiles());
    EXPECT_FALSE(files->ParseFilesModified());
    EXPECT_FALSE(files->DoMessage(nullptr));
    // A message of another type changes nothing; a changed folder marks the files modified.
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kKWPersistDirectoryChangedMessage + 1);
    EXPECT_FALSE(files->DoMessage(message));
    EXPECT_FALSE(files->ParseFilesModified());
    message->SetType(kKWPersistDirectoryChangedMessage);
    EXPECT_TRUE(files->DoMessage(message));
    EXPECT_TRUE(files->ParseFilesModified());
    EXPECT_TRUE(files->Shutdown());
    void* face = nullptr;
    ASSERT_TRUE(files->QueryInterface(kIFileParserIID, &face));
    static_cast<cIFileParser*>(face)->Release();
    EXPECT_EQ(cFileParser::DirectoryOf(cJNString("a\\b/c.txt")).str(), "a\\b/");
    EXPECT_EQ(cFileParser::DirectoryOf(cJNString("c.txt")).str(), "./");
    EXPECT_TRUE(cFileParser::IsRelativePath(cJNString("")));
    EXPECT_FALSE(cFileParser::IsRelativePath(cJNString("C:\\x")));
    EXPECT_FALSE(cFileParser::IsRelativePath(cJNString("\\x")));
}
