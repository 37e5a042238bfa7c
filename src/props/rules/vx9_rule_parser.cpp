#include "props/rules/vx9_rule_parser.h"

#include <cmath>
#include <string>

#include "framework/core/qp_pointers.h"
#include "props/rules/parse_error.h"
#include "props/rules/switch_helpers.h"
#include "props/rules/vx9_render_properties.h"

using nVXRes::cBlockCommandT;
using nVXRes::cParseError;
using nVXRes::cSimpleCommandT;

namespace {

using tArgs = std::vector<cJNString>;

const cJNString& Arg(const tArgs& args, const std::vector<int>& at, size_t i) {
    return args[static_cast<size_t>(at[i])];
}

// An option group, setting or card id: a number from 0 up. The unsigned reading takes a negative
// number for 0, which is a real group, setting or id, so a negative one is refused with its line.
uint32 ParseNumberFromZero(const cJNString& text) {
    if (nVXRes::ParseFloat(text) < 0.0f)
        throw cParseError("A negative number (%s) names no group, setting or id", text.ToChar());
    return nVXRes::ParseUint(text);
}

// ---- rule blocks ----

class cRulePropertyCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        parser->AddOptionToSet(parser->InnermostRule().properties, Arg(args, at, 0), Arg(args, at, 1));
    }
};

class cRuleOptionCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        uint32 group = ParseNumberFromZero(Arg(args, at, 0));
        uint32 option = ParseNumberFromZero(Arg(args, at, 1));
        parser->InnermostRule().options.emplace_back(group, option);
    }
};

class cHasCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    explicit cHasCommand(bool has) : mHas(has) {}
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 1);
        int flag = nVXRes::ParseEnum(Arg(args, at, 0), kParseConfigFlags, nullptr);
        uint32 bit = 1u << flag;
        cVX9ConfigRule& rule = parser->InnermostRule();
        rule.requiredFlags = mHas ? (rule.requiredFlags | bit) : (rule.requiredFlags & ~bit);
        rule.testedFlags |= bit;
    }

private:
    bool mHas;
};

class cStringMatchCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    explicit cStringMatchCommand(bool match) : mMatch(match) {}
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        auto key = static_cast<tVX9ConfigStrings>(nVXRes::ParseEnum(Arg(args, at, 0), kParseConfigStrings, nullptr));
        cVX9ConfigRule& rule = parser->InnermostRule();
        (mMatch ? rule.mustMatch : rule.mustNotMatch).emplace_back(key, Arg(args, at, 1));
    }

private:
    bool mMatch;
};

class cBoundCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    explicit cBoundCommand(bool lower) : mLower(lower) {}
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        auto key = static_cast<tVX9ConfigNumbers>(nVXRes::ParseEnum(Arg(args, at, 0), kParseConfigNumbers, nullptr));
        double value = std::trunc(static_cast<double>(nVXRes::ParseFloat(Arg(args, at, 1))));
        int bound = 0;
        if (value >= 2147483647.0)
            bound = 2147483647;
        else if (value <= -2147483648.0)
            bound = -2147483647 - 1;
        else if (!std::isnan(value))
            bound = static_cast<int>(value);
        cVX9ConfigRule& rule = parser->InnermostRule();
        (mLower ? rule.lowerBounds : rule.upperBounds).emplace_back(key, bound);
    }

private:
    bool mLower;
};

class cRuleCommand : public cBlockCommandT<cVX9RuleParser> {
public:
    explicit cRuleCommand(bool partial) : mPartial(partial) {}
    using cBlockCommandT<cVX9RuleParser>::Parse;
    using cBlockCommandT<cVX9RuleParser>::EndBlock;

    void RegisterCommands() override {
        RegisterCommand(kPropertyToken, new cRulePropertyCommand);
        RegisterCommand(kOptionToken, new cRuleOptionCommand);
        RegisterCommand(kHasToken, new cHasCommand(true));
        RegisterCommand(kHasNoToken, new cHasCommand(false));
        RegisterCommand(kStringMatchToken, new cStringMatchCommand(true));
        RegisterCommand(kStringNotMatchToken, new cStringMatchCommand(false));
        RegisterCommand(kAtLeastToken, new cBoundCommand(true));
        RegisterCommand(kAtMostToken, new cBoundCommand(false));
    }

    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        // The block opens before the line is read, so that a rule whose own line fails still has
        // its block: its lines stay inside it and its "end" closes it.
        StartBlock(parser);
        parser->OpenRule(nullptr, mPartial, false);
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 0);
        std::vector<int> unused;
        cVX9ConfigRule& rule = parser->InnermostRule();
        rule.partial = nVXRes::FindSwitchArgumentIndices(&unused, args, "partial", 0) || mPartial;
        rule.any = nVXRes::FindSwitchArgumentIndices(&unused, args, "any", 0);
        if (!at.empty())
            rule.name = Arg(args, at, 0);
    }
    void EndBlock(cVX9RuleParser* parser) override { parser->CloseRule(); }

