// The graphics configuration rules: which rules apply in which order, the facts they test, the
// option groups, damaged rule files, the fallback rules and the log.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/config/vx9_config_rule_manager.h"
#include "gdriver/driver/gdriver.h"
#include "ground/auto_ref_count.h"
#include "props/rules/rules_test_support.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "props/rules/vx9_render_properties.h"

namespace {

// Render properties with values: booleans ForceSoftwareDriver (0), RenderShadows (1), UseSecondStage
// (2), RenderCloudsAndFog (3), RenderDecals (4); the integer TextureBits (0); the float
// ParticleDensity (0). Names are found in any letter case.
class ValueProperties : public cIVX9RenderProperties, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    uint32 NumBoolProperties() const override { return 5; }
    uint32 NumIntProperties() const override { return 1; }
    uint32 NumFloatProperties() const override { return 1; }
    bool BoolValue(uint32 id) const override { return bools[id]; }
    int IntValue(uint32) const override { return textureBits; }
    float FloatValue(uint32) const override { return density; }
    void SetBoolValue(uint32 id, bool value) override { bools[id] = value; }
    void SetIntValue(uint32, int value) override { textureBits = value; }
    void SetFloatValue(uint32, float value) override { density = value; }
    int BoolPropertyIDFromName(const char* name) override {
        return Find(name, {"forcesoftwaredriver", "rendershadows", "usesecondstage", "rendercloudsandfog",
                           "renderdecals"});
    }
    int IntPropertyIDFromName(const char* name) override { return Find(name, {"texturebits"}); }
    int FloatPropertyIDFromName(const char* name) override { return Find(name, {"particledensity"}); }
    const char* NameFromBoolPropertyID(uint32 id) const override {
        static const char* const names[5] = {"forcesoftwaredriver", "rendershadows", "usesecondstage",
                                             "rendercloudsandfog", "renderdecals"};
        return names[id];
    }
    const char* NameFromIntPropertyID(uint32) const override { return "texturebits"; }
    const char* NameFromFloatPropertyID(uint32) const override { return "particledensity"; }

    bool bools[5] = {false, true, true, true, true};
    int textureBits = 32;
    float density = 1.0f;

private:
    static int Find(const char* name, std::initializer_list<const char*> names) {
        std::string lower;
        for (const char* p = name; *p; ++p)
            lower += char(std::tolower(static_cast<unsigned char>(*p)));
        int i = 0;
        for (const char* n : names) {
            if (lower == n)
                return i;
            ++i;
        }
        return -1;
    }
};

