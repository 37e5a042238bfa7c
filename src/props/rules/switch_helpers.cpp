#include "props/rules/switch_helpers.h"

#include <cstring>

#include "props/rules/argument_splitting.h"
#include "props/rules/parse_error.h"

namespace nVXRes {

bool IsSwitch(const cJNString& argument) {
    return argument.Strlen() >= 2 && IsCharIn(argument.Data()[0], kSwitchChars) &&
           IsAsciiLetter(argument.Data()[1]);
}

bool IsUnhandledSwitch(const cJNString& argument) {
    return IsSwitch(argument) && IsCharIn(argument.Data()[0], kUnprocessedSwitchChars);
}

int FindSwitchIndex(const std::vector<cJNString>& args, const char* name) {
    cJNString wanted("-");
    wanted.Append(name, static_cast<uint32>(std::strlen(name)));
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

bool FindSwitchArgumentIndices(std::vector<int>* out, std::vector<cJNString>& args, const char* name,
                               int minCount) {
    out->clear();
    int at = FindSwitchIndex(args, name);
    if (at < 0)
        return false;
    args[static_cast<size_t>(at)].Replace(0, "+", 1);
    for (size_t i = static_cast<size_t>(at) + 1; i < args.size() && !IsSwitch(args[i]); ++i)
        out->push_back(static_cast<int>(i));
    if (static_cast<int>(out->size()) < minCount)
        throw cParseError("Expecting at least %d arguments for -%s", minCount, name);
    return true;
}

int FindNonSwitchIndices(std::vector<int>* out, const std::vector<cJNString>& args, int minCount) {
    out->clear();
    for (size_t i = 1; i < args.size() && !IsSwitch(args[i]); ++i)
        out->push_back(static_cast<int>(i));
    if (static_cast<int>(out->size()) < minCount)
        throw cParseError("Expecting at least %d arguments", minCount);
    return static_cast<int>(out->size());
}

bool UnhandledSwitchesArePresent(const std::vector<cJNString>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (IsUnhandledSwitch(args[i]))
            return true;
    }
    return false;
}

bool FindUnhandledSwitchIndices(std::vector<int>* out, const std::vector<cJNString>& args) {
    out->clear();
    for (size_t i = 1; i < args.size(); ++i) {
        if (IsUnhandledSwitch(args[i]))
            out->push_back(static_cast<int>(i));
    }
    return !out->empty();
}

} // namespace nVXRes
