// Checks of the command language from the outside: what a rules or effects text relies on, run
// through the parser and the value readers only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/rules/command_parser.h"
#include "props/rules/parse_error.h"
#include "props/rules/rules_test_support.h"
#include "props/rules/value_parsers.h"

using namespace nVXRes;

namespace {

class LanguageCheck : public testing::Test {
protected:
    LanguageCheck() {
        parser.Init();
        parser.ParseBegin();
    }
    std::string Run(const std::vector<std::string>& lines, uint32* code = nullptr) {
        return rulestest::Run(parser, lines, code);
    }
    std::string Var(const char* name) { return rulestest::Var(parser, name); }
    cCommandParser parser;
};

} // namespace

TEST_F(LanguageCheck, MacrosSeeTheNamespaceOpenWhenTheyRun) {
    ASSERT_EQ(Run({"define m (v)", "set r %v", "enddef", "namespace k", "create m (7)", "end"}), "");
    EXPECT_EQ(Var("k:r"), "7");
    EXPECT_EQ(Var("r"), "<none>");
    // A macro error names the body line; the wrapped text is not read as a format.
    EXPECT_EQ(Run({"define f (a)", "set ok 1", "%a", "enddef", "create f ('%n%s')"}),
              "Unknown command '%n%s' in definition f:2");
    // A "%" in a body is always a parameter reference.
    EXPECT_EQ(Run({"define g (a)", "seti r 7%a", "enddef", "create g (3)"}), "");
    EXPECT_EQ(Var("r"), "73");
}

TEST(ValueCheck, IntegerReadersHoldOddValuesInRange) {
    // Infinities and not-a-number from a division reach the integer readers without a fault.
    const struct {
        const char* text;
        int value;
    } ints[] = {{"0/0", 0}, {"1/0", 2147483647}, {"-1/0", -2147483647 - 1}, {"-1e30", -2147483647 - 1},
                {"-2.5", -2}, {"16777217", 16777216}};
    for (const auto& c : ints)
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    EXPECT_EQ(ParseUint("1/0"), 4294967295u);
    EXPECT_EQ(ParseUint("-1/0"), 0u);
}
