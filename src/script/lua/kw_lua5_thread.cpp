#include "script/lua/kw_lua5_thread.h"

#include "script/lua/kw_lua5_state.h"

#include <cmath>
#include <cstring>

#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_compat_lua4.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_support.h"
#include "script/lua/lua5_thread_lib.h"
#include "util/text/jn_string.h"

namespace nsIKWLua5 {

cStackPosSaver::cStackPosSaver(cIKWLua5Thread* thread) : mTop(thread ? thread->GetTop() : 0), mThread(thread) {
    if (mThread)
        mThread->AddRef();
}

cStackPosSaver::~cStackPosSaver() {
    if (mThread) {
        mThread->SetTop(mTop);
        mThread->Release();
    }
}

} // namespace nsIKWLua5

cKWLua5Thread::~cKWLua5Thread() {
    if (mpState)
        mpState->Release();
}

bool cKWLua5Thread::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWLua5ThreadIID) {
        *out = static_cast<cIKWLua5Thread*>(this);
        AddRef();
        return true;
    }
    return cJNUnknown::QueryInterface(iid, out);
}

namespace {

// In a sandboxed state the handler lives with the shared globals, which no script from a packed
// file can change: one such script silencing it would hide the failures of every other.
int RegisterAlert(lua_State* L) {
    KWLua5PushSharedGlobals(L);
    lua_pushstring(L, "_ALERT");
    lua_pushcfunction(L, &alert_lua_extension);
    lua_rawset(L, -3);
    return 0;
}

} // namespace

bool cKWLua5Thread::OnCreate(cIKWLua5* state, lua_State* thread, int32 id) {
    if (thread == nullptr)
        return false;
    // A new thread runs nothing, so nothing would catch an error raised on it: an allocation that
    // failed here (a script at its memory cap making a thread) would end the game. The
    // registration runs protected, and a thread it fails for is not made.
    if (lua_cpcall(thread, &RegisterAlert, nullptr) != 0) {
        lua_pop(thread, 1);
        return false;
    }
    if (state)
        state->AddRef();
    if (mpState)
        mpState->Release();
    mpState = state;
    mpOwnState = dynamic_cast<cKWLua5*>(state);
    mpNames = mpOwnState != nullptr ? &mpOwnState->GlobalNames() : nullptr;
    mpLua = thread;
    mpGuard = cKWLua5Guard::Of(thread);
    mID = id;
    return true;
}

bool cKWLua5Thread::OnDestroy() {
    mpLua = nullptr;
    mpGuard = nullptr;
    if (mpState) {
        cIKWLua5* state = mpState;
        mpState = nullptr;
        mpOwnState = nullptr;
        mpNames = nullptr;
        state->Release();
    }
    mID = -1;
    return true;
}

int32 cKWLua5Thread::Pause(int32 count) {
    return lua_yield(mpLua, count);
}

bool cKWLua5Thread::IsValid() {
    return mpLua != nullptr && KWLua5ThreadOf(mpLua) == this && mID != -1;
}

bool cKWLua5Thread::Destroy() {
    if (mpLua == nullptr)
        return false;
    nsKWLua5ThreadLib::cThreadRegistry* registry = nsKWLua5ThreadLib::RegistryOf(mpLua);
    return registry != nullptr && registry->DestroyThread(mpLua, mID);
}

int32 cKWLua5Thread::Status() {
    if (mpLua == nullptr || mID == -1)
        return kLua5ThreadInvalid;
    nsKWLua5ThreadLib::cThreadRegistry* registry = nsKWLua5ThreadLib::RegistryOf(mpLua);
    return registry ? registry->GetThreadStatus(mID) : kLua5ThreadInvalid;
}