class ConfigRules : public fwtest::FrameworkTest {
protected:
    ConfigRules() {
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
        EXPECT_TRUE(VX9RegisterRulesClasses());
        facts.flags = 1u << kVX9ConfigHardwareDriver;
        facts.strings[kVX9ConfigComputerName] = "test-machine";
        facts.strings[kVX9ConfigCardName] = "Test Card";
        facts.numbers[kVX9ConfigTextureStages] = 2;
        facts.numbers[kVX9ConfigMemory] = 4096;
    }
    ~ConfigRules() override {
        if (manager)
            manager->Release();
    }
    // A manager over the rules text, with the facts above; the log is written into the user folder.
    cVX9ConfigRuleManager& Run(const std::string& rules, const char* writeLog = nullptr) {
        if (!rules.empty())
            data.Write("Graphics Rules.sgr", rules);
        if (manager)
            manager->Release();
        manager = new cVX9ConfigRuleManager;
        manager->AddRef();
        manager->SetFolders(data.Path(), user.Path());
        manager->SetFirstRun(false);
        manager->SetWriteLogSwitch(writeLog);
        manager->SetFacts(facts);
        manager->Init(properties);
        manager->SetOptionsFromConfiguration();
        return *manager;
    }
    std::string LogText() const {
        std::ifstream in(user / "test-machine-config-log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    rulestest::ScratchFolder data, user;
    tVX9ConfigFacts facts;
    cJNAutoRefCount<ValueProperties> properties{new ValueProperties};
    cVX9ConfigRuleManager* manager = nullptr;
};

using Names = std::vector<std::string>;

TEST(ConfigRuleClasses, TheClassIdsOfTheRuleManagerAndTheDriver) {
    EXPECT_EQ(KWCOM_cVX9ConfigRuleManagerCLSID(), 0x0A1D8285u);
    EXPECT_EQ(nKGLDX7::KWCOM_cKGLDriverDX7CLSID(), 0xBADB6906u);
}

TEST_F(ConfigRules, WhichRulesApply) {
    struct Case {
        const char* what;
        std::string rules;
        Names applied;
    };
    const Case cases[] = {
        {"a full rule ends the search among its siblings; its nested rules are still visited",
         "rule A\n rule B\n end\nend\nrule C\nend\n",
         {"A", "B"}},
        {"a partial rule does not, not even when a rule nested in it is full and applies",
         "partialRule A\n rule B\n end\nend\nrule C\nend\n",
         {"A", "B", "C"}},
        {"a rule that does not apply hides its nested rules",
         "rule A\n hasNo hardwareDriver\n rule B\n end\nend\nrule C\nend\n",
         {"C"}},
        {"the first full sibling that applies wins, deeper levels too",
         "rule A\n rule B\n  atMost memory 100\n end\n rule C\n end\n rule D\n end\nend\n",
         {"A", "C"}},
        {"match-all without conditions applies; match-any without conditions never does",
         "partialRule all\nend\nrule any -any\nend\n",
         {"all"}},
        {"match-any: one condition is enough",
         "rule any -any\n atMost memory 100\n stringMatch cardName \"test*\"\nend\n",
         {"any"}},
        {"match-all: every condition must hold",
         "rule all\n atMost memory 100\n stringMatch cardName \"test*\"\nend\nrule next\nend\n",
         {"next"}},
        {"string patterns ignore letter case; stringNotMatch turns them round",
         "partialRule a\n stringMatch cardName \"*CARD\"\nend\nrule b\n stringNotMatch cardName "
         "\"*card\"\nend\n",
         {"a"}},
        {"bounds are inclusive",
         "partialRule low\n atLeast memory 4096\nend\nrule high\n atMost memory 4096\nend\n",
         {"low", "high"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.rules).AppliedRules(), c.applied) << c.what;
}

TEST_F(ConfigRules, ForcingTheSoftwareDriverClearsTheHardwareFlagForLaterRules) {
    const std::string rules = "partialRule force\n property ForceSoftwareDriver true\nend\n"
                              "partialRule hardware\n has hardwareDriver\nend\n"
                              "partialRule software\n hasNo hardwareDriver\nend\n";
    EXPECT_EQ(Run(rules).AppliedRules(), (Names{"force", "software"}));
    EXPECT_TRUE(properties->bools[0]);
    EXPECT_EQ(manager->Facts().flags & (1u << kVX9ConfigHardwareDriver), 0u);
}

TEST_F(ConfigRules, OptionGroupsRecommendAndApplySettings) {
    const std::string rules =
        "optionGroup 2\n option 0\n  property RenderShadows false\n option 1\n"
        "  property RenderShadows true\n  property TextureBits 16\n  property ParticleDensity 0.5\n"
        "end\n"
        "partialRule first\n option 2 1\n option 12 1\nend\n"
        "rule later\n option 2 0\n option 5000000 1\nend\n";
    cVX9ConfigRuleManager& rules_ = Run(rules);
    // Later rules override earlier ones; group 12 grows the list to 13 groups.
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(2), 0u);
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(12), 1u);
    EXPECT_EQ(rules_.OptionGroups().size(), 13u);
    for (uint32 group = 0; group < 12; ++group)
        if (group != 2)
            EXPECT_EQ(rules_.GetOptionGroupAutoSetting(group), 0u) << group;
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(5000000), 0u) << "a group beyond any list is not kept";
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(13), 0u);

    properties->bools[1] = false;
    EXPECT_TRUE(rules_.ApplyOptionGroupSetting(2, 1));
    EXPECT_TRUE(properties->bools[1]);
    EXPECT_EQ(properties->textureBits, 16);
    EXPECT_EQ(properties->density, 0.5f);
    EXPECT_FALSE(rules_.ApplyOptionGroupSetting(2, 2)) << "no such setting";
    EXPECT_FALSE(rules_.ApplyOptionGroupSetting(40, 0)) << "no such group";
    EXPECT_TRUE(properties->bools[1]);
}

