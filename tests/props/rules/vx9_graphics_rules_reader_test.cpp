#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "props/rules/display_adapter_ids.h"
#include "props/rules/rules_test_support.h"
#include "props/rules/vx9_graphics_rules_reader.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "util/io/jn_text_file.h"

using rulestest::FakeRenderProperties;
using rulestest::ScratchFolder;

namespace {

// The rules a shipped "Graphics Rules.sgr" holds in small: option groups, vendor and card
// blocks, a rule for a known card and rules for an unknown one and for Mesa's software renderer.
constexpr const char kRules[] = R"(# Graphics rules
version 1
optionGroup 0            # texture detail
  option 0
    property textureDetail 1
  option 1
    property textureDetail 2
end
vendor Nvidia 0x10de
  card 0x1234 "Test GeForce"
end
vendor Intel 0x8086
  card 0x5917 "UHD 620"
end
rule defaults
  property shadows off
  option 0 0
end
rule knownCard
  stringMatch cardName "Test GeForce"
  property shadows on
  option 0 1
end
rule unknownCard
  stringMatch cardName unknown
  property antiAlias 0
end
rule softwareRenderer
  stringMatch cardName "llvmpipe*"
  property lodBias 2
  rule bigMemory
    atLeast memory 512
    option 0 $prefsFirstTime
  end
end
include extra/more.sgr
)";

class GraphicsRulesReaderTest : public fwtest::FrameworkTest {
protected:
    GraphicsRulesReaderTest() {
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
        EXPECT_TRUE(VX9RegisterRulesClasses());
        data.Write("Graphics Rules.sgr", kRules);
        data.Write("extra/more.sgr", "rule fromInclude\nend\n");
        user.Write("Graphics Options.sgr", "set playerChoice 1\n");
        manager.SetDataDirectory(cJNString(data.Path()));
        manager.SetUserDataDirectory(cJNString(user.Path()));
        manager.SetRenderProperties(properties);
    }
    std::vector<std::string> Fitting(const tVX9MachineInfo& machine) {
        std::vector<std::string> names;
        for (uint32 i : manager.FittingRules(machine))
            names.push_back(manager.Rules()[i].name.str());
        return names;
    }

    ScratchFolder data, user;
    cJNAutoRefCount<FakeRenderProperties> properties{new FakeRenderProperties};
    cVX9GraphicsRulesReader manager;
};

} // namespace

TEST_F(GraphicsRulesReaderTest, AKnownCardChoosesItsRule) {
    manager.SetAdapterIds(0x10de, 0x1234);
    ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
    EXPECT_TRUE(manager.CardMatched());
    EXPECT_EQ(manager.AdapterDescription().str(), "Nvidia, Test GeForce");
    ASSERT_EQ(manager.OptionGroups().size(), 1u);
    EXPECT_EQ(manager.OptionGroups()[0].options.size(), 2u);
    tVX9MachineInfo machine;
    machine.numbers[kVX9ConfigMemory] = 4096;
    EXPECT_EQ(Fitting(machine), (std::vector<std::string>{"defaults", "knownCard", "fromInclude"}));
}

TEST_F(GraphicsRulesReaderTest, MesaSoftwareRendererChoosesTheUnknownCardRules) {
    // No PCI ids: a software renderer has none. The GL renderer string stands in for the card.
    manager.SetAdapterIds(0, 0);
    manager.SetGLStrings(cJNString("Mesa"), cJNString("llvmpipe (LLVM 15.0.6, 256 bits)"));
    manager.SetFirstRun(true);
    ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
    const cVX9ConfigRule& big = manager.Rules()[manager.Rules().size() - 2];
    ASSERT_EQ(big.options.size(), 1u);
    EXPECT_EQ(big.options[0], std::make_pair(0u, 1u)) << "prefsFirstTime reached the rules";
    EXPECT_FALSE(manager.CardMatched());
    EXPECT_EQ(manager.AdapterDescription().str(), ", ");
    tVX9MachineInfo machine;
    machine.numbers[kVX9ConfigMemory] = 256;
    EXPECT_EQ(Fitting(machine), (std::vector<std::string>{"defaults", "softwareRenderer", "fromInclude"}));
    machine.numbers[kVX9ConfigMemory] = 1024;
    EXPECT_EQ(Fitting(machine),
              (std::vector<std::string>{"defaults", "softwareRenderer", "bigMemory", "fromInclude"}));

    // Without any GL string the card is "unknown".
    manager.SetGLStrings(cJNString(), cJNString());
    EXPECT_EQ(Fitting(machine), (std::vector<std::string>{"defaults", "unknownCard", "fromInclude"}));
}

