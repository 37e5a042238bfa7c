#include "gdriver/config/vx9_config_rule_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app_interface/vx9_app_interface.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "props/rules/vx9_graphics_rules_reader.h"
#include "props/rules/vx9_render_properties.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_version.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kForceSoftwareDriver = 0; // bool render property 0
// Option groups a rule may name; a recommendation for a group beyond this is not kept.
constexpr uint32 kMaxRecommendedGroups = 1024;

// The groups the log lists, in its order.
constexpr uint32 kLoggedGroups[] = {0, 1, 2, 4, 5, 6, 7, 10, 8, 9, 15, 3};

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool Flag(const tVX9ConfigFacts& facts, uint32 flag) {
    return (facts.flags >> flag) & 1;
}

// The current setting of a group in the preferences record; -1 for a group it does not hold.
int PreferenceSetting(const VX9VideoPreferences& video, uint32 group) {
    switch (group) {
    case 0:
        return video.visualEffects;
    case 1:
        return video.carsVells;
    case 2:
        return video.shadows;
    case 3:
        return video.textureQuality;
    case 4:
        return video.atmosphericEffects;
    case 5:
        return video.waterEffects;
    case 6:
        return video.softwareHardware;
    case 7:
        return video.cursor;
    case 8:
        return video.translucentUI;
    case 9:
        return video.graphicDetail;
    case 10:
        return video.variableSpeedAutomata;
    case 15:
        return video.buildingLoadSpeed;
    default:
        return -1;
    }
}

} // namespace

const char* VX9OptionGroupLabel(uint32 group) {
    switch (group) {
    case 0:
        return "Visual Effects";
    case 1:
        return "Cars/Vells";
    case 2:
        return "Shadows";
    case 3:
        return "Texture Quality";
    case 4:
        return "Atmospheric effects";
    case 5:
        return "Water effects";
    case 6:
        return "Software/Hardware";
    case 7:
        return "Cursor";
    case 8:
        return "Translucent UI";
    case 9:
        return "Graphic Detail";
    case 10:
        return "VariableSpeedAutomata";
    case 15:
        return "Building Load Speed";
    default:
        return "";
    }
}