// A negative number names no option group, setting or card: its line is refused as broken, where it
// was read as 0 and so recommended or redefined the first group's settings, or named the card of a
// machine whose ids are unknown (read as 0).
TEST_F(ConfigRules, NegativeGroupsSettingsAndIdsNameNothing) {
    const std::string rules = "optionGroup 0\n option 0\n  property RenderShadows true\nend\n"
                              "optionGroup -1\n property RenderShadows false\nend\n"
                              "optionGroup 2\n option 1\n  property TextureBits 16\n option -1\nend\n"
                              "vendor Acme -1\n card 0 Zero\nend\n"
                              "vendor Other 0\n card -1 Nothing\nend\n"
                              "rule negativeGroup\n option -1 2\nend\n"
                              "rule negativeSetting\n option 1 -1\nend\n"
                              "rule fine\n option 1 1\nend\n";
    facts.strings[kVX9ConfigCardVersion] = "Vendor: 0000, Device: 0000, Board: 0000, Chipset: 0000";
    cVX9ConfigRuleManager& rules_ = Run(rules);
    EXPECT_EQ(rules_.AppliedRules(), (Names{"fine"}));
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(0), 0u);
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(1), 1u);
    properties->bools[1] = false;
    EXPECT_TRUE(rules_.ApplyOptionGroupSetting(0, 0));
    EXPECT_TRUE(properties->bools[1]) << "group 0's setting is only its own";
    EXPECT_TRUE(rules_.ApplyOptionGroupSetting(2, 1));
    EXPECT_EQ(properties->textureBits, 16);
    EXPECT_EQ(manager->Facts().strings[kVX9ConfigCardIdentity].str(), "Test Card");
    const std::string log = LogText();
    for (const int line : {5, 11, 13, 17, 20, 23}) {
        const std::string skipped = "Skipped: A negative number (-1) names no group, setting or id at "
                                    "Graphics Rules.sgr:" +
                                    std::to_string(line) + "\n";
        EXPECT_NE(log.find(skipped), std::string::npos) << skipped << log;
    }
}

TEST_F(ConfigRules, TheCardIsNamedByTheRulesWhenItsIdsMatch) {
    const std::string rules =
        "vendor Acme 0x10de\n card 0x1234 \"Rocket 9000\"\nend\n"
        "rule known\n stringMatch cardIdentity \"Acme, Rocket*\"\nend\nrule other\nend\n";
    facts.strings[kVX9ConfigCardVersion] = "Vendor: 10de, Device: 1234, Board: 0000, Chipset: 00a1";
    EXPECT_EQ(Run(rules).AppliedRules(), (Names{"known"}));
    EXPECT_EQ(manager->Facts().strings[kVX9ConfigCardIdentity].str(), "Acme, Rocket 9000");
    // 26 characters or fewer carry no ids: nothing matches, and the identity is the card's name.
    facts.strings[kVX9ConfigCardVersion] = "Vendor: 10de, Device: 1234";
    EXPECT_EQ(Run(rules).AppliedRules(), (Names{"other"}));
    EXPECT_EQ(manager->Facts().strings[kVX9ConfigCardIdentity].str(), "Test Card");
}