TEST_F(GraphicsRulesReaderTest, AFailedRunKeepsThePreviousRules) {
    manager.SetAdapterIds(0x8086, 0x5917);
    ASSERT_TRUE(manager.ReadRules());
    size_t count = manager.Rules().size();
    data.Write("Graphics Rules.sgr", "rule broken\nproperty nosuch 1\n");
    EXPECT_FALSE(manager.ReadRules());
    EXPECT_EQ(manager.ErrorText().str(), "Unknown render property at Graphics Rules.sgr:2");
    EXPECT_EQ(manager.Rules().size(), count);
    // Errors in the player's options file are recorded but do not fail the run.
    data.Write("Graphics Rules.sgr", kRules);
    user.Write("Graphics Options.sgr", "set playerChoice 1\nbogus\n");
    EXPECT_TRUE(manager.ReadRules());
}

TEST_F(GraphicsRulesReaderTest, SkippingBrokenLinesDropsOnlyTheirRules) {
    // A bad property in a rule, a rule line that does not split (its nested rule goes with it), a
    // bad line outside any rule, and good rules around them.
    data.Write("Graphics Rules.sgr", R"(version 1
rule first
  property shadows on
end
rule badProperty
  property nosuch 1
  property shadows off
end
rule "badLine
  rule nestedInBad
  end
end
nosuchcommand
rule outer
  rule badNested
    atLeast nosuchnumber 3
  end
  rule goodNested
  end
end
rule last
end
)");
    manager.SetAdapterIds(0, 0);
    manager.SetSkipBrokenLines(true);
    ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
    std::vector<std::string> names;
    for (const cVX9ConfigRule& rule : manager.Rules())
        names.push_back(rule.name.str() + ":" + std::to_string(rule.depth));
    EXPECT_EQ(names, (std::vector<std::string>{"first:0", "outer:0", "goodNested:1", "last:0"}));
    std::vector<std::string> dropped;
    for (const cJNString& name : manager.DroppedRules())
        dropped.push_back(name.str());
    EXPECT_EQ(dropped, (std::vector<std::string>{"badProperty", "unreadable rule", "badNested"}));
    std::vector<std::string> lines;
    for (const cJNString& line : manager.SkippedLines())
        lines.push_back(line.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Unknown render property at Graphics Rules.sgr:6");
    EXPECT_NE(lines[1].find("Graphics Rules.sgr:9"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Graphics Rules.sgr:13"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("Graphics Rules.sgr:16"), std::string::npos) << lines[3];

    // Without skipping, the first bad line ends the required file and the run fails.
    manager.SetSkipBrokenLines(false);
    EXPECT_FALSE(manager.ReadRules());
}

// Lines the file reader refuses before the rules see them, a line too long to take and an include
// that fails, leave the rule they lie in as untrustworthy as a line that fails in it.
TEST_F(GraphicsRulesReaderTest, SkippingALineTheFileReaderRefusesDropsItsRule) {
    const std::string longLine = "  property lodBias " + std::string(cJNTextFile::kDefaultMaxLineLength, '1') + "\n";
    data.Write("Graphics Rules.sgr", "version 1\nrule first\nend\nrule longLine\n  property shadows off\n" +
                                         longLine + "end\nrule missingInclude\n  include nosuch.sgr\nend\n"
                                                    "rule last\nend\n");
    manager.SetAdapterIds(0, 0);
    manager.SetSkipBrokenLines(true);
    ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
    std::vector<std::string> names;
    for (const cVX9ConfigRule& rule : manager.Rules())
        names.push_back(rule.name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "last"}));
    std::vector<std::string> dropped;
    for (const cJNString& name : manager.DroppedRules())
        dropped.push_back(name.str());
    EXPECT_EQ(dropped, (std::vector<std::string>{"longLine", "missingInclude"}));
    ASSERT_EQ(manager.SkippedLines().size(), 2u);
    EXPECT_EQ(manager.SkippedLines()[0].str(), "Line longer than 4194304 bytes at Graphics Rules.sgr:6");
}

// A rule line too long to take still opens its rule, dropped as unreadable: its lines and its "end"
// stay inside it. Skipped, it let its "end" close the rule around it, whose later lines then fell
// outside any rule, and the next "end" had no block.
TEST_F(GraphicsRulesReaderTest, ARuleLineTooLongToTakeStillOpensItsRule) {
    const std::string longName(cJNTextFile::kDefaultMaxLineLength, 'n');
    for (const char* opener : {"rule", "partialRule"}) {
        SCOPED_TRACE(opener);
        data.Write("Graphics Rules.sgr", "version 1\nrule outer\n  " + std::string(opener) + " " + longName +
                                             "\n    property shadows off\n  end\n  property fog on\nend\n"
                                             "rule last\nend\n");
        manager.SetAdapterIds(0, 0);
        manager.SetSkipBrokenLines(true);
        ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
        std::vector<std::string> names;
        for (const cVX9ConfigRule& rule : manager.Rules())
            names.push_back(rule.name.str() + ":" + std::to_string(rule.depth));
        EXPECT_EQ(names, (std::vector<std::string>{"outer:0", "last:0"}));
        std::vector<std::string> dropped;
        for (const cJNString& name : manager.DroppedRules())
            dropped.push_back(name.str());
        EXPECT_EQ(dropped, (std::vector<std::string>{"unreadable rule"}));
        ASSERT_EQ(manager.SkippedLines().size(), 1u);
        EXPECT_EQ(manager.SkippedLines()[0].str(), "Line longer than 4194304 bytes at Graphics Rules.sgr:3");
        ASSERT_FALSE(manager.Rules().empty());
        const cVX9PropertySet& outer = manager.Rules()[0].properties;
        EXPECT_EQ(outer.bools, (std::vector<std::pair<int, bool>>{{1, true}}))
            << "the outer rule has its own property only";
    }
}

// A rule line too long to take that lies in a block comment, or opens one, opens nothing: its
// "end" is in the comment too, so a rule it opened would stay open over the rules after it. The
// comment marks anywhere on such a line count, past what was read of it first as well: a comment it
// opens hides the rules in it, and one it closes hides none after it.
TEST_F(GraphicsRulesReaderTest, ARuleLineTooLongInACommentOpensNoRule) {
    const std::string longName(cJNTextFile::kDefaultMaxLineLength, 'n');
    for (const std::string& commented :
         {"#<\nrule " + longName + "\n  property shadows off\nend\n#>\n",
          "rule old #< " + longName + "\n  property shadows off\nend\n#>\n",
          "rule " + longName + " #<\n  property shadows off\nend\n#>\n",
          "#< " + longName + "\nrule hidden\n  property shadows off\nend\n#>\n",
          "#<\nrule hidden\n" + longName + " #>\n"}) {
        SCOPED_TRACE(commented.substr(0, 12));
        data.Write("Graphics Rules.sgr", "version 1\n" + commented + "rule last\n  property fog on\nend\n");
        manager.SetAdapterIds(0, 0);
        manager.SetSkipBrokenLines(true);
        ASSERT_TRUE(manager.ReadRules()) << manager.ErrorText().str();
        std::vector<std::string> names;
        for (const cVX9ConfigRule& rule : manager.Rules())
            names.push_back(rule.name.str() + ":" + std::to_string(rule.depth));
        EXPECT_EQ(names, (std::vector<std::string>{"last:0"}));
        EXPECT_TRUE(manager.DroppedRules().empty());
        ASSERT_FALSE(manager.Rules().empty());
        EXPECT_EQ(manager.Rules()[0].properties.bools, (std::vector<std::pair<int, bool>>{{1, true}}));
    }
}

TEST_F(GraphicsRulesReaderTest, TheOptionsFileCannotIncludeFilesOutsideTheTwoFolders) {
    ScratchFolder elsewhere;
    elsewhere.Write("private.txt", "rule leaked\nend\n");
    user.Write("Graphics Options.sgr", "set playerChoice 1\ninclude " + (elsewhere / "private.txt") + "\n");
    manager.SetAdapterIds(0, 0);
    EXPECT_TRUE(manager.ReadRules()) << "the options file is optional";
    for (const cVX9ConfigRule& rule : manager.Rules())
        EXPECT_NE(rule.name.str(), "leaked");
}

TEST(DisplayAdapterIds, ReadFromTheDrmFolder) {
    ScratchFolder drm;
    drm.Write("card1/device/vendor", "0x8086\n");
    drm.Write("card1/device/device", "0x5917\n");
    drm.Write("card0-HDMI-A-1/device/vendor", "0x1234\n");
    drm.Write("card0/device/vendor", "garbage\n");
    drm.Write("card0/device/device", "0x1\n");
    uint32 vendor = 1, device = 1;
    EXPECT_TRUE(VX9ReadDisplayAdapterIds(vendor, device, drm.Path().c_str()));
    EXPECT_EQ(vendor, 0x8086u);
    EXPECT_EQ(device, 0x5917u);
    EXPECT_FALSE(VX9ReadDisplayAdapterIds(vendor, device, (drm / "nothing").c_str()));
    EXPECT_EQ(vendor, 0u);
    EXPECT_EQ(device, 0u);
}