std::string VX9SafeFileNamePart(const char* name) {
    std::string safe;
    for (const char* p = name ? name : ""; *p && safe.size() < 64; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        safe += c < 0x80 && (std::isalnum(c) || c == '.' || c == '_' || c == '-') ? char(c) : '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos)
        safe = "computer";
    return safe;
}

bool VX9WriteLogSwitchAllowsLog(const char* value) {
    if (!value)
        return true;
    std::string lower;
    for (const char* p = value; *p; ++p)
        lower += char(JNTolowerWImp(static_cast<unsigned char>(*p)));
    return lower != "off";
}

cVX9ConfigRuleManager::cVX9ConfigRuleManager() = default;

cVX9ConfigRuleManager::~cVX9ConfigRuleManager() {
    if (mRenderProperties)
        mRenderProperties->Release();
}

bool cVX9ConfigRuleManager::QueryInterface(uint32 iid, void** out) {
    if (!out)
        return false;
    if (iid == kIVX9ConfigRuleManagerIID) {
        *out = static_cast<cIVX9ConfigRuleManager*>(this);
        AddRef();
        return true;
    }
    return cJNUnknown::QueryInterface(iid, out);
}

void cVX9ConfigRuleManager::SetFolders(const std::string& dataFolder, const std::string& userFolder) {
    mFoldersSet = true;
    mDataFolder = WithSlash(dataFolder);
    mUserFolder = WithSlash(userFolder);
}

void cVX9ConfigRuleManager::SetWriteLogSwitch(const char* value) {
    mWriteLogSet = true;
    mWriteLogPresent = value != nullptr;
    mWriteLog = value ? value : "";
}

// ---- Where the facts come from ----

cIKWGDriver* cVX9ConfigRuleManager::Driver() const {
    if (mDriver)
        return mDriver;
    return QP::spGDriver;
}

std::string cVX9ConfigRuleManager::DataFolder() const {
    if (mFoldersSet)
        return mDataFolder;
    cJNString folder;
    if (QP::spVX9)
        QP::spVX9->GetDataDirectory(folder, -1);
    return WithSlash(folder.str());
}

std::string cVX9ConfigRuleManager::UserFolder() const {
    if (mFoldersSet)
        return mUserFolder;
    cJNString folder;
    if (QP::spVX9)
        QP::spVX9->GetUserDataDirectory(folder);
    return WithSlash(folder.str());
}

bool cVX9ConfigRuleManager::LoggingWanted() const {
    if (mWriteLogSet)
        return !mWriteLogPresent || VX9WriteLogSwitchAllowsLog(mWriteLog.c_str());
    cIKWFrameWork* framework = JNGetFramework();
    cIKWCmdLine* commandLine = framework ? framework->CommandLine() : nullptr;
    cJNString value;
    if (!commandLine || !commandLine->IsSwitchPresent(cJNString("writeLog"), value, true))
        return true;
    return VX9WriteLogSwitchAllowsLog(value.ToChar());
}

void cVX9ConfigRuleManager::GatherInformation() {
    if (mFactsGiven) {
        // Given facts stand, except what the render properties say about the driver.
        if (mRenderProperties && mRenderProperties->BoolValue(kForceSoftwareDriver))
            mFacts.flags &= ~(1u << kVX9ConfigHardwareDriver);
        return;
    }
    tVX9ConfigFacts facts;
    facts.strings[kVX9ConfigBuildType] = "Release";
    const cJNVersion version;
    version.GetUserNameA(facts.strings[kVX9ConfigUserName], nullptr);
    version.GetModuleName(facts.strings[kVX9ConfigAppName]);
    version.GetModuleVersion(facts.strings[kVX9ConfigVersion]);
    version.GetSystemVersion(facts.strings[kVX9ConfigOSVersion]);
    version.GetHostName(facts.strings[kVX9ConfigComputerName], nullptr);
    version.GetCPUName(facts.strings[kVX9ConfigCPU]);
    facts.numbers[kVX9ConfigCpuSpeed] = float(version.GetCPUSpeed());
    uint32 total = 0, free = 0;
    version.GetSystemMemory(total, free);
    facts.numbers[kVX9ConfigMemory] = float(total);
    facts.numbers[kVX9ConfigFreeMemory] = float(free);

    cIKWGDriver* driver = Driver();
    cIKWGraphicSystem* graphics = nullptr;
    cIKWGraphicSystem2* graphics2 = nullptr;
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystemIID,
                                    reinterpret_cast<void**>(&graphics));
        framework->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystem2IID,
                                    reinterpret_cast<void**>(&graphics2));
    }
    if (graphics2) {
        if (!mDriver && graphics2->GetGDriver())
            driver = graphics2->GetGDriver();
        graphics2->Release();
    }
    if (graphics) {
        const cKWDisplayMetrics screen = graphics->GetScreenMetrics();
        facts.numbers[kVX9ConfigScreenWidth] = float(screen.width);
        facts.numbers[kVX9ConfigScreenHeight] = float(screen.height);
        facts.numbers[kVX9ConfigScreenBPP] = float(screen.bitsPerPixel);
        facts.numbers[kVX9ConfigVideoMemory] = float(graphics->VideoMemoryTotal(2) >> 20);
        facts.numbers[kVX9ConfigTextureMemory] = float(graphics->VideoMemoryTotal(0) >> 20);
        graphics->Release();
    }
    if (driver) {
        sGDMode mode;
        if (driver->GetVideoModeInfo(mode)) {
            facts.numbers[kVX9ConfigTextureStages] = float(mode.textureCount);
            if (!graphics) {
                facts.numbers[kVX9ConfigScreenWidth] = float(mode.width);
                facts.numbers[kVX9ConfigScreenHeight] = float(mode.height);
                facts.numbers[kVX9ConfigScreenBPP] = float(mode.bitsPerPixel);
            }
            const bool forced = mRenderProperties && mRenderProperties->BoolValue(kForceSoftwareDriver);
            if (mode.hardwareAccelerated && !forced)
                facts.flags |= 1u << kVX9ConfigHardwareDriver;
            if (mode.compressedTextures)
                facts.flags |= 1u << kVX9ConfigDXT;
            if (mode.fullScreen)
                facts.flags |= 1u << kVX9ConfigFullscreen;
        }
        // The description's lines after the first: driver layer name and version, driver name and
        // version, card name, card ids.
        const std::string info = driver->GetDriverInfo() ? driver->GetDriverInfo() : "";
        size_t start = info.find('\n');
        for (uint32 index = kVX9ConfigKGLDriverName;
             index <= kVX9ConfigCardVersion && start != std::string::npos; ++index) {
            const size_t end = info.find('\n', start + 1);
            facts.strings[index] =
                cJNString(info.substr(start + 1, end == std::string::npos ? end : end - start - 1));
            start = end;
        }
    }
    facts.strings[kVX9ConfigSoundDriverName] = "Unknown";
    facts.strings[kVX9ConfigSoundCardName] = "Unknown";
    facts.strings[kVX9ConfigCardIdentity] = facts.strings[kVX9ConfigCardName];
    mFacts = facts;
}

