#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "props/rules/rules_test_support.h"
#include "props/rules/vx9_rule_parser.h"

using rulestest::FakeRenderProperties;

namespace {

class RuleParserTest : public testing::Test {
protected:
    RuleParserTest() {
        parser->SetRenderProperties(properties);
        parser->Init();
        parser->ParseBegin();
    }
    std::string Run(const std::vector<std::string>& lines) { return rulestest::Run(*parser, lines); }
    const std::vector<cVX9ConfigRule>& Rules() const { return parser->Rules(); }

    cJNAutoRefCount<FakeRenderProperties> properties{new FakeRenderProperties};
    cJNAutoRefCount<cVX9RuleParser> parser{new cVX9RuleParser};
};

} // namespace

TEST_F(RuleParserTest, UnnamedRulesFollowThePreviousName) {
    EXPECT_EQ(Run({"rule", "end", "rule", "end", "rule fast", "end", "rule", "end"}), "");
    ASSERT_EQ(Rules().size(), 4u);
    EXPECT_EQ(Rules()[0].name.str(), "unknown");
    EXPECT_EQ(Rules()[1].name.str(), "unknown>");
    EXPECT_EQ(Rules()[2].name.str(), "fast");
    EXPECT_EQ(Rules()[3].name.str(), "fast>");
}

TEST_F(RuleParserTest, ALongRunOfUnnamedRulesStopsGrowingItsNames) {
    // Each name copied the whole one before it: 50,000 such rules held over a gigabyte of names.
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back("rule");
        lines.push_back("end");
    }
    const std::string longName(5000, 'n');
    lines.insert(lines.end(), {"rule " + longName, "end", "rule", "end"});
    EXPECT_EQ(Run(lines), "");
    ASSERT_EQ(Rules().size(), 3002u);
    EXPECT_EQ(Rules()[1016].name.str(), "unknown" + std::string(1016, '>'));
    EXPECT_EQ(Rules()[1017].name.str(), "unknown" + std::string(1017, '>'));
    EXPECT_EQ(Rules()[2999].name.str(), "unknown" + std::string(1017, '>'));
    EXPECT_EQ(Rules()[3000].name.str(), longName) << "a name written out is kept whole";
    EXPECT_EQ(Rules()[3001].name.str(), longName.substr(0, 1024));
}

TEST_F(RuleParserTest, SwitchesConditionsAndNesting) {
    EXPECT_EQ(Run({"partialRule p -any", "end", "rule q -partial", "end",
                   "rule outer", "has DXT", "hasNo DXT", "has MMX", "atLeast memory 127.9", "atMost screenBPP 32",
                   "stringMatch cardName '*GeForce*'", "stringNotMatch driverName nv*",
                   "rule inner", "property shadows on", "property textureDetail 7/2", "property lodBias 0.5",
                   "option 2 1", "end", "end"}),
              "");
    ASSERT_EQ(Rules().size(), 4u);
    EXPECT_TRUE(Rules()[0].partial);
    EXPECT_TRUE(Rules()[0].any);
    EXPECT_TRUE(Rules()[1].partial);
    EXPECT_FALSE(Rules()[1].any);
    const cVX9ConfigRule& outer = Rules()[2];
    EXPECT_EQ(outer.testedFlags, (1u << 1) | (1u << 3));
    EXPECT_EQ(outer.requiredFlags, 1u << 3) << "DXT tested and not required";
    ASSERT_EQ(outer.lowerBounds.size(), 1u);
    EXPECT_EQ(outer.lowerBounds[0].first, kVX9ConfigMemory);
    EXPECT_EQ(outer.lowerBounds[0].second, 127);
    EXPECT_EQ(outer.upperBounds[0].second, 32);
    EXPECT_EQ(outer.mustMatch[0].second.str(), "*GeForce*");
    EXPECT_EQ(outer.mustNotMatch[0].first, kVX9ConfigDriverName);
    const cVX9ConfigRule& inner = Rules()[3];
    EXPECT_EQ(outer.depth, 0u);
    EXPECT_EQ(inner.depth, 1u);
    ASSERT_EQ(inner.properties.bools.size(), 1u);
    EXPECT_EQ(inner.properties.bools[0], std::make_pair(0, true));
    EXPECT_EQ(inner.properties.ints[0], std::make_pair(0, 4));
    EXPECT_EQ(inner.properties.floats[0], std::make_pair(0, 0.5f));
    EXPECT_EQ(inner.options[0], std::make_pair(2u, 1u));
    EXPECT_TRUE(outer.properties.empty()) << "values go to the innermost rule";
}

