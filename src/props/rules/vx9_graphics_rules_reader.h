// Reads the graphics rules and says which of them fit the machine. One run parses "Graphics
// Rules.sgr" from the data folder (required) and "Graphics Options.sgr" from the user data folder
// (optional) with a file parser made through the object model and a cVX9RuleParser given the
// display adapter's ids; on success it takes over the rules and option groups, on failure it keeps
// the previous ones. Included files are confined to those two folders. A rule with a line that did
// not parse is dropped with the rules nested in it. By default a failing line ends its file (the
// data packer's check); with SetSkipBrokenLines the file goes on after it (the game's start-up),
// and the messages, each naming file and line, are kept.
//
// Evaluation (FittingRules, the data packer's and the tests' view): a rule fits when each flag it
// tests is as it requires, every "stringMatch" pattern matches (shell wildcards, letter case
// ignored), no "stringNotMatch" pattern does and every bound holds; with -any one satisfied
// condition is enough. A nested rule fits only inside a fitting rule. For the card name the rules
// see the name of the matched card line, else the GL renderer string, else "unknown", so that a
// rule for an unlisted or software renderer can be written. The game's configuration-rule manager
// (gdriver/config) evaluates the same rules with its own machine facts.
#pragma once

#include <vector>

#include "props/rules/vx9_config_rule.h"
#include "util/text/jn_string.h"

class cIVX9RenderProperties;

inline constexpr const char kVX9GraphicsRulesFileName[] = "Graphics Rules.sgr";
inline constexpr const char kVX9GraphicsOptionsFileName[] = "Graphics Options.sgr";

// What the rules test about the machine.
struct tVX9MachineInfo {
    uint32 flags = 0; // bit n = flag n of tVX9ConfigFlags
    cJNString strings[kVX9ConfigStringCount];
    int numbers[kVX9ConfigNumberCount] = {};
};

class cVX9GraphicsRulesReader {
public:
    cVX9GraphicsRulesReader();
    ~cVX9GraphicsRulesReader();
    cVX9GraphicsRulesReader(const cVX9GraphicsRulesReader&) = delete;
    cVX9GraphicsRulesReader& operator=(const cVX9GraphicsRulesReader&) = delete;

    // Folders with their trailing '/'.
    void SetDataDirectory(const cJNString& folder) { mDataDirectory = folder; }
    void SetUserDataDirectory(const cJNString& folder) { mUserDataDirectory = folder; }
    // The adapter's ids; without a call, a run reads them with VX9ReadDisplayAdapterIds.
    void SetAdapterIds(uint32 vendorId, uint32 deviceId);
    // No ids at all: no vendor block can match.
    void SetNoAdapterIds();
    // Failing lines are skipped (their rules dropped) instead of ending their file.
    void SetSkipBrokenLines(bool skip) { mSkipBrokenLines = skip; }
    // GL_VENDOR and GL_RENDERER of the driver's context, for adapters no card line names.
    void SetGLStrings(const cJNString& vendor, const cJNString& renderer);
    void SetFirstRun(bool firstRun) { mFirstRun = firstRun; }
    // Null takes the application's render properties.
    void SetRenderProperties(cIVX9RenderProperties* properties);

    // One run over the two files. False, with the previous rules kept, when the rules file failed or
    // no file parser can be made; ErrorText says why.
    bool ReadRules();
    const cJNString& ErrorText() const { return mErrorText; }
    // Of the last run: the messages of the lines skipped, and the names of the rules dropped.
    const std::vector<cJNString>& SkippedLines() const { return mSkippedLines; }
    const std::vector<cJNString>& DroppedRules() const { return mDroppedRules; }

    const std::vector<cVX9ConfigRule>& Rules() const { return mRules; }
    const std::vector<cVX9OptionGroup>& OptionGroups() const { return mOptionGroups; }
    bool CardMatched() const { return mCardMatched; }
    // "vendor, card" as the rules named them.
    const cJNString& AdapterDescription() const { return mAdapterDescription; }

    // The machine as the rules see it: the card name filled in as described above.
    tVX9MachineInfo SeenMachine(const tVX9MachineInfo& machine) const;
    bool RuleFits(const cVX9ConfigRule& rule, const tVX9MachineInfo& seen) const;
    // Indices of the fitting rules, in file order.
    std::vector<uint32> FittingRules(const tVX9MachineInfo& machine) const;

private:
    cJNString mDataDirectory;
    cJNString mUserDataDirectory;
    bool mAdapterIdsSet = false;
    bool mNoAdapterIds = false;
    bool mSkipBrokenLines = false;
    std::vector<cJNString> mSkippedLines;
    std::vector<cJNString> mDroppedRules;
    uint32 mVendorId = 0;
    uint32 mDeviceId = 0;
    cJNString mGLVendor;
    cJNString mGLRenderer;
    bool mFirstRun = false;
    cIVX9RenderProperties* mRenderProperties = nullptr; // held
    cJNString mErrorText;
    std::vector<cVX9ConfigRule> mRules;
    std::vector<cVX9OptionGroup> mOptionGroups;
    bool mCardMatched = false;
    cJNString mCardName;
    cJNString mAdapterDescription;
};