// ---- Reading the rules ----

bool cVX9ConfigRuleManager::Init(cIVX9RenderProperties* properties) {
    if (properties)
        properties->AddRef();
    if (mRenderProperties)
        mRenderProperties->Release();
    mRenderProperties = properties;
    GatherInformation();
    if (!ParseConfigFile())
        SetFallbackRules();
    return true;
}

bool cVX9ConfigRuleManager::ParseConfigFile() {
    cVX9GraphicsRulesReader reader;
    reader.SetDataDirectory(cJNString(DataFolder()));
    reader.SetUserDataDirectory(cJNString(UserFolder()));
    reader.SetRenderProperties(mRenderProperties);
    reader.SetSkipBrokenLines(true);
    // The card's ids are the two hexadecimal fields of "Vendor: %04x, Device: %04x, ...".
    const std::string card = mFacts.strings[kVX9ConfigCardVersion].str();
    if (card.size() > 26)
        reader.SetAdapterIds(uint32(std::strtoul(card.substr(8, 4).c_str(), nullptr, 16)),
                             uint32(std::strtoul(card.substr(22, 4).c_str(), nullptr, 16)));
    else
        reader.SetNoAdapterIds();
    bool firstRun = mFirstRun;
    if (!mFirstRunSet)
        firstRun = QP::spVX9 && QP::spVX9->IsRunFirstTimeAfterInstall();
    reader.SetFirstRun(firstRun);
    mFacts.strings[kVX9ConfigCardIdentity] = mFacts.strings[kVX9ConfigCardName];

    const bool read = reader.ReadRules();
    mSkipped.clear();
    for (const cJNString& line : reader.SkippedLines())
        mSkipped.push_back(line.str());
    mDropped.clear();
    for (const cJNString& name : reader.DroppedRules())
        mDropped.push_back(name.str());
    if (!read) {
        mSkipped.push_back(reader.ErrorText().str());
        return false;
    }
    // A rules file with nothing readable in it (cut to nothing, zeros, other bytes) is as good as
    // none: the fallback rules stand in, where no rule at all would apply.
    if (reader.Rules().empty() && reader.OptionGroups().empty()) {
        mSkipped.push_back("No rule or option group could be read from the rules files");
        return false;
    }
    mFallback = false;
    mRules = reader.Rules();
    mOptionGroups = reader.OptionGroups();
    mAutoSettings.assign(mOptionGroups.size(), 0);
    if (reader.CardMatched())
        mFacts.strings[kVX9ConfigCardIdentity] = reader.AdapterDescription();
    return true;
}

void cVX9ConfigRuleManager::SetFallbackRules() {
    mFallback = true;
    mRules.clear();
    auto property = [this](cVX9PropertySet& set, const char* name, bool value) {
        const int id = mRenderProperties ? mRenderProperties->BoolPropertyIDFromName(name) : -1;
        if (id >= 0)
            set.bools.emplace_back(id, value);
    };
    cVX9ConfigRule software;
    software.name = "standard software";
    software.testedFlags = 1u << kVX9ConfigHardwareDriver;
    for (const char* name : {"RenderCloudsAndFog", "RenderShadows", "RenderDecals", "UseSecondStage"})
        property(software.properties, name, false);
    mRules.push_back(software);
    cVX9ConfigRule hardware;
    hardware.name = "standard hardware";
    for (const char* name : {"RenderCloudsAndFog", "RenderShadows", "RenderDecals"})
        property(hardware.properties, name, true);
    property(hardware.properties, "UseSecondStage", false);
    mRules.push_back(hardware);
    cVX9ConfigRule stages;
    stages.name = "two stages";
    stages.depth = 1;
    stages.lowerBounds.emplace_back(kVX9ConfigTextureStages, 2);
    property(stages.properties, "UseSecondStage", true);
    mRules.push_back(stages);
}

// ---- Applying them ----

