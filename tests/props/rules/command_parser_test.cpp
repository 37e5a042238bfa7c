#include <gtest/gtest.h>

#include "props/rules/argument_splitting.h"
#include "props/rules/command_parser.h"
#include "props/rules/switch_helpers.h"
#include "props/rules/rules_test_support.h"

using namespace nVXRes;
using rulestest::Run;
using rulestest::Var;

namespace {

// A parser with one block command "box" whose sub-command "put" takes the switch -take and
// records what it was given; "end" of a box counts the ends.
class cTestParser : public cCommandParser {
public:
    void RegisterCommands() override;
    std::vector<std::string> puts;
    int ends = 0;
};

class cPutCommand : public cSimpleCommandT<cTestParser> {
public:
    using cSimpleCommandT<cTestParser>::Parse;
    void Parse(std::vector<cJNString>& args, cTestParser* parser) override {
        std::vector<int> at;
        FindSwitchArgumentIndices(&at, args, "take", 0);
        parser->puts.push_back(args.size() > 1 ? args[1].str() : "");
    }
};

class cBoxCommand : public cBlockCommandT<cTestParser> {
public:
    using cBlockCommandT<cTestParser>::Parse;
    using cBlockCommandT<cTestParser>::EndBlock;
    void RegisterCommands() override { RegisterCommand("put", new cPutCommand); }
    void Parse(std::vector<cJNString>&, cTestParser* parser) override { StartBlock(parser); }
    void EndBlock(cTestParser* parser) override { ++parser->ends; }
};

class cTopPutCommand : public cSimpleCommandT<cTestParser> {
public:
    using cSimpleCommandT<cTestParser>::Parse;
    void Parse(std::vector<cJNString>&, cTestParser* parser) override { parser->puts.push_back("top"); }
};

void cTestParser::RegisterCommands() {
    cCommandParser::RegisterCommands();
    RegisterCommand("box", new cBoxCommand);
    RegisterCommand("put", new cTopPutCommand);
}

class CommandParserTest : public testing::Test {
protected:
    CommandParserTest() {
        parser.Init();
        parser.ParseBegin();
    }
    std::string Run(const std::vector<std::string>& lines, uint32* code = nullptr) {
        return rulestest::Run(parser, lines, code);
    }
    std::string Var(const char* name) { return rulestest::Var(parser, name); }

    cTestParser parser;
};

} // namespace

TEST_F(CommandParserTest, SetCommandsStoreTheirText) {
    const struct {
        std::vector<std::string> lines;
        const char* variable;
        const char* value;
    } cases[] = {
        {{"set x 5 # five"}, "x", "5"},
        {{"set x 5#five"}, "x", "5"},
        {{"set v (1 2 3)"}, "v", "1 2 3"},
        {{"set v (1 2 3)", "setv3 w ($v) -scale 2"}, "w", "2 4 6"},
        {{"setv3 w (1 2 3) -mult (2 0 1) -add (1 1 1)"}, "w", "3 1 4"},
        {{"setc c (1 0.5 0)"}, "c", "1 0.5 0"},
        {{"setc c (1 0.5 0) -alpha 0.25"}, "c", "1 0.5 0 0.25"},
        {{"setc c (1 1 1 1)"}, "c", "1 1 1"},
        {{"setc c (0.5 0.5 0.5 0.5) -scale 2 -mult (1 0.5 1 1) -add (0 0 0 0.25)"}, "c", "1 0.5 1 0.75"},
        {{"set p 1 2"}, "p", "1"},
        {{"seti n 7/2"}, "n", "4"},
        {{"setf f 1/4"}, "f", "0.25"},
        {{"set x 1 -foo"}, "x", "1"}, // a top-level command ignores switches it does not take
        {{"set q ''"}, "q", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.lines), "") << c.lines.back();
        EXPECT_EQ(Var(c.variable), c.value) << c.lines.back();
    }
}

