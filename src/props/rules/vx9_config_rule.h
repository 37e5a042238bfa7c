// What the graphics-rules parser builds for the configuration-rule manager: rules (conditions on
// the machine plus render property values to apply), option groups (numbered sets of values the
// player can choose from), and the keys the conditions name.
#pragma once

#include <utility>
#include <vector>

#include "props/rules/value_parsers.h"
#include "util/text/jn_string.h"

// Machine flags a rule can require ("has") or exclude ("hasNo"); bit n of the masks.
enum tVX9ConfigFlags : uint32 {
    kVX9ConfigHardwareDriver = 0,
    kVX9ConfigDXT = 1,
    kVX9ConfigFullscreen = 2,
    kVX9ConfigMMX = 3,
    kVX9ConfigFPU = 4,
    kVX9ConfigBackingStore = 5,
    kVX9ConfigForcedFSAA = 6,
};

enum tVX9ConfigStrings : uint32 {
    kVX9ConfigUserName = 0,
    kVX9ConfigAppName,
    kVX9ConfigVersion,
    kVX9ConfigOSVersion,
    kVX9ConfigComputerName,
    kVX9ConfigCPU,
    kVX9ConfigKGLDriverName,
    kVX9ConfigKGLDriverVersion,
    kVX9ConfigDriverName,
    kVX9ConfigDriverVersion,
    kVX9ConfigCardName,
    kVX9ConfigCardVersion,
    kVX9ConfigCardIdentity,
    kVX9ConfigSoundDriverName,
    kVX9ConfigSoundCardName,
    kVX9ConfigBuildType,
    kVX9ConfigStringCount
};

enum tVX9ConfigNumbers : uint32 {
    kVX9ConfigCpuSpeed = 0,
    kVX9ConfigMemory,
    kVX9ConfigFreeMemory,
    kVX9ConfigScreenWidth,
    kVX9ConfigScreenHeight,
    kVX9ConfigScreenBPP,
    kVX9ConfigVideoMemory,
    kVX9ConfigTextureMemory,
    kVX9ConfigTextureStages,
    kVX9ConfigBogoFPS,
    kVX9ConfigBogoMPPS,
    kVX9ConfigNumberCount
};

extern const nVXRes::cEnumParseInfo kParseConfigFlags[];
extern const nVXRes::cEnumParseInfo kParseConfigStrings[];
extern const nVXRes::cEnumParseInfo kParseConfigNumbers[];

struct cVX9PropertySet {
    std::vector<std::pair<int, bool>> bools;
    std::vector<std::pair<int, int>> ints;
    std::vector<std::pair<int, float>> floats;

    bool empty() const { return bools.empty() && ints.empty() && floats.empty(); }
};

struct cVX9OptionGroup {
    std::vector<cVX9PropertySet> options; // index = option number
};

struct cVX9ConfigRule {
    cJNString name{"unknown"};
    uint32 depth = 0; // rules open around it when it opened
    bool partial = false;
    bool any = false;
    uint32 requiredFlags = 0;
    uint32 testedFlags = 0;
    std::vector<std::pair<tVX9ConfigStrings, cJNString>> mustMatch;
    std::vector<std::pair<tVX9ConfigStrings, cJNString>> mustNotMatch;
    std::vector<std::pair<tVX9ConfigNumbers, int>> lowerBounds;
    std::vector<std::pair<tVX9ConfigNumbers, int>> upperBounds;
    cVX9PropertySet properties;
    std::vector<std::pair<uint32, uint32>> options; // (group, option)
    bool broken = false; // a line of the rule failed to parse
};

// Removes the rules marked broken together with the rules nested in them (which cannot be judged
// without their enclosing rule); the names of the removed rules are appended to `removed`.
void VX9DropBrokenRules(std::vector<cVX9ConfigRule>& rules, std::vector<cJNString>* removed);
