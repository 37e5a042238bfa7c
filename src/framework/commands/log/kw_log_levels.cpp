#include "framework/commands/log/kw_log_levels.h"

#include "framework/commands/log/kw_log.h"
#include "util/text/jn_string.h"

namespace nKWLog {
namespace {

// Rows 1 to 7 of both scales.
constexpr const char* kNames[] = {"errors", "errorsPlus", "warnings", "warningsPlus",
                                  "info",   "infoPlus",   "debug"};
constexpr int32 kNameCount = 7;
constexpr const char* kInvalid = "invalid filter level";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of the leading decimal digits + 1, saturated so that long digit runs cannot overflow.
int32 DigitsPlusOne(const char* text) {
    int64 value = 0;
    for (const char* p = text; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value >= kAllLevels)
            return kAllLevels;
    }
    return static_cast<int32>(value + 1);
}

// The row of a name (1 to 7), 0 for "none", -1 for "all", -2 for anything else.
int32 Row(const char* text) {
    if (JNStricmpAImp(text, "none") == 0)
        return 0;
    if (JNStricmpAImp(text, "all") == 0)
        return -1;
    for (int32 i = 0; i < kNameCount; ++i) {
        if (JNStricmpAImp(text, kNames[i]) == 0)
            return i + 1;
    }
    return -2;
}

} // namespace

int32 FilterLevelFromString(const char* text) {
    if (text == nullptr || *text == '\0')
        return -1;
    if (IsDigit(*text))
        return DigitsPlusOne(text);
    const int32 row = Row(text);
    if (row == 0)
        return kAllLevels;
    if (row == -1)
        return 0;
    return row > 0 ? row : -1;
}

int32 LogLevelFromString(const char* text) {
    if (text == nullptr || *text == '\0')
        return -1;
    if (IsDigit(*text))
        return DigitsPlusOne(text);
    const int32 row = Row(text);
    if (row == 0)
        return 0;
    if (row == -1)
        return kAllLevels;
    return row > 0 ? row + 1 : -1;
}

const char* StringFromFilterLevel(int32 threshold) {
    if (threshold == kAllLevels)
        return "none";
    if (threshold == 0)
        return "all";
    if (threshold >= 1 && threshold <= kNameCount)
        return kNames[threshold - 1];
    return kInvalid;
}

const char* StringFromLogLevel(int32 threshold) {
    if (threshold == 0)
        return "none";
    if (threshold == kAllLevels)
        return "all";
    if (threshold >= 2 && threshold <= kNameCount + 1)
        return kNames[threshold - 2];
    return kInvalid;
}

void DescribeThreshold(int32 threshold, cJNString& out) {
    out = (threshold == 0 || threshold == kAllLevels) ? "" : ">= ";
    out += StringFromLogLevel(threshold);
}

void AppendThresholdLines(int32 defaultThreshold, const tGroupThresholds& groups, cJNString& text) {
    cJNString description;
    DescribeThreshold(defaultThreshold, description);
    text += "All unspecified groups showing ";
    text += description;
    text += "\n";
    for (const auto& [group, threshold] : groups) {
        DescribeThreshold(threshold, description);
        text += "Group '";
        text += group;
        text += "' showing ";
        text += description;
        text += "\n";
    }
}

} // namespace nKWLog