private:
    bool mPartial;
};

// ---- option groups ----

class cOptionGroupOptionCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 1);
        parser->SelectOption(ParseNumberFromZero(Arg(args, at, 0)));
    }
};

class cOptionGroupPropertyCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        parser->AddOptionToSet(parser->CurrentOptionSet(), Arg(args, at, 0), Arg(args, at, 1));
    }
};

class cOptionGroupCommand : public cBlockCommandT<cVX9RuleParser> {
public:
    using cBlockCommandT<cVX9RuleParser>::Parse;
    using cBlockCommandT<cVX9RuleParser>::EndBlock;

    void RegisterCommands() override {
        RegisterCommand(kOptionGroupOptionToken, new cOptionGroupOptionCommand);
        RegisterCommand(kOptionGroupPropertyToken, new cOptionGroupPropertyCommand);
    }
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 1);
        uint32 group = ParseNumberFromZero(Arg(args, at, 0));
        parser->OpenOptionGroup(group);
        StartBlock(parser);
    }
    void EndBlock(cVX9RuleParser* parser) override { parser->CloseOptionGroup(); }
};

// ---- vendors and cards ----

class cCardCommand : public cSimpleCommandT<cVX9RuleParser> {
public:
    using cSimpleCommandT<cVX9RuleParser>::Parse;
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        parser->Card(ParseNumberFromZero(Arg(args, at, 0)), Arg(args, at, 1));
    }
};

class cVendorCommand : public cBlockCommandT<cVX9RuleParser> {
public:
    using cBlockCommandT<cVX9RuleParser>::Parse;
    using cBlockCommandT<cVX9RuleParser>::EndBlock;

    void RegisterCommands() override { RegisterCommand(kCardToken, new cCardCommand); }
    void Parse(tArgs& args, cVX9RuleParser* parser) override {
        std::vector<int> at;
        nVXRes::FindNonSwitchIndices(&at, args, 2);
        std::vector<uint32> ids;
        for (size_t i = 1; i < at.size(); ++i)
            ids.push_back(ParseNumberFromZero(Arg(args, at, i)));
        StartBlock(parser);
        parser->OpenVendor(Arg(args, at, 0), ids);
    }
};

} // namespace

cVX9RuleParser::cVX9RuleParser() = default;

cVX9RuleParser::~cVX9RuleParser() {
    if (mRenderProperties != nullptr)
        mRenderProperties->Release();
    if (mGivenRenderProperties != nullptr)
        mGivenRenderProperties->Release();
}

void cVX9RuleParser::RegisterCommands() {
    cCommandParser::RegisterCommands();
    auto* rule = new cRuleCommand(false);
    mRuleBlock = rule;
    RegisterCommand(kRuleToken, rule);
    RegisterCommand(kPartialRuleToken, new cRuleCommand(true));
    RegisterCommand(kOptionGroupToken, new cOptionGroupCommand);
    RegisterCommand(kVendorToken, new cVendorCommand);
}

void cVX9RuleParser::SetRenderProperties(cIVX9RenderProperties* properties) {
    if (properties != nullptr)
        properties->AddRef();
    if (mGivenRenderProperties != nullptr)
        mGivenRenderProperties->Release();
    mGivenRenderProperties = properties;
}

bool cVX9RuleParser::Shutdown() {
    mRuleBlock = nullptr;
    mOpenRules.clear();
    mRuleDepth = 0;
    mCurrentGroup = -1;
    return cCommandParser::Shutdown();
}

void cVX9RuleParser::ParseBegin() {
    cCommandParser::ParseBegin();
    cIVX9RenderProperties* properties = mGivenRenderProperties ? mGivenRenderProperties : QP::spRenderProperties;
    if (properties != nullptr)
        properties->AddRef();
    if (mRenderProperties != nullptr)
        mRenderProperties->Release();
    mRenderProperties = properties;
    mRuleDepth = 0;
    mRules.clear();
    mOpenRules.clear();
    mOptionGroups.clear();
    mCurrentGroup = -1;
    mCurrentOption = 0;
    mCardMatched = false;
    mVendorName.Resize(0);
    mCardName.Resize(0);
}

void cVX9RuleParser::ParseEnd() {
    if (mRenderProperties != nullptr) {
        mRenderProperties->Release();
        mRenderProperties = nullptr;
    }
    // Blocks left open end with the parse.
    mOpenRules.clear();
    mRuleDepth = 0;
    mCurrentGroup = -1;
    cCommandParser::ParseEnd();
}