TEST_F(ConfigRules, ADamagedRuleFileLosesOnlyItsBrokenRules) {
    const std::string rules = "partialRule good\n option 0 2\nend\n"
                              "rule broken\n property NoSuchProperty 1\n option 0 3\nend\n"
                              "rule fine\n option 1 1\nend\n";
    cVX9ConfigRuleManager& rules_ = Run(rules);
    EXPECT_FALSE(rules_.UsingFallbackRules());
    EXPECT_EQ(rules_.AppliedRules(), (Names{"good", "fine"}));
    EXPECT_EQ(rules_.GetOptionGroupAutoSetting(0), 2u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Skipped: Unknown render property at Graphics Rules.sgr:5"), std::string::npos) << log;
    EXPECT_NE(log.find("Rule not used: broken"), std::string::npos) << log;

    // No rules file at all: the fallback rules, and the log says so.
    data.Write("Graphics Rules.sgr", "");
    std::remove((data / "Graphics Rules.sgr").c_str());
    facts.flags = 0; // no hardware driver
    cVX9ConfigRuleManager& fallback = Run("");
    EXPECT_TRUE(fallback.UsingFallbackRules());
    EXPECT_EQ(fallback.AppliedRules(), (Names{"standard software"}));
    EXPECT_FALSE(properties->bools[1]) << "no shadows";
    EXPECT_FALSE(properties->bools[2]) << "no second stage";
    EXPECT_NE(LogText().find("Using fallback rules."), std::string::npos);
    facts.flags = 1u << kVX9ConfigHardwareDriver;
    EXPECT_EQ(Run("").AppliedRules(), (Names{"standard hardware", "two stages"}));
    EXPECT_TRUE(properties->bools[1]);
    EXPECT_TRUE(properties->bools[2]);
}

// A rules file that is there but holds nothing readable (cut to nothing, overwritten with zeros or
// with other bytes) is as good as none: the fallback rules, where no rule at all applied.
TEST_F(ConfigRules, ARulesFileWithNothingReadableGetsTheFallbackRules) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"0 bytes", ""},
        {"zeros", std::string(2048, '\0')},
        {"other bytes", std::string("\x8f\x01<\xe2=\xff\n+\n\xc3(\n[\x7f\n", 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((user / "test-machine-config-log.txt").c_str());
        {
            std::ofstream out(data / "Graphics Rules.sgr", std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        cVX9ConfigRuleManager& rules_ = Run("");
        EXPECT_TRUE(rules_.UsingFallbackRules());
        EXPECT_EQ(rules_.AppliedRules(), (Names{"standard hardware", "two stages"}));
        const std::string log = LogText();
        EXPECT_NE(log.find("Using fallback rules."), std::string::npos) << log;
        EXPECT_NE(log.find("Skipped: No rule or option group could be read"), std::string::npos) << log;
    }
    // A file of option groups alone is read as it stands.
    cVX9ConfigRuleManager& groups = Run("optionGroup 0\n option 0\n  property RenderShadows true\nend\n");
    EXPECT_FALSE(groups.UsingFallbackRules());
    EXPECT_TRUE(groups.AppliedRules().empty());
}

TEST_F(ConfigRules, TheLogListsFactsRulesAndOptionsUnlessSwitchedOff) {
    const std::string rules = "partialRule first\n option 0 2\n property RenderShadows false\nend\n";
    Run(rules);
    const std::string log = LogText();
    EXPECT_EQ(manager->LogPath(), user / "test-machine-config-log.txt");
    for (const char* line :
         {"Flags\n-----\nhardwareDriver = true\n", "cardName = Test Card\n", "memory = 4096\n",
          "Rules\n-----\napplying first\n  option 0 = 2\n", "\nVisual Effects       recommended:   2\n",
          "rendershadows = false\n", "texturebits = 32\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- in ---\n" << log;

    struct Switch {
        const char* value;
        bool logged;
    };
    for (const Switch s :
         {Switch{"OFF", false}, Switch{"off", false}, Switch{"on", true}, Switch{"maybe", true}}) {
        std::remove((user / "test-machine-config-log.txt").c_str());
        Run(rules, s.value);
        EXPECT_EQ(!LogText().empty(), s.logged) << s.value;
        EXPECT_EQ(!manager->LogPath().empty(), s.logged) << s.value;
    }
}

TEST(ConfigRuleLog, TheMachineNameIsMadeSafeForAFileName) {
    EXPECT_EQ(VX9SafeFileNamePart("studio-7.local"), "studio-7.local");
    EXPECT_EQ(VX9SafeFileNamePart("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(VX9SafeFileNamePart(".."), "computer");
    EXPECT_EQ(VX9SafeFileNamePart(""), "computer");
    EXPECT_EQ(VX9SafeFileNamePart("caf\xc3\xa9 box"), "caf___box");
    EXPECT_EQ(VX9SafeFileNamePart(std::string(100, 'a').c_str()).size(), 64u);
}

// The player's options file is read after the shipped rules, so its rules come later and override;
// a damaged or binary options file costs only its own rules.
TEST_F(ConfigRules, ThePlayersOptionsFileComesAfterTheShippedRules) {
    const std::string rules = "partialRule shipped\n option 0 1\n property RenderShadows false\nend\n";
    user.Write("Graphics Options.sgr", "partialRule mine\n option 0 3\n property RenderShadows true\nend\n");
    EXPECT_EQ(Run(rules).AppliedRules(), (Names{"shipped", "mine"}));
    EXPECT_EQ(manager->GetOptionGroupAutoSetting(0), 3u);
    EXPECT_TRUE(properties->bools[1]);

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"binary bytes", std::string("\x00\xff\x01rule\x00\x80\n\x7f", 11)},
        {"a rule that never ends", "rule open\n option 0 3\n rule deeper\n"},
        {"an end with no rule", "end\nend\n"},
        {"a quote that never closes", "rule \"open\n option 0 3\nend\n"},
        {"an option group with no settings and huge numbers",
         "optionGroup 4294967295\nend\nrule x\n option 99999999999 1\nend\n"},
        {"a very long line", "rule " + std::string(100000, 'x') + "\nend\n"},
    };
    for (const Case& c : cases) {
        user.Write("Graphics Options.sgr", c.text);
        cVX9ConfigRuleManager& m = Run(rules);
        EXPECT_FALSE(m.UsingFallbackRules()) << c.what;
        const Names applied = m.AppliedRules();
        ASSERT_FALSE(applied.empty()) << c.what;
        EXPECT_EQ(applied.front(), "shipped") << c.what;
    }
}

} // namespace