bool cVX9ConfigRuleManager::RuleAppliesMatchAll(const cVX9ConfigRule& rule) const {
    if ((mFacts.flags & rule.testedFlags) != (rule.requiredFlags & rule.testedFlags))
        return false;
    for (const auto& [index, limit] : rule.lowerBounds)
        if (!(mFacts.numbers[index] >= float(limit)))
            return false;
    for (const auto& [index, limit] : rule.upperBounds)
        if (!(mFacts.numbers[index] <= float(limit)))
            return false;
    for (const auto& [index, pattern] : rule.mustMatch)
        if (!WildcardMatch(mFacts.strings[index], pattern, false))
            return false;
    for (const auto& [index, pattern] : rule.mustNotMatch)
        if (WildcardMatch(mFacts.strings[index], pattern, false))
            return false;
    return true;
}

bool cVX9ConfigRuleManager::RuleAppliesMatchAny(const cVX9ConfigRule& rule) const {
    // A tested flag that has its wanted value.
    if (((mFacts.flags & rule.testedFlags) ^ rule.requiredFlags) != rule.testedFlags)
        return true;
    for (const auto& [index, limit] : rule.lowerBounds)
        if (mFacts.numbers[index] >= float(limit))
            return true;
    for (const auto& [index, limit] : rule.upperBounds)
        if (mFacts.numbers[index] <= float(limit))
            return true;
    for (const auto& [index, pattern] : rule.mustMatch)
        if (WildcardMatch(mFacts.strings[index], pattern, false))
            return true;
    for (const auto& [index, pattern] : rule.mustNotMatch)
        if (!WildcardMatch(mFacts.strings[index], pattern, false))
            return true;
    return false;
}

bool cVX9ConfigRuleManager::RuleApplies(const cVX9ConfigRule& rule) const {
    return rule.any ? RuleAppliesMatchAny(rule) : RuleAppliesMatchAll(rule);
}

void cVX9ConfigRuleManager::ApplyPropertySet(const cVX9PropertySet& set) {
    if (!mRenderProperties)
        return;
    for (const auto& [id, value] : set.bools)
        mRenderProperties->SetBoolValue(uint32(id), value);
    for (const auto& [id, value] : set.ints)
        mRenderProperties->SetIntValue(uint32(id), value);
    for (const auto& [id, value] : set.floats)
        mRenderProperties->SetFloatValue(uint32(id), value);
}

void cVX9ConfigRuleManager::ApplyRules() {
    Log("Rules\n-----\n");
    if (mFallback)
        Log("Using fallback rules.\n");
    for (const std::string& line : mSkipped)
        Log("Skipped: %s\n", line.c_str());
    for (const std::string& name : mDropped)
        Log("Rule not used: %s\n", name.c_str());
    mApplied.clear();
    // The levels at which a full rule applied: later rules at such a level are its siblings.
    std::vector<uint32> closed;
    size_t i = 0;
    while (i < mRules.size()) {
        const cVX9ConfigRule& rule = mRules[i];
        // A rule shallower than a closed level leaves that level's scope.
        while (!closed.empty() && closed.back() > rule.depth)
            closed.pop_back();
        const bool sibling = !closed.empty() && closed.back() == rule.depth;
        if (sibling || !RuleApplies(rule)) {
            // Skipped with its nested rules.
            for (++i; i < mRules.size() && mRules[i].depth > rule.depth; ++i) {
            }
            continue;
        }
        Log("applying %s\n", rule.name.ToChar());
        mApplied.push_back(rule.name.str());
        ApplyPropertySet(rule.properties);
        for (const auto& [group, setting] : rule.options) {
            if (group >= kMaxRecommendedGroups) {
                Log("  option %u is not a group\n", group);
                continue;
            }
            if (mAutoSettings.size() <= group) {
                mAutoSettings.resize(size_t(group) + 1, 0);
                if (mOptionGroups.size() < mAutoSettings.size())
                    mOptionGroups.resize(mAutoSettings.size());
            }
            mAutoSettings[group] = setting;
            Log("  option %u = %u\n", group, setting);
        }
        if (mRenderProperties && mRenderProperties->BoolValue(kForceSoftwareDriver))
            mFacts.flags &= ~(1u << kVX9ConfigHardwareDriver);
        if (!rule.partial)
            closed.push_back(rule.depth);
        ++i;
    }
    Log("\n");
}

