// The extension functions of advice scripts: one program-wide list of (name, function, global)
// entries, the 38 advice functions first and the 9 user-interface functions after them. Each
// collector appends its entries; the list is built on first use, so no static constructor order
// matters. The advisor system installs the list into its script states (InstallLUAExtensions).
#pragma once

#include <vector>

struct lua_State;
class cIVXLua;

namespace nsAdviceAPI {

using tLuaFunction = int (*)(lua_State*);

struct cLUAExtensionEntry {
    const char* name;
    tLuaFunction function;
    bool global; // false: a field of the global table "game"; true: a global
};

// The whole list, read-only.
const std::vector<cLUAExtensionEntry>& gLUAExtensions();

// The advice functions (6.108 order) and the user-interface functions appended after them.
struct cLUAExtensionsCollector {
    static void Append(std::vector<cLUAExtensionEntry>& list);
};
struct cLUAExtensionsCollectorUI {
    static void Append(std::vector<cLUAExtensionEntry>& list);
};

// Installs the entries whose global flag equals `global`: each is bound to the global "_tf_" and
// then stored under its name in the table "game" or among the globals. Entries for "game" are
// skipped while that global is not a table. The stack top is restored.
void InstallLUAExtensions(cIVXLua* script, bool global);

} // namespace nsAdviceAPI