int32 cKWLua5Thread::GetTop() { return lua_gettop(mpLua); }
void cKWLua5Thread::SetTop(int32 index) { lua_settop(mpLua, index); }
void cKWLua5Thread::PushValue(int32 index) { lua_pushvalue(mpLua, index); }
void cKWLua5Thread::Remove(int32 index) { lua_remove(mpLua, index); }
void cKWLua5Thread::Insert(int32 index) { lua_insert(mpLua, index); }
void cKWLua5Thread::Pop(int32 n) { lua_settop(mpLua, -n - 1); }
void cKWLua5Thread::Replace(int32 index) { lua_replace(mpLua, index); }
void cKWLua5Thread::Move(lua_State* target, int32 n) { lua_xmove(mpLua, target, n); }
bool cKWLua5Thread::GrowStack(int32 n) { return lua_checkstack(mpLua, n) != 0; }

int32 cKWLua5Thread::Type(int32 index) { return lua_type(mpLua, index); }
const char* cKWLua5Thread::TypeName(int32 type) { return lua_typename(mpLua, type); }
bool cKWLua5Thread::IsNumber(int32 index) { return lua_isnumber(mpLua, index) != 0; }
bool cKWLua5Thread::IsString(int32 index) { return lua_isstring(mpLua, index) != 0; }
bool cKWLua5Thread::IsCFunction(int32 index) { return lua_iscfunction(mpLua, index) != 0; }
bool cKWLua5Thread::IsUserData(int32 index) { return lua_isuserdata(mpLua, index) != 0; }
bool cKWLua5Thread::RawEqual(int32 a, int32 b) { return lua_rawequal(mpLua, a, b) != 0; }

uint32 cKWLua5Thread::ToUint32(int32 index) {
    const double value = lua_tonumber(mpLua, index);
    if (std::isnan(value) || value >= 4294967296.0)
        return 0xFFFFFFFFu;
    if (value < 0.0)
        return 0;
    return static_cast<uint32>(value);
}

int32 cKWLua5Thread::ToSint32(int32 index) {
    const double value = lua_tonumber(mpLua, index);
    if (std::isnan(value))
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32>(value);
}

double cKWLua5Thread::ToNumber(int32 index) { return lua_tonumber(mpLua, index); }
bool cKWLua5Thread::ToBoolean(int32 index) { return lua_toboolean(mpLua, index) != 0; }
const char* cKWLua5Thread::ToString(int32 index) { return lua_tostring(mpLua, index); }
size_t cKWLua5Thread::Strlen(int32 index) { return lua_objlen(mpLua, index); }
tLuaCFunction cKWLua5Thread::ToCFunction(int32 index) { return lua_tocfunction(mpLua, index); }
void* cKWLua5Thread::ToUserData(int32 index) { return lua_touserdata(mpLua, index); }
lua_State* cKWLua5Thread::ToThread(int32 index) { return lua_tothread(mpLua, index); }

void cKWLua5Thread::PushNil() { lua_pushnil(mpLua); }
void cKWLua5Thread::PushNumber(double value) { lua_pushnumber(mpLua, value); }
void cKWLua5Thread::PushLString(const char* text, size_t length) { lua_pushlstring(mpLua, text, length); }
void cKWLua5Thread::PushString(const char* text) { lua_pushstring(mpLua, text); }
void cKWLua5Thread::PushCClosure(tLuaCFunction function, int32 upvalues) {
    lua_pushcclosure(mpLua, function, upvalues);
}
void cKWLua5Thread::PushBoolean(bool value) { lua_pushboolean(mpLua, value ? 1 : 0); }
void cKWLua5Thread::PushLightUserData(void* pointer) { lua_pushlightuserdata(mpLua, pointer); }
void* cKWLua5Thread::PushNewUserData(size_t size) { return lua_newuserdata(mpLua, size); }
void cKWLua5Thread::PushNewTable() { lua_newtable(mpLua); }

namespace {

// The index of the same slot once values are pushed: pseudo-indices and positive ones stay.
int AbsoluteIndex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + 1 + index;
}

