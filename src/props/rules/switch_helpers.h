// Switches of command-language lines. A switch is an argument other than the command word of at
// least two characters, "-" or "+" followed by a letter ("-5" is a number). A switch that still
// starts with "-" is unhandled; a command takes one by changing its "-" into "+", so that what is
// left unhandled afterwards can be reported.
#pragma once

#include <vector>

#include "util/text/jn_string.h"

namespace nVXRes {

bool IsSwitch(const cJNString& argument);
bool IsUnhandledSwitch(const cJNString& argument);

// The index of the first argument equal to "-" + name, or -1.
int FindSwitchIndex(const std::vector<cJNString>& args, const char* name);
// False when the switch is missing. Otherwise marks it handled and collects the indices of the
// arguments that follow it up to the next switch; fewer than minCount raise "Expecting at least %d
// arguments for -%s".
bool FindSwitchArgumentIndices(std::vector<int>* out, std::vector<cJNString>& args, const char* name,
                               int minCount);
// The indices from 1 up to the first switch; fewer than minCount raise "Expecting at least %d
// arguments". Returns the count.
int FindNonSwitchIndices(std::vector<int>* out, const std::vector<cJNString>& args, int minCount);
bool UnhandledSwitchesArePresent(const std::vector<cJNString>& args);
bool FindUnhandledSwitchIndices(std::vector<int>* out, const std::vector<cJNString>& args);

} // namespace nVXRes