TEST_F(RuleParserTest, ErrorsOfRuleLines) {
    const struct {
        std::vector<std::string> lines;
        const char* error;
    } cases[] = {
        {{"rule", "property nosuch 1"}, "Unknown render property"},
        {{"rule", "has dxt"}, "Unknown enum 'dxt'"},
        {{"rule", "stringMatch CardName x"}, "Unknown enum 'CardName'"},
        {{"rule", "atLeast memory"}, "Expecting at least 2 arguments"},
        {{"rule", "has DXT -now"}, "Unexpected switch: -now"},
        {{"optionGroup 5000"}, "Option group 5000 is above the limit of 1023"},
        {{"optionGroup 1", "option 4294967295"}, "Option 4294967295 is above the limit of 1023"},
        {{"vendor onlyname"}, "Expecting at least 2 arguments"},
        {{"has DXT"}, "Unknown command 'has'"},
    };
    for (const auto& c : cases) {
        parser->ParseBegin();
        EXPECT_EQ(Run(c.lines), c.error) << c.lines.back();
        parser->ParseEnd();
    }
}

TEST_F(RuleParserTest, OptionGroupsGrowToTheNumbersNamed) {
    EXPECT_EQ(Run({"optionGroup 3", "option 2", "property fog off", "end"}), "");
    ASSERT_EQ(parser->OptionGroups().size(), 4u);
    EXPECT_TRUE(parser->OptionGroups()[0].options.empty());
    ASSERT_EQ(parser->OptionGroups()[3].options.size(), 3u);
    EXPECT_TRUE(parser->OptionGroups()[3].options[0].empty());
    EXPECT_EQ(parser->OptionGroups()[3].options[2].bools[0], std::make_pair(1, false));
    // A property before any option line goes to option 0.
    EXPECT_EQ(Run({"optionGroup 0", "property antiAlias 2", "end"}), "");
    EXPECT_EQ(parser->OptionGroups()[0].options[0].ints[0], std::make_pair(1, 2));
}

TEST_F(RuleParserTest, VendorAndCardLinesNameTheAdapter) {
    parser->SetAdapterIds(0x1003, 0x4C66);
    parser->ParseBegin();
    EXPECT_EQ(Run({"vendor Other 0x10de", "card 0x4C66 Wrong", "end",
                   "vendor X 0x1002 0x1003", "card 0x1111 Z", "card 0x4C66 Y", "end",
                   "vendor Later 0x1003", "card 0x4C66 Again", "end"}),
              "");
    EXPECT_TRUE(parser->CardMatched());
    EXPECT_EQ(parser->VendorName().str(), "X");
    EXPECT_EQ(parser->CardName().str(), "Y");
    parser->ParseBegin();
    EXPECT_FALSE(parser->CardMatched());
}

TEST_F(RuleParserTest, VariablesSetBeforeTheRunReachTheRules) {
    parser->SetVariable("prefsFirstTime", "1");
    EXPECT_EQ(Run({"rule first", "option 0 $prefsFirstTime", "end"}), "");
    EXPECT_EQ(Rules()[0].options[0].second, 1u);
}

TEST(RuleParserWithoutRenderProperties, EveryPropertyIsUnknown) {
    cJNAutoRefCount<cVX9RuleParser> parser(new cVX9RuleParser);
    parser->Init();
    parser->ParseBegin();
    EXPECT_EQ(rulestest::Run(*parser, {"rule", "property shadows on"}), "Unknown render property");
    parser->ParseEnd();
}

TEST_F(RuleParserTest, LinesAfterShutdownAreRefusedUntilInitAgain) {
    // Shutdown deletes the commands; a rule line that then fails to parse must not open a block
    // through the deleted "rule" command, and Init brings the commands back.
    parser->Shutdown();
    for (const char* line : {"rule 'unclosed", "rule fast", "end"})
        EXPECT_NE(Run({line}), "") << line;
    EXPECT_TRUE(Rules().empty());
    parser->Init();
    parser->ParseBegin();
    EXPECT_EQ(Run({"rule 'unclosed"}), "Missing end quote");
    EXPECT_EQ(Run({"end", "rule fast", "has DXT", "end"}), "");
    ASSERT_EQ(Rules().size(), 2u);
    EXPECT_TRUE(Rules()[0].broken);
    EXPECT_EQ(Rules()[1].name.str(), "fast");
}