TEST_F(CommandParserTest, SubstitutionWrapsSeparateReferencesOnly) {
    ASSERT_EQ(Run({"set x (1 2)"}), "");
    const struct {
        const char* line; // "set r ..." lines whose stored value shows the substitution
        const char* value;
    } cases[] = {
        {"set r $x", "1 2"},
        {"set r a$x", "a1 2"},
        {"set r [a $x b]", "a (1 2) b"},
        {"set r [a ${x} b]", "a 1 2 b"},
        {"set r [${x}}]", "1 2}"},
        {"set r [$x}]", "1 2"},
        {"set r [\t$x\t]", "\t(1 2)\t"},
        {"set r [$x,]", "1 2,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({c.line}), "") << c.line;
        EXPECT_EQ(Var("r"), c.value) << c.line;
    }
    // Splitting the substituted group again keeps a wrapped value together.
    std::vector<cJNString> parts;
    EXPECT_EQ(SplitIntoArguments(&parts, cJNString("a (1 2) b")), 3u);
    EXPECT_EQ(SplitIntoArguments(&parts, cJNString("a 1 2 b")), 4u);
    // Inserted text is not scanned again.
    EXPECT_EQ(Run({"set d {$$}", "set y {$d}"}), "Unknown variable: ''");
    parser.SetVariable("d", "$z");
    EXPECT_EQ(Run({"set z zz", "set e {$d}"}), "");
    EXPECT_EQ(Var("e"), "$z");
}

TEST_F(CommandParserTest, NamespacesScopeVariables) {
    EXPECT_EQ(Run({"namespace n", "set a 1", "set b $a", "end"}), "");
    EXPECT_EQ(Var("n:a"), "1");
    EXPECT_EQ(Var("n:b"), "1");
    EXPECT_EQ(Run({"set r $a"}), "Unknown variable: 'a'");
    EXPECT_EQ(Run({"set r $n:a"}), "");
    EXPECT_EQ(Var("r"), "1");
    // Lookup falls back outwards.
    EXPECT_EQ(Run({"set g 7", "namespace m", "namespace k", "set h $g", "end", "end"}), "");
    EXPECT_EQ(Var("m:k:h"), "7");
    parser.PurgeNamespace("m:");
    EXPECT_EQ(Var("m:k:h"), "<none>");
    EXPECT_EQ(Var("n:a"), "1");
    EXPECT_EQ(Run({"namespace"}), "Expected (one) namespace name");
    EXPECT_EQ(Run({"namespace a b"}), "Expected (one) namespace name");
    EXPECT_EQ(Run({"end"}), "Not inside a block!");
}

TEST_F(CommandParserTest, BlocksHideTopLevelCommandsAndRefuseUnknownSwitches) {
    EXPECT_EQ(Run({"put", "box", "put one -take", "namespace inner", "put two", "end", "end", "put"}), "");
    EXPECT_EQ(parser.puts, (std::vector<std::string>{"top", "one", "two", "top"}));
    EXPECT_EQ(parser.ends, 1);
    EXPECT_EQ(Run({"box", "put x -foo"}), "Unexpected switch: -foo");
    EXPECT_EQ(Run({"nosuch 1"}), "Unknown command 'nosuch'");
    EXPECT_EQ(Run({"%s%s%n"}), "Unknown command '%s%s%n'");
}

TEST_F(CommandParserTest, ABlockLeftOpenDoesNotReachTheNextParse) {
    EXPECT_EQ(Run({"box"}), "");
    EXPECT_EQ(parser.BlockDepth(), 1u);
    parser.ParseEnd();
    EXPECT_EQ(parser.BlockDepth(), 0u);
    parser.ParseBegin();
    EXPECT_EQ(Run({"put"}), "");
    EXPECT_EQ(parser.puts.back(), "top");
    // Shutdown deletes the commands and leaves no block behind that points at them.
    EXPECT_EQ(Run({"box"}), "");
    parser.Shutdown();
    EXPECT_EQ(parser.BlockDepth(), 0u);
    EXPECT_EQ(Run({"put"}), "Unknown command 'put'");
    EXPECT_EQ(Var("x"), "<none>");
}

TEST_F(CommandParserTest, MacrosRecordAndExpand) {
    EXPECT_EQ(Run({"define m (a b)", "set r %a%b", "set s [%a %b]", "enddef", "create m (1 2)"}), "");
    EXPECT_EQ(Var("r"), "12");
    EXPECT_EQ(Var("s"), "(1) (2)");
    EXPECT_EQ(Run({"create m (1)"}), "Wrong number of arguments");
    EXPECT_EQ(Run({"create m"}), "wrong number of arguments");
    EXPECT_EQ(Run({"create q ()"}), "Unknown definition: 'q'");
    EXPECT_EQ(Run({"define bad (a)", "set r 1", "set r $nosuch", "enddef", "create bad (x)"}),
              "Unknown variable: 'nosuch' in definition bad:2");
    EXPECT_EQ(Run({"define p (a)", "set r %zz", "enddef", "create p (x)"}), "Unknown parameter: 'zz' in definition p:1");
    EXPECT_EQ(Run({"enddef"}), "Found enddef without matching define");
    EXPECT_EQ(Run({"define d (a)", "define e (a)"}), "Nested definitions not allowed");
    parser.ParseEnd(); // drops the unterminated definition
    parser.ParseBegin();
    EXPECT_FALSE(parser.DefinitionInProgress());
    EXPECT_EQ(Run({"define"}), "Expecting at least 2 arguments");
    EXPECT_EQ(Run({"create m (1 2)"}), "Unknown definition: 'm'") << "ParseBegin clears the macros";
}

TEST_F(CommandParserTest, ArrayCreateRunsTheMacroWithIndexAndCount) {
    EXPECT_EQ(Run({"set log ''", "define m (i n)", "set log [${log}%i/%n;]", "enddef", "arrayCreate m 3"}), "");
    EXPECT_EQ(Var("log"), "0/3;1/3;2/3;");
    EXPECT_EQ(Run({"arrayCreate m 0", "arrayCreate m -5"}), "");
    EXPECT_EQ(Var("log"), "0/3;1/3;2/3;");
    EXPECT_EQ(Run({"arrayCreate m"}), "Wrong number of arguments");
    EXPECT_EQ(Run({"arrayCreate m 100000"}), "Array count 100000 is above the limit of 65536");
}

TEST_F(CommandParserTest, RunawayExpansionIsAnError) {
    // A definition that creates itself.
    std::string error = Run({"define loop (a)", "create loop (%a)", "enddef", "create loop (1)"});
    EXPECT_NE(error.find("Definitions nested deeper than 32 levels"), std::string::npos) << error;
    // Nested arrays of an empty definition.
    parser.ParseBegin();
    error = Run({"define e (i n)", "enddef", "define b (i n)", "arrayCreate e 60000", "enddef",
                 "arrayCreate b 60000"});
    EXPECT_NE(error.find("More than 100000 definition lines run in one parse"), std::string::npos) << error;
    // An eval that evaluates itself.
    parser.ParseBegin();
    parser.SetVariable("x", "eval $x");
    error = Run({"eval $x"});
    EXPECT_EQ(error, "Commands nested deeper than 96 levels");
    // A variable that doubles with every line.
    parser.ParseBegin();
    std::vector<std::string> lines{"set x ab"};
    for (int i = 0; i < 25; ++i)
        lines.push_back("set x $x$x");
    EXPECT_EQ(Run(lines), "Argument longer than 1048576 bytes after substitution");
}

TEST_F(CommandParserTest, OtherBuiltIns) {
    EXPECT_EQ(Run({"version 3"}), "");
    EXPECT_EQ(parser.Version(), 3);
    parser.ParseBegin();
    EXPECT_EQ(parser.Version(), 0);
    EXPECT_EQ(Run({"version"}), "wrong number of arguments");
    EXPECT_EQ(Run({"trace 1"}), "");
    EXPECT_EQ(Run({"trace"}), "wrong number of arguments");
    EXPECT_EQ(Run({"list"}), "unimplemented");
    EXPECT_EQ(Run({"set"}), "not enough arguments");
    EXPECT_EQ(Run({"eval {set e 9}"}), "");
    EXPECT_EQ(Var("e"), "9");
    EXPECT_EQ(Run({"eval"}), "Wrong number of arguments");
    EXPECT_EQ(Run({"seti n yes"}), "Unknown function 'yes'");
}

TEST(CommandParserObject, AnswersItsInterfacesAndCountsReferences) {
    auto* parser = new cCommandParser;
    void* face = nullptr;
    EXPECT_FALSE(parser->QueryInterface(kICommandParserIID, nullptr));
    EXPECT_FALSE(parser->QueryInterface(0x12345678, &face));
    ASSERT_TRUE(parser->QueryInterface(kICommandParserIID, &face));
    ASSERT_TRUE(parser->QueryInterface(kIKWUnknownIID, &face));
    EXPECT_EQ(parser->AddRef(), 3u);
    EXPECT_EQ(parser->Release(), 2u);
    EXPECT_EQ(parser->Release(), 1u);
    EXPECT_EQ(parser->Release(), 0u);
}
