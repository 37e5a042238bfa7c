// The words that give a UI script its structure, as the UI script service's interpreter knows
// them: the legacy window tag, the opening and closing of a window's children, and the words of a
// definition. A reader of script text without the service adds them to its interpreter.
#pragma once

#include <utility>

#include "ui/script/terp/script_interfaces.h"
#include "util/text/jn_string.h"

namespace uiscripttest {

inline constexpr uint32 kLegacyWindowTag = 0xfa450242;

inline void AddStructureWords(cIKWScriptTerp* terp) {
    for (auto [word, number] : {std::pair<const char*, uint32>{"LEGACY", kLegacyWindowTag},
                                {"children", 1},
                                {"/children", 2},
                                {"define", 3},
                                {"name", 4},
                                {"val", 5}})
        terp->AddToken(cJNString(word), number);
}

} // namespace uiscripttest
