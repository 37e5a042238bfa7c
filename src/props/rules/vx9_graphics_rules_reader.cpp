#include "props/rules/vx9_graphics_rules_reader.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "props/rules/display_adapter_ids.h"
#include "props/rules/file_parser.h"
#include "props/rules/vx9_render_properties.h"
#include "props/rules/vx9_rule_parser.h"
#include "util/io/jn_path_utils.h"

cVX9GraphicsRulesReader::cVX9GraphicsRulesReader() = default;

cVX9GraphicsRulesReader::~cVX9GraphicsRulesReader() {
    if (mRenderProperties != nullptr)
        mRenderProperties->Release();
}

void cVX9GraphicsRulesReader::SetNoAdapterIds() {
    mAdapterIdsSet = true;
    mNoAdapterIds = true;
    mVendorId = 0;
    mDeviceId = 0;
}

void cVX9GraphicsRulesReader::SetAdapterIds(uint32 vendorId, uint32 deviceId) {
    mAdapterIdsSet = true;
    mNoAdapterIds = false;
    mVendorId = vendorId;
    mDeviceId = deviceId;
}

void cVX9GraphicsRulesReader::SetGLStrings(const cJNString& vendor, const cJNString& renderer) {
    mGLVendor = vendor;
    mGLRenderer = renderer;
}

void cVX9GraphicsRulesReader::SetRenderProperties(cIVX9RenderProperties* properties) {
    if (properties != nullptr)
        properties->AddRef();
    if (mRenderProperties != nullptr)
        mRenderProperties->Release();
    mRenderProperties = properties;
}

bool cVX9GraphicsRulesReader::ReadRules() {
    cIKWCOM* com = KWCOM();
    cJNAutoRefCount<nVXRes::cIFileParser> fileParser;
    if (com == nullptr ||
        !com->GetClassObject(kVXResFileParserCLSID, nVXRes::kIFileParserIID, fileParser.AsPPVoidParam())) {
        mErrorText = "No file parser";
        return false;
    }

    if (!mAdapterIdsSet)
        VX9ReadDisplayAdapterIds(mVendorId, mDeviceId);
    cJNAutoRefCount<cVX9RuleParser> parser(new cVX9RuleParser);
    if (mNoAdapterIds)
        parser->NoAdapterIds();
    else
        parser->SetAdapterIds(mVendorId, mDeviceId);
    mSkippedLines.clear();
    mDroppedRules.clear();
    // Every skipped line breaks the rule it lies in, also one the file reader refused before the
    // rules saw it; a refused line that opened a rule still opens it, broken, so that its "end"
    // does not close the rule around it. The handler goes before the parser does.
    if (mSkipBrokenLines)
        fileParser->SetLineErrorHandler([this, rules = parser.get()](const char* message, const char* refused) {
            if (refused != nullptr)
                rules->OpenUnreadableRule(refused);
            rules->MarkOpenRuleBroken();
            mSkippedLines.emplace_back(message);
        });
    parser->SetRenderProperties(mRenderProperties);
    fileParser->SetParser(parser.get());

    cJNString rulesPath(mDataDirectory);
    rulesPath.Append(kVX9GraphicsRulesFileName, sizeof kVX9GraphicsRulesFileName - 1);
    cJNString optionsPath(mUserDataDirectory);
    optionsPath.Append(kVX9GraphicsOptionsFileName, sizeof kVX9GraphicsOptionsFileName - 1);
    fileParser->AddInputFilePath(rulesPath.ToChar(), nVXRes::kInputFileRequired);
    fileParser->AddInputFilePath(optionsPath.ToChar(), 0);
    fileParser->AddIncludeRoot(mDataDirectory.empty() ? "." : mDataDirectory.ToChar());
    fileParser->AddIncludeRoot(mUserDataDirectory.empty() ? "." : mUserDataDirectory.ToChar());
    parser->SetVariable("prefsFirstTime", mFirstRun ? "1" : "0");

    bool ok = fileParser->ParseFiles();
    mErrorText = fileParser->ErrorString();
    if (ok) {
        mRules = std::move(parser->Rules());
        VX9DropBrokenRules(mRules, &mDroppedRules);
        mOptionGroups = std::move(parser->OptionGroups());
        mCardMatched = parser->CardMatched();
        mCardName = parser->CardName();
        mAdapterDescription.Sprintf("%s, %s", parser->VendorName().ToChar(), parser->CardName().ToChar());
    }
    fileParser->SetLineErrorHandler(nullptr);
    fileParser->SetParser(nullptr);
    fileParser->Shutdown();
    return ok;
}

tVX9MachineInfo cVX9GraphicsRulesReader::SeenMachine(const tVX9MachineInfo& machine) const {
    tVX9MachineInfo seen = machine;
    cJNString& card = seen.strings[kVX9ConfigCardName];
    if (mCardMatched)
        card = mCardName;
    else if (card.empty())
        card = mGLRenderer.empty() ? cJNString("unknown") : mGLRenderer;
    if (seen.strings[kVX9ConfigCardIdentity].empty())
        seen.strings[kVX9ConfigCardIdentity].Sprintf("%04x:%04x", mVendorId, mDeviceId);
    if (seen.strings[kVX9ConfigDriverName].empty())
        seen.strings[kVX9ConfigDriverName] = mGLVendor;
    return seen;
}

bool cVX9GraphicsRulesReader::RuleFits(const cVX9ConfigRule& rule, const tVX9MachineInfo& seen) const {
    uint32 conditions = 0;
    uint32 met = 0;
    auto count = [&](bool holds) {
        ++conditions;
        met += holds ? 1 : 0;
    };
    for (uint32 bit = 0; bit < 32; ++bit) {
        uint32 mask = 1u << bit;
        if ((rule.testedFlags & mask) != 0)
            count((seen.flags & mask) == (rule.requiredFlags & mask));
    }
    for (const auto& [key, pattern] : rule.mustMatch)
        count(WildcardMatch(seen.strings[key], pattern, false));
    for (const auto& [key, pattern] : rule.mustNotMatch)
        count(!WildcardMatch(seen.strings[key], pattern, false));
    for (const auto& [key, bound] : rule.lowerBounds)
        count(seen.numbers[key] >= bound);
    for (const auto& [key, bound] : rule.upperBounds)
        count(seen.numbers[key] <= bound);
    if (conditions == 0)
        return true;
    return rule.any ? met > 0 : met == conditions;
}

std::vector<uint32> cVX9GraphicsRulesReader::FittingRules(const tVX9MachineInfo& machine) const {
    tVX9MachineInfo seen = SeenMachine(machine);
    std::vector<uint32> fitting;
    std::vector<bool> enclosingFits; // by depth: whether the open rule at that depth fits
    for (uint32 i = 0; i < mRules.size(); ++i) {
        const cVX9ConfigRule& rule = mRules[i];
        enclosingFits.resize(rule.depth);
        bool inside = true;
        for (bool fits : enclosingFits)
            inside = inside && fits;
        bool fits = inside && RuleFits(rule, seen);
        enclosingFits.push_back(fits);
        if (fits)
            fitting.push_back(i);
    }
    return fitting;
}