int GetTableThunk(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

int SetTableThunk(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

// The error function of CallProtected: hands the message to the global "_TRACEBACK" as the error
// happens, or, where the globals hold none (those of the scripts from packed files and plug-in
// folders, which have no debug library), to the debug library's traceback kept in the registry.
// Kept in the registry, so that a call looks nothing up by name; its own frame is left out of the
// debug library's traceback. Once the budget is spent a script's own handler is passed by
// (cKWLua5Guard::GuardedHandler says why).
int TracebackProxy(lua_State* L) {
    lua_settop(L, 1);
    lua_pushliteral(L, "_TRACEBACK");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, 2)) {
        lua_pop(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5TracebackKey);
    }
    if (lua_iscfunction(L, 2)) {
        lua_insert(L, 1);
        lua_pushnumber(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    if (!lua_isfunction(L, 2))
        return luaL_error(L, "_TRACEBACK is not a function");
    lua_pushcclosure(L, &cKWLua5Guard::GuardedHandler, 1);
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

} // namespace

void KWLua5InstallIndexThunks(lua_State* L) {
    lua_pushcfunction(L, &GetTableThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5GetTableThunkKey);
    lua_pushcfunction(L, &SetTableThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5SetTableThunkKey);
    lua_pushcfunction(L, &TracebackProxy);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5TracebackProxyKey);
}

// Indexing runs metamethods, which a script may have made to fail or never end; from game code
// that is not inside a protected call, such a failure is reported and reads as nil instead of
// ending the program, and the call is held to the state's limits. A table that holds the key, or
// has no metatable, is read raw: no metamethod could run.
void cKWLua5Thread::GetTable(int32 index) {
    const int table = AbsoluteIndex(mpLua, index);
    if (lua_type(mpLua, table) == LUA_TTABLE) {
        lua_pushvalue(mpLua, -1);
        lua_rawget(mpLua, table);
        if (!lua_isnil(mpLua, -1) || !lua_getmetatable(mpLua, table)) {
            lua_remove(mpLua, -2);
            return;
        }
        lua_pop(mpLua, 2);
    }
    GetTableProtected(table);
}

void cKWLua5Thread::GetTableProtected(int table) {
    lua_rawgeti(mpLua, LUA_REGISTRYINDEX, kKWLua5GetTableThunkKey);
    if (!lua_isfunction(mpLua, -1)) {
        lua_pop(mpLua, 1);
        lua_rawget(mpLua, table);
        return;
    }
    lua_pushvalue(mpLua, table);
    lua_pushvalue(mpLua, -3);
    int status;
    {
        cKWLua5Guard::cCall call(mpGuard, mpLua);
        status = lua_pcall(mpLua, 2, 1, 0);
    }
    if (status != 0) {
        if (mpGuard)
            mpGuard->ExplainFailure(mpLua, status);
        ReportError(KWLua5MapStatus(status), lua_tostring(mpLua, -1));
        lua_pop(mpLua, 1);
        lua_pushnil(mpLua);
    }
    lua_remove(mpLua, -2);
}
void cKWLua5Thread::RawGet(int32 index) { lua_rawget(mpLua, index); }
void cKWLua5Thread::RawGetI(int32 index, int32 n) { lua_rawgeti(mpLua, index, n); }
void cKWLua5Thread::GetFunctionEnvironment(int32 index) { lua_getfenv(mpLua, index); }
int32 cKWLua5Thread::GetMetaTable(int32 index) { return lua_getmetatable(mpLua, index); }
void cKWLua5Thread::GetRegistryTable() { lua_pushvalue(mpLua, LUA_REGISTRYINDEX); }
void cKWLua5Thread::GetGlobalTable() { lua_pushvalue(mpLua, LUA_GLOBALSINDEX); }
void cKWLua5Thread::SetTable(int32 index) {
    const int table = AbsoluteIndex(mpLua, index);
    // A table without a metatable takes a valid key raw: no metamethod could run.
    if (lua_type(mpLua, table) == LUA_TTABLE) {
        const bool plain = !lua_getmetatable(mpLua, table);
        if (!plain)
            lua_pop(mpLua, 1);
        const int key = lua_type(mpLua, -2);
        if (plain && key != LUA_TNIL && !(key == LUA_TNUMBER && std::isnan(lua_tonumber(mpLua, -2)))) {
            lua_rawset(mpLua, table);
            return;
        }
    }
    lua_rawgeti(mpLua, LUA_REGISTRYINDEX, kKWLua5SetTableThunkKey);
    if (!lua_isfunction(mpLua, -1)) {
        lua_pop(mpLua, 1);
        lua_rawset(mpLua, table);
        return;
    }
    lua_insert(mpLua, -3);
    lua_pushvalue(mpLua, table);
    lua_insert(mpLua, -3);
    int status;
    {
        cKWLua5Guard::cCall call(mpGuard, mpLua);
        status = lua_pcall(mpLua, 3, 0, 0);
    }
    if (status != 0) {
        if (mpGuard)
            mpGuard->ExplainFailure(mpLua, status);
        ReportError(KWLua5MapStatus(status), lua_tostring(mpLua, -1));
        lua_pop(mpLua, 1);
    }
}
void cKWLua5Thread::RawSet(int32 index) { lua_rawset(mpLua, index); }
void cKWLua5Thread::RawSetI(int32 index, int32 n) { lua_rawseti(mpLua, index, n); }
int32 cKWLua5Thread::SetFunctionEnvironment(int32 index) { return lua_setfenv(mpLua, index); }
int32 cKWLua5Thread::SetMetaTable(int32 index) { return lua_setmetatable(mpLua, index); }

void cKWLua5Thread::Call(int32 nargs, int32 nresults) { lua_call(mpLua, nargs, nresults); }

void cKWLua5Thread::ReportError(int32 status, const char* message) {
    if (mpState == nullptr)
        return;
    if (tLua5ErrorReporter reporter = mpState->GetErrorReporter())
        reporter(this, status, message ? message : kKWLua5UnknownDescription);
}

int32 cKWLua5Thread::CallProtected(int32 nargs, int32 nresults, int32 errorFunction, bool popError) {
    const bool reporting = mpOwnState != nullptr ? mpOwnState->cKWLua5::GetErrorReporter() != nullptr
                                                 : mpState != nullptr && mpState->GetErrorReporter() != nullptr;
    if (errorFunction != 0 || !reporting || nresults == LUA_MULTRET)
        return CallProtectedOther(nargs, nresults, errorFunction, popError, reporting);
    // The global "_TRACEBACK", through its proxy, becomes the error function, beneath the called
    // one. Positions count from the top: the stack's size need not be asked.
    lua_State* L = mpLua;
    const int below = -(nargs + 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5TracebackProxyKey);
    lua_insert(L, below);
    int status;
    {
        cKWLua5Guard::cCall call(mpGuard, L);
        status = lua_pcall(L, nargs, nresults, below);
    }
    // The handler lies beneath the results, or beneath the message. One value above it takes its
    // place and none leaves it on top, without the shift of a remove.
    if (status != 0 || nresults == 1)
        lua_replace(L, -2);
    else if (nresults == 0)
        lua_settop(L, -2);
    else
        lua_remove(L, -(nresults + 1));
    return status == 0 ? kLua5StatusOK : CallFailed(status, popError);
}

int32 cKWLua5Thread::CallProtectedOther(int32 nargs, int32 nresults, int32 errorFunction, bool popError,
                                        bool reporting) {
    lua_State* L = mpLua;
    int status;
    if (errorFunction == 0 && reporting) {
        // All results: the handler's place is counted from the bottom, where they end.
        lua_rawgeti(L, LUA_REGISTRYINDEX, kKWLua5TracebackProxyKey);
        lua_insert(L, -(nargs + 2));
        const int base = lua_gettop(L) - nargs - 1;
        {
            cKWLua5Guard::cCall call(mpGuard, L);
            status = lua_pcall(L, nargs, nresults, base);
        }
        lua_remove(L, base);
    } else {
        cKWLua5Guard::cCall call(mpGuard, L);
        status = lua_pcall(L, nargs, nresults, errorFunction);
    }
    return status == 0 ? kLua5StatusOK : CallFailed(status, popError);
}

int32 cKWLua5Thread::CallFailed(int status, bool popError) {
    if (mpGuard)
        mpGuard->ExplainFailure(mpLua, status);
    const int32 mapped = KWLua5MapStatus(status);
    ReportError(mapped, lua_tostring(mpLua, -1));
    if (popError)
        lua_pop(mpLua, 1);
    return mapped;
}

int32 cKWLua5Thread::RunLoaded(int32 status) {
    if (status == kLua5StatusOK) {
        int raw;
        {
            cKWLua5Guard::cCall call(mpGuard, mpLua);
            raw = lua_pcall(mpLua, 0, LUA_MULTRET, 0);
        }
        if (raw != 0 && mpGuard)
            mpGuard->ExplainFailure(mpLua, raw);
        status = KWLua5MapStatus(raw);
    }
    if (status != kLua5StatusOK) {
        // The message goes to the global "_ALERT", as the interpreter's own do-functions did.
        lua_pushstring(mpLua, "_ALERT");
        lua_rawget(mpLua, LUA_GLOBALSINDEX);
        if (lua_isnil(mpLua, -1)) {
            lua_pop(mpLua, 1);
            KWLua5PushSharedGlobals(mpLua);
            lua_pushstring(mpLua, "_ALERT");
            lua_rawget(mpLua, -2);
            lua_remove(mpLua, -2);
        }
        if (lua_isfunction(mpLua, -1)) {
            lua_insert(mpLua, -2);
            const int32 saved = mAlertStatus;
            const bool savedAlerting = mAlertingFailure;
            mAlertStatus = status;
            mAlertingFailure = true;
            // A script may have set "_ALERT" to a function of its own: it runs under the same
            // budget and memory cap as the chunk did.
            int alerted;
            {
                cKWLua5Guard::cCall call(mpGuard, mpLua);
                alerted = lua_pcall(mpLua, 1, 0, 0);
            }
            if (alerted != 0)
                lua_pop(mpLua, 1);
            mAlertStatus = saved;
            mAlertingFailure = savedAlerting;
        } else {
            lua_pop(mpLua, 2);
        }
    }
    return status;
}

// The file's text and name are held only inside the load's protected call: an allocation that
// failed while they were alive left through the interpreter's error past them (or, with no call
// to catch it, ended the game).
int32 cKWLua5Thread::DoFile(const char* path) {
    return RunLoaded(KWLua5MapStatus(KWLua5LoadScriptFile(mpLua, path)));
}

int32 cKWLua5Thread::DoString(const char* text) {
    if (text == nullptr)
        text = "";
    return DoBuffer(text, std::strlen(text), text);
}

int32 cKWLua5Thread::DoBuffer(const char* bytes, size_t length, const char* chunkName) {
    return RunLoaded(KWLua5MapStatus(KWLua5LoadText(mpLua, bytes, length, chunkName ? chunkName : "?")));
}

namespace {

// Passes the caller's reader through, refusing a chunk whose first byte marks it compiled.
struct tCheckedReader {
    tLuaReader reader;
    void* data;
    bool first = true;
    bool refused = false;
};

const char* CheckedRead(lua_State* L, void* context, size_t* size) {
    auto* checked = static_cast<tCheckedReader*>(context);
    if (checked->refused) {
        *size = 0;
        return nullptr;
    }
    const char* piece = checked->reader(L, checked->data, size);
    if (checked->first && piece != nullptr && *size > 0) {
        checked->first = false;
        if (KWLua5IsPrecompiled(piece, *size)) {
            checked->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

} // namespace

int32 cKWLua5Thread::Load(tLuaReader reader, void* data, const char* chunkName) {
    tCheckedReader checked{reader, data};
    int status = lua_load(mpLua, &CheckedRead, &checked, chunkName ? chunkName : "?");
    if (checked.refused) {
        lua_pop(mpLua, 1); // the empty chunk or the message of the cut-off text
        lua_pushfstring(mpLua, "%s: %s", chunkName && (*chunkName == '=' || *chunkName == '@') ? chunkName + 1 : "[string]",
                        kKWLua5PrecompiledRefused);
        status = LUA_ERRSYNTAX;
    }
    return KWLua5MapStatus(status);
}

int32 cKWLua5Thread::LoadFile(const char* path) {
    const int32 status = KWLua5MapStatus(KWLua5LoadScriptFile(mpLua, path));
    if (status != kLua5StatusOK && lua_isstring(mpLua, -1))
        ReportError(status, lua_tostring(mpLua, -1));
    return status;
}

int32 cKWLua5Thread::LoadStringA(const char* text) {
    if (text == nullptr)
        text = "";
    return LoadBuffer(text, std::strlen(text), text);
}

int32 cKWLua5Thread::LoadBuffer(const char* bytes, size_t length, const char* chunkName) {
    const int32 status = KWLua5MapStatus(KWLua5LoadText(mpLua, bytes, length, chunkName ? chunkName : "?"));
    if (status != kLua5StatusOK && lua_isstring(mpLua, -1))
        ReportError(status, lua_tostring(mpLua, -1));
    return status;
}

void cKWLua5Thread::Error() {
    lua_error(mpLua);
    __builtin_unreachable();
}

void cKWLua5Thread::Register(tLuaCFunction function, const char* name) {
    lua_pushcfunction(mpLua, function);
    SetGlobal(name);
}

int32 cKWLua5Thread::GetUpValueIndex(int32 n) { return lua_upvalueindex(n); }
int32 cKWLua5Thread::Ref() { return luaL_ref(mpLua, LUA_REGISTRYINDEX); }
void cKWLua5Thread::GetRef(int32 ref) { lua_rawgeti(mpLua, LUA_REGISTRYINDEX, ref); }
void cKWLua5Thread::Unref(int32 ref) { luaL_unref(mpLua, LUA_REGISTRYINDEX, ref); }
void cKWLua5Thread::SetGlobal(const char* name) {
    lua_pushstring(mpLua, name);
    lua_insert(mpLua, -2);
    SetTable(LUA_GLOBALSINDEX);
}

void cKWLua5Thread::GetGlobal(const char* name) {
    const int32 key = mpNames != nullptr && name != nullptr ? mpNames->Find(name) : 0;
    if (key == 0) {
        GetGlobalNotKept(name);
        return;
    }
    lua_State* L = mpLua;
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    // A global found raw runs no metamethod; only a missing one may have an __index.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1))
        return;
    GetGlobalMissing(name);
}

void cKWLua5Thread::GetGlobalNotKept(const char* name) {
    if (mpNames != nullptr && name != nullptr && mpNames->Add(mpLua, name)) {
        lua_rawget(mpLua, LUA_GLOBALSINDEX);
        if (lua_isnil(mpLua, -1))
            GetGlobalMissing(name);
        return;
    }
    // Globals without a metatable run no metamethod: the interpreter's own lookup will do.
    if (!lua_getmetatable(mpLua, LUA_GLOBALSINDEX)) {
        lua_getfield(mpLua, LUA_GLOBALSINDEX, name);
        return;
    }
    lua_pop(mpLua, 1);
    lua_pushstring(mpLua, name);
    GetTableProtected(LUA_GLOBALSINDEX);
}

void cKWLua5Thread::GetGlobalMissing(const char* name) {
    if (!lua_getmetatable(mpLua, LUA_GLOBALSINDEX))
        return;
    lua_pop(mpLua, 2);
    lua_pushstring(mpLua, name);
    GetTableProtected(LUA_GLOBALSINDEX);
}

int32 cKWLua5Thread::CallCompat(const char* function, int32 nargs) {
    // The library's own function, not the global of its name: a script may replace any global.
    lua_pushcfunction(mpLua, nsKWLua5CompatWithLua4::TagFunction(function));
    lua_insert(mpLua, -nargs - 1);
    const int32 status = CallProtected(nargs, 1, 0, true);
    if (status != kLua5StatusOK)
        lua_pushnil(mpLua);
    return status;
}

int32 cKWLua5Thread::Tag(int32 index) {
    // Read directly, not through the global "tag": the game tells its userdata apart by tag, and a
    // script may replace any global.
    const int32 tag = nsKWLua5CompatWithLua4::lua_GetTag(mpLua, index);
    return tag == 0 ? -1 : tag;
}

void cKWLua5Thread::GetTagMethod(int32 tag, const char* event) {
    lua_pushnumber(mpLua, tag);
    lua_pushstring(mpLua, event);
    CallCompat("gettagmethod", 2);
}

void cKWLua5Thread::SetTagMethod(int32 tag, const char* event) {
    // The function is on top; the arguments go beneath it.
    lua_pushnumber(mpLua, tag);
    lua_insert(mpLua, -2);
    lua_pushstring(mpLua, event);
    lua_insert(mpLua, -2);
    CallCompat("settagmethod", 3);
    lua_pop(mpLua, 1);
}

int32 cKWLua5Thread::NewTag() {
    CallCompat("newtag", 0);
    const int32 tag = lua_isnumber(mpLua, -1) ? KWLua5ToSint32(lua_tonumber(mpLua, -1)) : -1;
    lua_pop(mpLua, 1);
    // The game's tags are its own: a sandboxed script may not read, change or copy their methods.
    // A tag that cannot be marked is not handed out.
    if (tag <= 0 || !nsKWLua5CompatWithLua4::MarkAsGameTag(mpLua, tag))
        return -1;
    return tag;
}

void cKWLua5Thread::SetTag(int32 tag) {
    nsKWLua5CompatWithLua4::lua_SetTag(mpLua, tag);
}

int32 cKWLua5Thread::CopyTagMethods(int32 to, int32 from) {
    lua_pushnumber(mpLua, to);
    lua_pushnumber(mpLua, from);
    CallCompat("copytagmethods", 2);
    lua_pop(mpLua, 1);
    return to;
}

int32 cKWLua5Thread::CloneTag(int32 tag) {
    // No new tag, nothing to copy into: -1 is no tag, though "copytagmethods" would take it for one.
    const int32 tagNew = NewTag();
    if (tagNew == -1)
        return -1;
    CopyTagMethods(tagNew, tag);
    return tagNew;
}

void cKWLua5Thread::PushUserTag(void* pointer, int32 tag) {
    nsKWLua5CompatWithLua4::lua_PushUserTag(mpLua, pointer, tag);
}

void* cKWLua5Thread::ToUserTag(int32 index) {
    void* block = lua_touserdata(mpLua, index);
    if (block == nullptr || lua_islightuserdata(mpLua, index) || lua_objlen(mpLua, index) < sizeof(void*))
        return nullptr;
    void* pointer;
    std::memcpy(&pointer, block, sizeof pointer);
    return pointer;
}

int cKWLua5Thread::AlertLuaExtension(lua_State* L) {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    if (wrapper == nullptr || wrapper->GetLua() == nullptr)
        return 0;
    tLua5ErrorReporter reporter = wrapper->GetLua()->GetErrorReporter();
    if (reporter == nullptr)
        return 0;
    // Wrappers of this family carry the status of the failure that raised the alert. A chunk that
    // failed with an error object that is not text (error(), error({...})) is still reported, so
    // that a script that did not run never goes unmentioned; other calls with such a value say
    // nothing.
    auto* own = dynamic_cast<cKWLua5Thread*>(wrapper);
    const bool failure = own != nullptr && own->AlertingFailure();
    if (!lua_isstring(L, -1)) {
        if (failure)
            reporter(wrapper, own->AlertStatus(), kKWLua5UnknownDescription);
        return 0;
    }
    reporter(wrapper, own != nullptr ? own->AlertStatus() : kLua5StatusRunTime, lua_tostring(L, -1));
    return 0;
}

namespace {

int EqualThunk(lua_State* L) {
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

int LessThanThunk(lua_State* L) {
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

int ConcatThunk(lua_State* L) {
    lua_concat(L, lua_gettop(L));
    return 1;
}

// The next pair after the key, or nothing at the end.
int NextThunk(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    return lua_next(L, 1) ? 2 : 0;
}

} // namespace

void KWLua5InstallCompareThunks(lua_State* L) {
    lua_pushcfunction(L, &EqualThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5EqualThunkKey);
    lua_pushcfunction(L, &LessThanThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5LessThanThunkKey);
    lua_pushcfunction(L, &ConcatThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5ConcatThunkKey);
    lua_pushcfunction(L, &NextThunk);
    lua_rawseti(L, LUA_REGISTRYINDEX, kKWLua5NextThunkKey);
}

// Comparing runs metamethods, which may fail, and values of kinds that do not compare raise an
// error; from game code outside any protected call either would end the program. Such a
// comparison runs protected: a failure is reported and gives false. Values that run no
// metamethod are compared directly.
bool cKWLua5Thread::Equal(int32 a, int32 b) {
    // Only two different tables, or two different full userdata, may have an "__eq" to run.
    const int type = lua_type(mpLua, a);
    if (type != lua_type(mpLua, b) || (type != LUA_TTABLE && type != LUA_TUSERDATA) || lua_rawequal(mpLua, a, b))
        return lua_equal(mpLua, a, b) != 0;
    return CompareProtected(kKWLua5EqualThunkKey, a, b);
}

bool cKWLua5Thread::LessThan(int32 a, int32 b) {
    // Two numbers or two strings compare without a metamethod; a missing value is never less.
    const int typeA = lua_type(mpLua, a);
    const int typeB = lua_type(mpLua, b);
    if ((typeA == typeB && (typeA == LUA_TNUMBER || typeA == LUA_TSTRING)) || typeA == LUA_TNONE ||
        typeB == LUA_TNONE)
        return lua_lessthan(mpLua, a, b) != 0;
    return CompareProtected(kKWLua5LessThanThunkKey, a, b);
}

// A walk fails on a key the table does not hold (or held before the walk passed it) and joining
// fails on values that are not text or numbers, in a metamethod or for want of memory: as with
// comparisons, such a failure from game code is reported instead of ending the program. A walk
// that fails ends there; a join that fails leaves nil in place of the values.
int32 cKWLua5Thread::Next(int32 index) {
    lua_State* L = mpLua;
    const int table = AbsoluteIndex(L, index);
    // From the start, or from a key the table holds, the walk cannot fail.
    if (lua_type(L, table) == LUA_TTABLE) {
        if (lua_isnil(L, -1))
            return lua_next(L, table);
        lua_pushvalue(L, -1);
        lua_rawget(L, table);
        const bool held = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (held)
            return lua_next(L, table);
    }
    // The table goes beneath the key, the helper beneath both.
    lua_pushvalue(L, table);
    lua_insert(L, -2);
    const int base = lua_gettop(L) - 2;
    if (!RunThunkProtected(kKWLua5NextThunkKey, 2, LUA_MULTRET))
        return 0;
    return lua_gettop(L) > base ? 1 : 0;
}

void cKWLua5Thread::Concat(int32 n) {
    // One value is joined already (and fewer than none are nothing to join); anything else makes a
    // new string.
    if (n == 1 || n < 0)
        return;
    if (!RunThunkProtected(kKWLua5ConcatThunkKey, n, 1))
        lua_pushnil(mpLua);
}

bool cKWLua5Thread::CompareProtected(int key, int32 a, int32 b) {
    lua_State* L = mpLua;
    const int first = AbsoluteIndex(L, a);
    const int second = AbsoluteIndex(L, b);
    lua_pushvalue(L, first);
    lua_pushvalue(L, second);
    if (!RunThunkProtected(key, 2, 1))
        return false;
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool cKWLua5Thread::RunThunkProtected(int key, int nargs, int nresults) {
    lua_State* L = mpLua;
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    lua_insert(L, -(nargs + 1));
    int status;
    {
        cKWLua5Guard::cCall call(mpGuard, L);
        status = lua_pcall(L, nargs, nresults, 0);
    }
    if (status == 0)
        return true;
    if (mpGuard)
        mpGuard->ExplainFailure(L, status);
    ReportError(KWLua5MapStatus(status), lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

int alert_lua_extension(lua_State* L) {
    return cKWLua5Thread::AlertLuaExtension(L);
}
