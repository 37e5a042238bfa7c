// The two text scales of log thresholds: "filterLevel" texts (how much to filter out) and
// "logLevel" texts (how much to show), with the same seven names in the same order. Names are
// compared ignoring case; a text that begins with a decimal digit gives its value + 1.
#pragma once

#include "framework/commands/log/kw_log.h"

namespace nKWLog {

// "none" 0x7FFFFFFF, "all" 0, "errors" 1 … "debug" 7; digits n give n + 1 (at most 0x7FFFFFFF);
// anything else, an empty text and null give -1.
int32 FilterLevelFromString(const char* text);
// "none" 0, "all" 0x7FFFFFFF, "errors" 2 … "debug" 8; digits n give n + 1 (at most 0x7FFFFFFF);
// anything else, an empty text and null give -1.
int32 LogLevelFromString(const char* text);
// "none", "all", the names of 1 to 7, else "invalid filter level".
const char* StringFromFilterLevel(int32 threshold);
// "none", "all", the names of 2 to 8, else "invalid filter level".
const char* StringFromLogLevel(int32 threshold);
// A threshold as the level dumps show it: StringFromLogLevel, after ">= " unless it is 0 or
// 0x7FFFFFFF.
void DescribeThreshold(int32 threshold, cJNString& out);
// Appends the threshold lines of a level dump: "All unspecified groups showing " and the default
// threshold, then "Group '<name>' showing " and its threshold for each group, one line each.
void AppendThresholdLines(int32 defaultThreshold, const tGroupThresholds& groups, cJNString& text);

} // namespace nKWLog
