#include "script/advice/lua_extension_list.h"

#include "script/lua/lua5_support.h"
#include "script/vx_lua.h"

namespace nsAdviceAPI {

const std::vector<cLUAExtensionEntry>& gLUAExtensions() {
    static const std::vector<cLUAExtensionEntry> list = [] {
        std::vector<cLUAExtensionEntry> entries;
        cLUAExtensionsCollector::Append(entries);
        cLUAExtensionsCollectorUI::Append(entries);
        return entries;
    }();
    return list;
}

void InstallLUAExtensions(cIVXLua* script, bool global) {
    if (script == nullptr)
        return;
    const int32 top = script->GetTop();
    for (const cLUAExtensionEntry& entry : gLUAExtensions()) {
        if (entry.global != global)
            continue;
        script->PushCClosure(entry.function, 0);
        script->SetGlobal("_tf_");
        if (global) {
            script->GetGlobal("_tf_");
            script->SetGlobal(entry.name);
            continue;
        }
        script->GetGlobal("game");
        if (script->IsTable(-1)) {
            script->PushString(entry.name);
            script->GetGlobal("_tf_");
            script->RawSet(-3);
        }
        script->Pop(1);
    }
    script->SetTop(top);
}

} // namespace nsAdviceAPI