void cVX9RuleParser::OpenRule(const cJNString* name, bool partial, bool any) {
    cVX9ConfigRule rule;
    if (name != nullptr) {
        rule.name = *name;
    } else if (!mRules.empty()) {
        const cJNString& previous = mRules.back().name;
        if (previous.Strlen() < kMaxSuccessorNameLength) {
            rule.name = previous;
            rule.name.Append(">", 1);
        } else {
            rule.name = cJNString(previous.str().substr(0, kMaxSuccessorNameLength));
        }
    }
    rule.partial = partial;
    rule.any = any;
    rule.depth = mRuleDepth;
    mOpenRules.push_back(static_cast<uint32>(mRules.size()));
    mRules.push_back(std::move(rule));
    ++mRuleDepth;
}

void cVX9RuleParser::CloseRule() {
    if (mRuleDepth > 0)
        --mRuleDepth;
    if (!mOpenRules.empty())
        mOpenRules.pop_back();
}

cVX9ConfigRule& cVX9RuleParser::InnermostRule() {
    if (mOpenRules.empty())
        throw cParseError("Not inside a rule");
    return mRules[mOpenRules.back()];
}

void cVX9RuleParser::OpenOptionGroup(uint32 group) {
    if (group >= kMaxOptionGroups)
        throw cParseError("Option group %u is above the limit of %u", group, kMaxOptionGroups - 1);
    if (mOptionGroups.size() < group + 1)
        mOptionGroups.resize(group + 1);
    mCurrentGroup = static_cast<int>(group);
    // A "property" line before any "option" line of the group goes to option 0.
    mCurrentOption = 0;
}

void cVX9RuleParser::SelectOption(uint32 option) {
    if (mCurrentGroup < 0)
        throw cParseError("Not inside an option group");
    if (option >= kMaxOptionsPerGroup)
        throw cParseError("Option %u is above the limit of %u", option, kMaxOptionsPerGroup - 1);
    std::vector<cVX9PropertySet>& options = mOptionGroups[static_cast<size_t>(mCurrentGroup)].options;
    if (options.size() < option + 1)
        options.resize(option + 1);
    mCurrentOption = option;
}

cVX9PropertySet& cVX9RuleParser::CurrentOptionSet() {
    if (mCurrentGroup < 0)
        throw cParseError("Not inside an option group");
    std::vector<cVX9PropertySet>& options = mOptionGroups[static_cast<size_t>(mCurrentGroup)].options;
    if (options.size() < mCurrentOption + 1)
        options.resize(mCurrentOption + 1);
    return options[mCurrentOption];
}

void cVX9RuleParser::ParseCommand(const char* line) {
    const size_t rulesBefore = mRules.size();
    try {
        cCommandParser::ParseCommand(line);
    } catch (const cParseError&) {
        // A rule line that failed before its block opened (a quote left open, an unknown variable)
        // still opens one, so that its lines and its "end" stay inside it instead of landing in
        // the enclosing rule or at the top.
        if (mRules.size() == rulesBefore)
            OpenUnreadableRule(line);
        // The rule being read cannot be trusted any more.
        MarkOpenRuleBroken();
        throw;
    }
}

void cVX9RuleParser::OpenUnreadableRule(const char* line) {
    if (mRuleBlock == nullptr || !OpensRule(line))
        return;
    mRuleBlock->StartBlock(this);
    const cJNString name("unreadable rule");
    OpenRule(&name, false, false);
}

bool cVX9RuleParser::OpensRule(const char* line) {
    const char* p = line ? line : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '#')
        ++end;
    const std::string word(p, end);
    return word == kRuleToken || word == kPartialRuleToken;
}

void cVX9RuleParser::OpenVendor(const cJNString& name, const std::vector<uint32>& ids) {
    if (mCardMatched || !mHaveAdapterIds)
        return;
    mVendorName.Resize(0);
    for (uint32 id : ids) {
        if (id == mVendorId) {
            mVendorName = name;
            break;
        }
    }
}

void cVX9RuleParser::Card(uint32 deviceId, const cJNString& name) {
    if (mVendorName.empty() || mCardMatched)
        return;
    if (deviceId == mDeviceId) {
        mCardMatched = true;
        mCardName = name;
    }
}

void cVX9RuleParser::AddOptionToSet(cVX9PropertySet& set, const cJNString& name, const cJNString& value) {
    if (mRenderProperties != nullptr) {
        const char* text = name.ToChar();
        int index = mRenderProperties->BoolPropertyIDFromName(text);
        if (index >= 0) {
            set.bools.emplace_back(index, nVXRes::ParseBool(value));
            return;
        }
        index = mRenderProperties->IntPropertyIDFromName(text);
        if (index >= 0) {
            set.ints.emplace_back(index, nVXRes::ParseInt(value));
            return;
        }
        index = mRenderProperties->FloatPropertyIDFromName(text);
        if (index >= 0) {
            set.floats.emplace_back(index, nVXRes::ParseFloat(value));
            return;
        }
    }
    throw cParseError("Unknown render property");
}