bool cVX9ConfigRuleManager::SetOptionsFromConfiguration() {
    mLog.clear();
    mLogPath.clear();
    mLogging = LoggingWanted();
    if (mLogging)
        LogConfigInfo();
    ApplyRules();
    if (mLogging) {
        LogOptions();
        const std::string path = UserFolder() +
                                 VX9SafeFileNamePart(mFacts.strings[kVX9ConfigComputerName].ToChar()) +
                                 "-config-log.txt";
        // Written again at every start: not worth a wait for the disk on the way to the first frame.
        if (cJNFile::WriteFileReplacingUnsynced(cJNString(path), mLog.data(), uint32(mLog.size())))
            mLogPath = path;
    }
    mLogging = false;
    return true;
}

bool cVX9ConfigRuleManager::LogConfigurationToFile(const char* path) {
    if (!path)
        return false;
    GatherInformation();
    mLog.clear();
    mLogging = true;
    LogConfigInfo();
    mLogging = false;
    return cJNFile::WriteFileAtomically(cJNString(path), mLog.data(), uint32(mLog.size()));
}

bool cVX9ConfigRuleManager::ApplyOptionGroupSetting(uint32 group, uint32 setting) {
    if (group >= mOptionGroups.size() || setting >= mOptionGroups[group].options.size())
        return false;
    ApplyPropertySet(mOptionGroups[group].options[setting]);
    return true;
}

uint32 cVX9ConfigRuleManager::GetOptionGroupAutoSetting(uint32 group) {
    return group < mAutoSettings.size() ? mAutoSettings[group] : 0;
}

// ---- The log ----

void cVX9ConfigRuleManager::Log(const char* format, ...) {
    if (!mLogging)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        mLog.append(line, size_t(std::min<int>(n, int(sizeof line) - 1)));
}

void cVX9ConfigRuleManager::LogConfigInfo() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    Log("Log generated on %s, %02d:%02d\n\n", date, local.tm_hour, local.tm_min);
    Log("Flags\n-----\n");
    for (const nVXRes::cEnumParseInfo* e = kParseConfigFlags; e->name; ++e)
        Log("%s = %s\n", e->name, Flag(mFacts, uint32(e->value)) ? "true" : "false");
    Log("\nStrings\n-------\n");
    for (const nVXRes::cEnumParseInfo* e = kParseConfigStrings; e->name; ++e)
        Log("%s = %s\n", e->name, mFacts.strings[size_t(e->value)].ToChar());
    Log("\nNumbers\n-------\n");
    for (const nVXRes::cEnumParseInfo* e = kParseConfigNumbers; e->name; ++e)
        Log("%s = %g\n", e->name, double(mFacts.numbers[size_t(e->value)]));
    Log("\n");
}

void cVX9ConfigRuleManager::LogOptions() {
    Log("Options\n-------\n");
    const VX9Preferences* preferences = QP::spVX9 ? QP::spVX9->GetPreferences() : nullptr;
    for (const uint32 group : kLoggedGroups) {
        const int current = preferences ? PreferenceSetting(preferences->video, group) : -1;
        // The label fills 21 columns and a blank follows; the visual effects line has always stood
        // one column to the left of the others ("Visual Effects       current:"), and readers of
        // the log look for its lines as they stand.
        const int width = group == 0 ? 20 : 21;
        if (current >= 0)
            Log("%-*s current: %3d recommended: %3u\n", width, VX9OptionGroupLabel(group), current,
                GetOptionGroupAutoSetting(group));
        else
            Log("%-*s recommended: %3u\n", width, VX9OptionGroupLabel(group),
                GetOptionGroupAutoSetting(group));
    }
    Log("\nProperties\n-------\n");
    if (!mRenderProperties)
        return;
    for (uint32 id = 0; id < mRenderProperties->NumBoolProperties(); ++id)
        Log("%s = %s\n", mRenderProperties->NameFromBoolPropertyID(id),
            mRenderProperties->BoolValue(id) ? "true" : "false");
    Log("\n");
    for (uint32 id = 0; id < mRenderProperties->NumIntProperties(); ++id)
        Log("%s = %d\n", mRenderProperties->NameFromIntPropertyID(id), mRenderProperties->IntValue(id));
    Log("\n");
    for (uint32 id = 0; id < mRenderProperties->NumFloatProperties(); ++id)
        Log("%s = %g\n", mRenderProperties->NameFromFloatPropertyID(id),
            double(mRenderProperties->FloatValue(id)));
}

cIKWUnknown* KWCOM_CreatecVX9ConfigRuleManager() {
    return static_cast<cIVX9ConfigRuleManager*>(new cVX9ConfigRuleManager);
}
