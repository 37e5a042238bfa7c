// The user-interface functions of advice scripts (the last 9 entries of the extension list): tool,
// button and window commands to the city view. Without a city view, or with an unsuitable
// argument, they do nothing.
#include "script/advice/advice_script_host.h"
#include "script/advice/lua_extension_list.h"
#include "script/lua/kw_lua5.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_support.h"
#include "script/resources/vx_lua_help.h"

namespace {

constexpr uint32 kCommandMessage = 3;
constexpr uint32 kCatalogCommand = 0x49D993D4;
constexpr uint32 kToolButtonCommand = 0x287259F6;

// The last argument as an unsigned id, when it has the Lua type number (text does not count).
bool NumberArgument(lua_State* L, uint32& value) {
    if (lua_gettop(L) < 1 || lua_type(L, -1) != LUA_TNUMBER)
        return false;
    value = VXLuaHelp::ToUint32(lua_tonumber(L, -1));
    return true;
}

int PlopItem(lua_State* L, uint32 toolKind) {
    uint32 item = 0;
    if (NumberArgument(L, item))
        VX9AdviceScriptHost().SendViewMessage(kCommandMessage, kCatalogCommand, toolKind, item);
    return 0;
}

int OpenWindow(lua_State* L, uint32 windowMessage) {
    uint32 value = 0;
    if (NumberArgument(L, value))
        VX9AdviceScriptHost().SendViewMessage(windowMessage, value, 0, 0);
    return 0;
}

int LUAExtension_tool_plop_network(lua_State* L) {
    return PlopItem(L, 0x4A2B2467);
}
int LUAExtension_tool_plop_zone(lua_State* L) {
    return PlopItem(L, 0x4A2B2466);
}
int LUAExtension_tool_plop_building(lua_State* L) {
    return PlopItem(L, 0x6A2B245F);
}
int LUAExtension_tool_plop_flora(lua_State* L) {
    return PlopItem(L, 0xEA5AD08D);
}

int LUAExtension_tool_button(lua_State* L) {
    if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TNUMBER)
        return 0;
    const int32 id = VXLuaHelp::ToSint32Truncating(lua_tonumber(L, 1));
    if (id != 0)
        VX9AdviceScriptHost().SendViewFilterMessage(kCommandMessage, kToolButtonCommand, static_cast<uint32>(id), 0);
    return 0;
}

int LUAExtension_window_budget(lua_State* L) {
    return OpenWindow(L, 0xEA5BDFBC);
}
int LUAExtension_window_map(lua_State* L) {
    return OpenWindow(L, 0x6A5BDFCD);
}
int LUAExtension_window_graph(lua_State* L) {
    return OpenWindow(L, 0x6A720993);
}

int LUAExtension_window_query(lua_State* L) {
    const int32 subjectTag = VX9AdviceScriptHost().GetDataTag(0);
    cIKWLua5Thread* thread = KWLua5ThreadOf(L);
    if (lua_gettop(L) < 1 || lua_type(L, -1) != LUA_TUSERDATA || lua_touserdata(L, -1) == nullptr ||
        subjectTag < 1 || thread == nullptr || thread->Tag(-1) != subjectTag)
        return 0;
    auto* subject = static_cast<cIVX9AdviceSubject*>(thread->ToUserTag(-1));
    if (subject != nullptr && subject->GetObjectA() != nullptr)
        VX9AdviceScriptHost().OpenQueryDialog(subject->GetObjectA());
    return 0;
}

} // namespace

namespace nsAdviceAPI {

void cLUAExtensionsCollectorUI::Append(std::vector<cLUAExtensionEntry>& list) {
    const cLUAExtensionEntry entries[] = {
        {"tool_plop_network", &LUAExtension_tool_plop_network, false},
        {"tool_plop_zone", &LUAExtension_tool_plop_zone, false},
        {"tool_plop_building", &LUAExtension_tool_plop_building, false},
        {"tool_plop_flora", &LUAExtension_tool_plop_flora, false},
        {"tool_button", &LUAExtension_tool_button, false},
        {"window_budget", &LUAExtension_window_budget, false},
        {"window_map", &LUAExtension_window_map, false},
        {"window_query", &LUAExtension_window_query, false},
        {"window_graph", &LUAExtension_window_graph, false},
    };
    list.insert(list.end(), std::begin(entries), std::end(entries));
}

} // namespace nsAdviceAPI
