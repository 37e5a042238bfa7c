#include "script/server/kw_lua5_debug_info.h"

#include <cstring>

#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"

namespace {

void SourceName(const char* source, cJNString& out) {
    if (source == nullptr)
        source = "";
    out = (*source == '@') ? source + 1 : source;
}

// The value on top of the stack as a variant.
void ValueOf(lua_State* L, cJNVariant& out) {
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
        out.SetValFloat64(lua_tonumber(L, -1));
        break;
    case LUA_TBOOLEAN:
        out.SetValBool(lua_toboolean(L, -1) != 0);
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out.SetValString(cJNString(text, static_cast<uint32>(length)));
        break;
    }
    default:
        out = cJNVariant();
        break;
    }
}

// Whether the call level exists, and its record. The interpreter answers a negative level with the
// record of a call lost to tail calls, which no caller means: there is no such level.
bool LevelExists(lua_State* L, int32 level, lua_Debug& ar) {
    return level >= 0 && lua_getstack(L, level, &ar) != 0;
}

// The current line of the level. A script thread that the server's line hook stopped has not begun
// the line the hook saw: for the innermost level the interpreter tells the line of the instruction
// before it (or none, at a function's first instruction), so the line the server noted at the stop
// is the one. A thread that yielded itself has the native yield function innermost.
int32 CurrentLine(cIKWLua5Thread* thread, lua_State* L, int32 level, const lua_Debug& ar) {
    if (level != 0 || lua_status(L) != LUA_YIELD || ar.what == nullptr || std::strcmp(ar.what, "C") == 0)
        return ar.currentline;
    const auto* record = static_cast<const cKWLuaScriptServer::LuaThreadData*>(thread->GetUserContext());
    if (record == nullptr || record->thread.get() != thread || !record->stoppedAtLine)
        return ar.currentline;
    return record->lastLine;
}

} // namespace

int32 cKWLua5DebugInfo::GetCallStackDepth(cIKWLua5Thread* thread) const {
    lua_State* L = thread ? thread->GetContext() : nullptr;
    if (L == nullptr)
        return 0;
    lua_Debug ar;
    int32 depth = 0;
    while (lua_getstack(L, depth, &ar))
        ++depth;
    return depth;
}

bool cKWLua5DebugInfo::GetCurrentScriptNameAndLine(cIKWLua5Thread* thread, int32 level, cJNString& name,
                                                   int32& line) const {
    lua_State* L = thread ? thread->GetContext() : nullptr;
    lua_Debug ar;
    if (L == nullptr || !LevelExists(L, level, ar) || !lua_getinfo(L, "Sl", &ar))
        return false;
    SourceName(ar.source, name);
    line = CurrentLine(thread, L, level, ar);
    return true;
}

bool cKWLua5DebugInfo::GetCallStackEntryList(cIKWLua5Thread* thread, std::vector<CallStackEntry>& out) const {
    out.clear();
    lua_State* L = thread ? thread->GetContext() : nullptr;
    if (L == nullptr)
        return false;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "nSl", &ar))
            break;
        CallStackEntry entry;
        entry.source = ar.source ? ar.source : "";
        entry.currentLine = CurrentLine(thread, L, level, ar);
        entry.functionName = ar.name ? ar.name : "";
        entry.lineDefined = ar.linedefined;
        out.push_back(std::move(entry));
    }
    return !out.empty();
}

void cKWLua5DebugInfo::GetVariableDataList(cIKWLua5Thread* thread, int32 classes, int32 level,
                                           std::vector<VariableData>& out, bool withValues) const {
    out.clear();
    lua_State* L = thread ? thread->GetContext() : nullptr;
    lua_Debug ar;
    if (L == nullptr || !LevelExists(L, level, ar) || !lua_checkstack(L, 2))
        return;
    // Each of lua_getlocal and lua_getupvalue pushes the n-th variable's value, or answers null
    // past the last one.
    auto take = [&](int32 varClass, const char* name) {
        VariableData data;
        data.varClass = varClass;
        data.type = lua_type(L, -1);
        data.name = name;
        if (withValues)
            ValueOf(L, data.value);
        lua_pop(L, 1);
        out.push_back(std::move(data));
    };
    if (classes & kLocal) {
        for (int n = 1; const char* name = lua_getlocal(L, &ar, n); ++n)
            take(kLocal, name);
    }
    if ((classes & kUpvalue) && lua_getinfo(L, "f", &ar)) {
        for (int n = 1; const char* name = lua_getupvalue(L, -1, n); ++n)
            take(kUpvalue, name);
        lua_pop(L, 1);
    }
}

void cKWLua5DebugInfo::ConvertClassToString(int32 varClass, cJNString& out) {
    switch (varClass) {
    case kLocal:
        out = "local";
        break;
    case kGlobal:
        out = "global";
        break;
    case kUpvalue:
        out = "Upvalue";
        break;
    default:
        out = "<unknown>";
        break;
    }
}

void cKWLua5DebugInfo::ConvertTypeToString(int32 type, cJNString& out) {
    static constexpr const char* kNames[] = {"nil",   "boolean", "light user data", "number",   "string",
                                             "table", "function", "user data",      "thread"};
    out = (type >= 0 && type <= 8) ? kNames[type] : "<unknown>";
}
