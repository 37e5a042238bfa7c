#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/text/jn_app_cmd_line.h"
#include "util/text/jn_cmd_line.h"

namespace {

std::vector<std::string> ArgsOf(const cJNCmdLine& line) {
    std::vector<std::string> out;
    for (int32 i = 0; i < line.argc(); ++i)
        out.emplace_back(line.argv(i));
    return out;
}

std::string TextOf(const cIKWCmdLine& line) {
    cJNString text;
    EXPECT_TRUE(line.GetCommandLineText(text));
    return text.str();
}

struct SplitCase {
    const char* text;
    std::vector<std::string> args;
};

} // namespace

TEST(JNCmdLine, SplitsTextIntoArguments) {
    const SplitCase cases[] = {
        {"  -a   \"b c\"  d ", {"-a", "b c", "d"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"last\r", {"last\r"}}, // carriage return is not white space
        {"x\"y z\"", {"x\"y z\""}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"", {""}},
        {"a \"b c", {"a", "\"b c"}}, // an unclosed quote keeps the rest in one token
        {"", {}},
        {" \t\n ", {}},
        {"one", {"one"}},
    };
    for (const SplitCase& c : cases) {
        cJNCmdLine line(c.text);
        EXPECT_EQ(ArgsOf(line), c.args) << "text: " << c.text;
        EXPECT_EQ(TextOf(line), c.text) << "the text is stored as given";
        EXPECT_EQ(line.argc(), static_cast<int32>(c.args.size()));
    }
}

TEST(JNCmdLine, JoinQuotesArgumentsWithWhiteSpace) {
    cJNCmdLine::tArguments args{cJNString("-a"), cJNString("b c"), cJNString("d")};
    cJNString text("junk");
    cJNCmdLine::ConvertStringArrayToString(args, text);
    EXPECT_EQ(text.str(), "-a \"b c\" d");

    cJNCmdLine::tArguments odd{cJNString("t\tab"), cJNString("l\nf"), cJNString("cr\r"), cJNString("")};
    cJNCmdLine::ConvertStringArrayToString(odd, text);
    EXPECT_EQ(text.str(), "\"t\tab\" \"l\nf\" cr\r \"\"");

    // Joined and split again, the arguments come back, empty ones in their places.
    const cJNCmdLine::tArguments gaps{cJNString(""), cJNString("a"), cJNString(""), cJNString("b c"),
                                      cJNString("")};
    cJNCmdLine::ConvertStringArrayToString(gaps, text);
    cJNCmdLine::tArguments back;
    cJNCmdLine::ConvertStringArrayToString(text, back);
    EXPECT_EQ(back, gaps) << text.str();

    cJNCmdLine::ConvertStringArrayToString(cJNCmdLine::tArguments{}, text);
    EXPECT_TRUE(text.empty());
}

TEST(JNCmdLine, OutOfRangeReadsGiveTheEmptyString) {
    cJNCmdLine line("a b");
    EXPECT_STREQ(line.argv(5), "");
    EXPECT_STREQ(line.argv(2), "");
    EXPECT_STREQ(line.argv(-1), "");
    EXPECT_TRUE(line[7].empty());
    EXPECT_EQ(line[1].str(), "b");
}

TEST(JNCmdLine, FindAndFindSubString) {
    cJNCmdLine line("Alpha \"\" beta GAMMA");
    EXPECT_EQ(line.Find("beta", true), 2);
    EXPECT_EQ(line.Find("BETA", true), -1);
    EXPECT_EQ(line.Find("BETA", false), 2);
    EXPECT_EQ(line.Find("", true), 1);
    EXPECT_EQ(line.Find("nothing", false), -1);

    EXPECT_EQ(line.FindSubString(cJNString("amm"), true), -1);
    EXPECT_EQ(line.FindSubString(cJNString("amm"), false), 3);
    EXPECT_EQ(line.FindSubString(cJNString("lph"), true), 0);
    EXPECT_EQ(line.FindSubString(cJNString(""), false), -1);
}

TEST(JNCmdLine, NamedSwitches) {
    cJNCmdLine line("-DEBUGLEVEL:3 /debuglevel -DebugLevel: \\Fast -path:\"C:/a b/c\" -s:' /x:");
    cJNString value("untouched");

    EXPECT_TRUE(line.IsSwitchPresent("DebugLevel", value, true));
    EXPECT_EQ(value.str(), "3");
    EXPECT_EQ(line.GetIndexOfSwitch("DebugLevel", 0), 1);
    EXPECT_EQ(line.GetIndexOfSwitch("DebugLevel", 2), -1);
    EXPECT_EQ(line.GetIndexOfSwitch("fast", -3), 3);
    EXPECT_EQ(line.GetIndexOfSwitch("fast", 40), -1);
    EXPECT_TRUE(line.IsSwitchPresent("debuglevel"));
    EXPECT_TRUE(line.IsSwitchPresent("FAST"));

    EXPECT_TRUE(line.IsSwitchPresent("path", value, true));
    EXPECT_EQ(value.str(), "C:/a b/c");
    EXPECT_TRUE(line.IsSwitchPresent("path", value, false));
    EXPECT_EQ(value.str(), "\"C:/a b/c\"");
    // An opening single quote and a closing double quote are stripped as a pair.
    EXPECT_TRUE(cJNCmdLine("-q:'x\"").IsSwitchPresent("q", value, true));
    EXPECT_EQ(value.str(), "x");
    EXPECT_TRUE(line.IsSwitchPresent("s", value, true)); // a lone quote strips to nothing
    EXPECT_EQ(value.str(), "");
    EXPECT_TRUE(line.IsSwitchPresent("s", value, false));
    EXPECT_EQ(value.str(), "'");

    value = "untouched";
    EXPECT_FALSE(line.IsSwitchPresent("x", value, true)); // nothing after the colon
    EXPECT_FALSE(line.IsSwitchPresent("x"));
    EXPECT_FALSE(line.IsSwitchPresent("", value, true));
    EXPECT_FALSE(line.IsSwitchPresent("DebugLeve", value, true)); // the name is compared in full
    EXPECT_FALSE(line.IsSwitchPresent("pat", value, true));
    EXPECT_EQ(value.str(), "untouched");
    EXPECT_EQ(line.GetIndexOfSwitch("", 0), -1);
}

TEST(JNCmdLine, EmptyValueIsPresentForNeitherForm) {
    cJNCmdLine line("-DebugLevel: -other");
    cJNString value("keep");
    EXPECT_FALSE(line.IsSwitchPresent("DebugLevel", value, true));
    EXPECT_FALSE(line.IsSwitchPresent("DebugLevel"));
    EXPECT_EQ(line.GetIndexOfSwitch("DebugLevel", 0), -1);
    EXPECT_EQ(value.str(), "keep");
}

TEST(JNCmdLine, SingleLetterSwitches) {
    cJNString value("keep");
    EXPECT_FALSE(cJNCmdLine("/p8080 x").IsSwitchPresent('p', value, true)); // hyphen only
    EXPECT_EQ(value.str(), "keep");

    EXPECT_TRUE(cJNCmdLine("x -p8080").IsSwitchPresent('p', value, true));
    EXPECT_EQ(value.str(), "8080");
    EXPECT_TRUE(cJNCmdLine("-P").IsSwitchPresent('p', value, true));
    EXPECT_EQ(value.str(), "");

    EXPECT_TRUE(cJNCmdLine("-p\"a b\"").IsSwitchPresent('p', value, true));
    EXPECT_EQ(value.str(), "a b");
    EXPECT_TRUE(cJNCmdLine("-p\"a b\"").IsSwitchPresent('p', value, false));
    EXPECT_EQ(value.str(), "\"a b\"");
    EXPECT_TRUE(cJNCmdLine("-p\"\"").IsSwitchPresent('p', value, true));
    EXPECT_EQ(value.str(), "");
    EXPECT_TRUE(cJNCmdLine("-p\"").IsSwitchPresent('p', value, true));
    EXPECT_EQ(value.str(), "\"");

    cJNCmdLine line("-px /p a \\P -p");
    EXPECT_EQ(line.GetIndexOfSwitch('p', 0), 1);
    EXPECT_EQ(line.GetIndexOfSwitch('p', 2), 3);
    EXPECT_EQ(line.GetIndexOfSwitch('P', 4), 4);
    EXPECT_EQ(line.GetIndexOfSwitch('p', 5), -1);
    EXPECT_EQ(cJNCmdLine("-1").GetIndexOfSwitch('1', 0), 0);
    EXPECT_EQ(cJNCmdLine("-[").GetIndexOfSwitch('{', 0), -1); // only letters fold
}

TEST(JNCmdLine, InsertAndEraseKeepTheTextInStep) {
    cJNCmdLine line("a b c");
    EXPECT_TRUE(line.EraseArgument(9));
    EXPECT_EQ(ArgsOf(line), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TextOf(line), "a b");

    EXPECT_TRUE(line.InsertArgument(cJNString("x y"), -4));
    EXPECT_TRUE(line.InsertArgument(cJNString("end"), 99));
    EXPECT_TRUE(line.InsertArgument(cJNString("mid"), 2));
    EXPECT_EQ(ArgsOf(line), (std::vector<std::string>{"x y", "a", "mid", "b", "end"}));
    EXPECT_EQ(TextOf(line), "\"x y\" a mid b end");

    EXPECT_TRUE(line.EraseArgument(0));
    EXPECT_EQ(TextOf(line), "a mid b end");
    // The rebuilt text splits back into the same arguments.
    cJNCmdLine reparsed(TextOf(line).c_str());
    EXPECT_EQ(ArgsOf(reparsed), ArgsOf(line));

    cJNCmdLine empty;
    EXPECT_FALSE(empty.EraseArgument(0));
    EXPECT_FALSE(line.EraseArgument(-1));
    EXPECT_EQ(line.argc(), 4);
    EXPECT_TRUE(empty.InsertArgument(cJNString("only"), 3));
    EXPECT_EQ(TextOf(empty), "only");
}

TEST(JNCmdLine, CopiesTakeTextAndArgumentsAsReported) {
    cJNCmdLine source("  -a \"b c\" ");
    cJNCmdLine copy(static_cast<const cIKWCmdLine&>(source));
    EXPECT_EQ(TextOf(copy), "  -a \"b c\" ");
    EXPECT_EQ(ArgsOf(copy), ArgsOf(source));

    cJNCmdLine assigned;
    assigned = source;
    EXPECT_EQ(ArgsOf(assigned), ArgsOf(source));
}

TEST(JNCmdLine, ReferenceCountingAndInterfaces) {
    auto* line = new cJNCmdLine("a");
    void* face = nullptr;
    EXPECT_TRUE(line->QueryInterface(kIKWCmdLineIID, &face));
    EXPECT_EQ(face, static_cast<cIKWCmdLine*>(line));
    EXPECT_TRUE(line->QueryInterface(kIKWUnknownIID, &face));
    void* untouched = &face;
    EXPECT_FALSE(line->QueryInterface(0x1234, &untouched));
    EXPECT_EQ(untouched, &face);
    EXPECT_EQ(line->Release(), 1u);
    EXPECT_EQ(line->Release(), 0u); // destroyed; ASan reports a leak otherwise

    // A copy starts with its own count.
    cJNCmdLine held("x");
    held.AddRef();
    held.AddRef();
    cJNCmdLine copy(held);
    EXPECT_EQ(copy.AddRef(), 1u);
}

TEST(JNAppCmdLine, FixCommandLineLeavesTheLineAlone) {
    cJNCmdLine line("-a b");
    cJNAppCmdLine::FixCommandLine(line, nullptr);
    EXPECT_EQ(ArgsOf(line), (std::vector<std::string>{"-a", "b"}));
    EXPECT_EQ(TextOf(line), "-a b");
}

namespace {

bool IsCmdLineWhite(char c) {
    return c == '\t' || c == '\n' || c == ' ';
}

std::string CmdLineUnquoted(std::string token) {
    if (!token.empty() && token.front() == '"' && token.back() == '"') {
        token.pop_back();
        if (!token.empty())
            token.erase(0, 1);
    }
    return token;
}

// The splitting rules written out step by step: white space is tab, line feed and blank only,
// quotes count per token, and a token wrapped in quotes loses them.
std::vector<std::string> SplitLineByTheRules(std::string t) {
    std::vector<std::string> args;
    while (!t.empty() && IsCmdLineWhite(t.back()))
        t.pop_back();
    size_t first = 0;
    while (first < t.size() && IsCmdLineWhite(t[first]))
        ++first;
    t.erase(0, first);
    if (t.empty())
        return args;
    size_t start = 0, i = 0;
    uint32 quotes = 0;
    while (i < t.size()) {
        if (!IsCmdLineWhite(t[i]) || quotes % 2 != 0) {
            quotes += t[i] == '"';
            ++i;
            continue;
        }
        args.push_back(CmdLineUnquoted(t.substr(start, i - start)));
        while (i < t.size() && IsCmdLineWhite(t[i]))
            ++i;
        start = i;
        quotes = 0;
    }
    args.push_back(CmdLineUnquoted(t.substr(start)));
    return args;
}

} // namespace

TEST(JNCmdLine, RandomTextsSplitAsTheRulesSay) {
    std::mt19937 rng(9);
    const std::string alphabet = "a \t\n\r\"";
    int mismatches = 0;
    for (int n = 0; n < 20000 && mismatches < 5; ++n) {
        std::string text(rng() % 11, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        const cJNCmdLine line(text.c_str());
        if (ArgsOf(line) != SplitLineByTheRules(text)) {
            ++mismatches;
            ADD_FAILURE() << "'" << text << "'";
        }
    }
}
