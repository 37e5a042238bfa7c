// The command parser of the graphics rules. Besides the built-in commands it knows "rule" and
// "partialRule" blocks (conditions on the machine and render property values), "optionGroup"
// blocks (numbered sets of values the player chooses from) and "vendor" blocks whose "card" lines
// name the display adapter. It only builds data; the configuration-rule manager evaluates it.
//
// Group and option numbers come from files a player may edit, so they are bounded
// (kMaxOptionGroups, kMaxOptionsPerGroup) instead of sizing lists from any number written. The
// name an unnamed rule takes from the one before it (that name and ">") stops growing at
// kMaxSuccessorNameLength bytes, so that a long run of unnamed rules costs room in step with it.
#pragma once

#include <vector>

#include "props/rules/command_parser.h"
#include "props/rules/vx9_config_rule.h"

class cIVX9RenderProperties;

inline constexpr const char kRuleToken[] = "rule";
inline constexpr const char kPartialRuleToken[] = "partialRule";
inline constexpr const char kOptionGroupToken[] = "optionGroup";
inline constexpr const char kVendorToken[] = "vendor";
inline constexpr const char kPropertyToken[] = "property";
inline constexpr const char kOptionToken[] = "option";
inline constexpr const char kHasToken[] = "has";
inline constexpr const char kHasNoToken[] = "hasNo";
inline constexpr const char kStringMatchToken[] = "stringMatch";
inline constexpr const char kStringNotMatchToken[] = "stringNotMatch";
inline constexpr const char kAtLeastToken[] = "atLeast";
inline constexpr const char kAtMostToken[] = "atMost";
inline constexpr const char kOptionGroupOptionToken[] = "option";
inline constexpr const char kOptionGroupPropertyToken[] = "property";
inline constexpr const char kCardToken[] = "card";

inline constexpr uint32 kMaxOptionGroups = 1024;
inline constexpr uint32 kMaxOptionsPerGroup = 1024;
inline constexpr uint32 kMaxSuccessorNameLength = 1024;

class cVX9RuleParser : public nVXRes::cCommandParser {
public:
    cVX9RuleParser();
    ~cVX9RuleParser() override;

    void RegisterCommands() override;
    // Forgets the "rule" command and the open rule and option-group blocks, then base Shutdown,
    // which deletes the commands and empties the block stack.
    bool Shutdown() override;
    // Base ParseBegin, then takes the render properties and empties the rules and option groups.
    void ParseBegin() override;
    // Releases the render properties, then base ParseEnd.
    void ParseEnd() override;

    // The render properties used for property names; null (the default) takes the application's
    // (QP::spRenderProperties) at ParseBegin.
    void SetRenderProperties(cIVX9RenderProperties* properties);

    // Set by the manager before a run. Without ids (NoAdapterIds) no vendor block can match.
    void SetAdapterIds(uint32 vendorId, uint32 deviceId) {
        mHaveAdapterIds = true;
        mVendorId = vendorId;
        mDeviceId = deviceId;
    }
    void NoAdapterIds() {
        mHaveAdapterIds = false;
        mVendorId = 0;
        mDeviceId = 0;
    }
    // A failing line marks the rule it lies in broken (cVX9ConfigRule::broken), then fails as usual.
    void ParseCommand(const char* line) override;
    // Marks the rule being read broken: for a line refused before it reached ParseCommand (one too
    // long for the file reader, an include that failed), which the rule lacks as surely.
    void MarkOpenRuleBroken() {
        if (!mOpenRules.empty())
            mRules[mOpenRules.back()].broken = true;
    }
    // For a line that opened a rule and could not be read: opens its block, as a rule named
    // "unreadable rule", so that the lines up to its "end" stay inside it. Other lines: nothing.
    void OpenUnreadableRule(const char* line);
    // Whether the line's first word is "rule" or "partialRule".
    static bool OpensRule(const char* line);

    // Read by the manager after a run.
    const std::vector<cVX9ConfigRule>& Rules() const { return mRules; }
    std::vector<cVX9ConfigRule>& Rules() { return mRules; }
    const std::vector<cVX9OptionGroup>& OptionGroups() const { return mOptionGroups; }
    std::vector<cVX9OptionGroup>& OptionGroups() { return mOptionGroups; }
    bool CardMatched() const { return mCardMatched; }
    const cJNString& VendorName() const { return mVendorName; }
    const cJNString& CardName() const { return mCardName; }

    // For the commands.
    void OpenRule(const cJNString* name, bool partial, bool any);
    void CloseRule();
    cVX9ConfigRule& InnermostRule();
    void OpenOptionGroup(uint32 group);
    void CloseOptionGroup() { mCurrentGroup = -1; }
    void SelectOption(uint32 option);
    cVX9PropertySet& CurrentOptionSet();
    void OpenVendor(const cJNString& name, const std::vector<uint32>& ids);
    void Card(uint32 deviceId, const cJNString& name);
    // Adds name = value to the set as a boolean, integer or float render property, whichever the
    // render properties know the name as; none raises "Unknown render property".
    void AddOptionToSet(cVX9PropertySet& set, const cJNString& name, const cJNString& value);

private:
    // The "rule" command, owned by the parser's command list; null after Shutdown deleted it.
    nVXRes::cBlockCommand* mRuleBlock = nullptr;
    uint32 mRuleDepth = 0;
    std::vector<cVX9ConfigRule> mRules;
    std::vector<uint32> mOpenRules;
    std::vector<cVX9OptionGroup> mOptionGroups;
    int mCurrentGroup = -1;
    uint32 mCurrentOption = 0;
    cIVX9RenderProperties* mGivenRenderProperties = nullptr; // held
    cIVX9RenderProperties* mRenderProperties = nullptr;      // held during a parse
    bool mHaveAdapterIds = true;
    uint32 mVendorId = 0;
    uint32 mDeviceId = 0;
    bool mCardMatched = false;
    cJNString mVendorName;
    cJNString mCardName;
};
