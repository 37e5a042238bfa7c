// The graphics configuration rules of the running game: the machine's facts (flags, strings and
// numbers about the driver, the card, the memory, the screen and the processor), the rule files
// read through the command language, the rules applied to the render properties, the option
// groups the video settings choose from with the setting the rules recommend for each, and a log of
// all of it under the user's folder.
//
// The facts of the card come from the 3D driver's description text (GL_VENDOR and GL_RENDERER of
// its context, and the adapter's PCI ids when the system names them): Mesa's llvmpipe and softpipe
// are known by their renderer name, a real card by its ids as well.
//
// Rules are visited in file order. Among rules at one level the first full rule that applies ends
// the search at that level (later siblings and their nested rules are skipped) while its own nested
// rules are still visited; a partial rule never ends the search; the nested rules of a rule that
// does not apply are skipped. A rule file that cannot be read at all gives three built-in fallback
// rules; a rule with a line that does not parse is dropped alone (with its nested rules), and the
// log names the file and line.
#pragma once

#include <string>
#include <vector>

#include "ground/kw_unknown.h"
#include "props/rules/vx9_config_rule.h"
#include "props/rules/vx9_config_rule_manager_interface.h"
#include "util/text/jn_string.h"

class cIKWGDriver;

// The facts the rules test.
struct tVX9ConfigFacts {
    uint32 flags = 0; // bit n = flag n of tVX9ConfigFlags
    cJNString strings[kVX9ConfigStringCount];
    float numbers[kVX9ConfigNumberCount] = {};
};

// The labels of the video option groups in the log, "" for groups it does not name.
const char* VX9OptionGroupLabel(uint32 group);
// A machine name made safe as a part of a file name: letters, digits, '.', '_' and '-' kept, every
// other byte '_', at most 64 bytes, "computer" when nothing is left (or only dots).
std::string VX9SafeFileNamePart(const char* name);
// Whether the "writeLog" switch's value keeps the log: anything but "off" in any letter case.
bool VX9WriteLogSwitchAllowsLog(const char* value);

class cVX9ConfigRuleManager final : public cIVX9ConfigRuleManager, public cJNUnknown {
public:
    cVX9ConfigRuleManager();
    cVX9ConfigRuleManager(const cVX9ConfigRuleManager&) = delete;
    cVX9ConfigRuleManager& operator=(const cVX9ConfigRuleManager&) = delete;

    // ---- cIKWUnknown ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    // ---- cIVX9ConfigRuleManager ----
    // Keeps the properties, gathers the facts and reads the rule files (the fallback rules when
    // they cannot be read). Always true: a damaged rule file never stops the game.
    bool Init(cIVX9RenderProperties* properties) override;
    // Applies the rules, writing the log unless the command line says "-writeLog:off".
    bool SetOptionsFromConfiguration() override;
    // Applies that setting of the group to the render properties; false (nothing done) for a group
    // or setting there is not.
    bool ApplyOptionGroupSetting(tVX9VideoOptionGroup group, tVX9VideoSetting setting) override;
    // The setting the rules recommend; 0 for a group beyond the list.
    tVX9VideoSetting GetOptionGroupAutoSetting(tVX9VideoOptionGroup group) override;

    // Gathers the facts again and writes them to `path`; false when the file cannot be written.
    bool LogConfigurationToFile(const char* path);

    // Where the facts and files come from; by default the running game (the graphic system's driver
    // or the cached one, the application's folders, preferences and command line).
    void SetDriver(cIKWGDriver* driver) { mDriver = driver; }
    // Folders with or without their trailing '/'.
    void SetFolders(const std::string& dataFolder, const std::string& userFolder);
    void SetFirstRun(bool firstRun) { mFirstRunSet = true, mFirstRun = firstRun; }
    // The value of the "writeLog" switch as the command line would give it; null for no switch.
    void SetWriteLogSwitch(const char* value);
    // Facts to use instead of asking the machine.
    void SetFacts(const tVX9ConfigFacts& facts) { mFactsGiven = true, mFacts = facts; }

    const tVX9ConfigFacts& Facts() const { return mFacts; }
    const std::vector<cVX9ConfigRule>& Rules() const { return mRules; }
    const std::vector<cVX9OptionGroup>& OptionGroups() const { return mOptionGroups; }
    bool UsingFallbackRules() const { return mFallback; }
    // The names of the rules applied by the last SetOptionsFromConfiguration, in order.
    const std::vector<std::string>& AppliedRules() const { return mApplied; }
    // The log file of the last SetOptionsFromConfiguration; empty when none was written.
    const std::string& LogPath() const { return mLogPath; }
    // The rule lines skipped while reading, each naming file and line.
    const std::vector<std::string>& SkippedLines() const { return mSkipped; }

private:
    ~cVX9ConfigRuleManager() override;

    void GatherInformation();
    bool ParseConfigFile();
    void SetFallbackRules();
    void ApplyRules();
    bool RuleApplies(const cVX9ConfigRule& rule) const;
    bool RuleAppliesMatchAll(const cVX9ConfigRule& rule) const;
    bool RuleAppliesMatchAny(const cVX9ConfigRule& rule) const;
    void ApplyPropertySet(const cVX9PropertySet& set);
    void LogConfigInfo();
    void LogOptions();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    cIKWGDriver* Driver() const;
    std::string DataFolder() const;
    std::string UserFolder() const;
    bool LoggingWanted() const;

    std::vector<cVX9ConfigRule> mRules;
    std::vector<cVX9OptionGroup> mOptionGroups;
    std::vector<uint32> mAutoSettings; // by group
    tVX9ConfigFacts mFacts;
    cIVX9RenderProperties* mRenderProperties = nullptr; // held
    bool mFallback = false;
    std::vector<std::string> mSkipped;
    std::vector<std::string> mDropped;
    std::vector<std::string> mApplied;
    std::string mLogPath;
    std::string mLog; // the text being written
    bool mLogging = false;

    cIKWGDriver* mDriver = nullptr;
    std::string mDataFolder;
    std::string mUserFolder;
    bool mFoldersSet = false;
    bool mFirstRunSet = false;
    bool mFirstRun = false;
    bool mWriteLogSet = false;
    bool mWriteLogPresent = false;
    std::string mWriteLog;
    bool mFactsGiven = false;
};

// The object model's factory of the manager (class kVX9ConfigRuleManagerCLSID).
cIKWUnknown* KWCOM_CreatecVX9ConfigRuleManager();
uint32 KWCOM_cVX9ConfigRuleManagerCLSID();
