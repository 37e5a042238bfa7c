#include "script/lua/kw_lua5_state.h"

#include "framework/commands/log/kw_log.h"
#include "framework/core/kw_framework_interface.h"
#include "os/alerts.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_compat_lua4.h"
#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_support.h"
#include "util/text/jn_string.h"

namespace {

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// An error raised where no protected call waits for it (a script's "__gc" method that fails, run
// by a collection step inside an allocation the game made) leaves the interpreter nothing to go
// back to: it ends the process when this returns. The player learns why first, on the console and
// in the log, whose back ends are let go of so that a buffered log file reaches the disk.
int Panic(lua_State* L) {
    // Read only: a number would be turned into a string, which allocates.
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(the error is no text)";
    MacDebug::MessageToConsole("A script error that nothing could catch ends the game: %s", message);
    cIKWFrameWork* framework = JNGetFramework();
    void* found = nullptr;
    if (framework != nullptr && framework->GetSystemService(nKWLog::kServiceID, nKWLog::kIServiceIID, &found) &&
        found != nullptr) {
        auto* log = static_cast<nKWLog::cIService*>(found);
        log->Output("Lua", "A script error that nothing could catch ends the game: %s\n", message);
        log->RemoveAllOutputBackEnds();
        log->Release();
    }
    return 0;
}

// The collections the game asks for run protected: a failing "__gc" method is reported as a script
// error there and the game goes on.
struct tCollect {
    int what;
    int data;
};

int Collect(lua_State* L) {
    const auto* c = static_cast<const tCollect*>(lua_touserdata(L, 1));
    lua_gc(L, c->what, c->data);
    return 0;
}

// The io library gives each standard stream's handle the mark that keeps the stream open only after
// a step that needs memory: when that step fails, the handle is left as garbage that closes the
// process's stdin, stdout or stderr when it is collected. A state that did not open has run no
// script and opened no file, so its file handles lose their finaliser before it closes.
int KeepStandardStreams(lua_State* L) {
    lua_pushliteral(L, LUA_FILEHANDLE);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__gc");
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    return 0;
}

} // namespace

void cKWLua5::CloseUnopened() {
    if (mpMainState != nullptr && lua_cpcall(mpMainState, &KeepStandardStreams, nullptr) != 0)
        lua_pop(mpMainState, 1);
    Close();
}

cKWLua5::cKWLua5() = default;

cKWLua5::~cKWLua5() {
    if (mpMainState)
        Close();
}

bool cKWLua5::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWLua5IID) {
        *out = static_cast<cIKWLua5*>(this);
        AddRef();
        return true;
    }
    return cKWLua5Thread::QueryInterface(iid, out);
}

bool cKWLua5::Open(uint32 libraries) {
    if (mpMainState)
        return false;
    lua_State* L = lua_newstate(&cKWLua5Guard::Allocate, &mGuard);
    if (L == nullptr)
        return false;
    mpMainState = L;
    lua_atpanic(L, &Panic);
    if (!mRegistry.Init(this, L)) {
        mpMainState = nullptr;
        lua_close(L);
        return false;
    }
    // The openers run protected: a state made with a small memory limit fails here cleanly.
    struct tOpen {
        uint32 libraries;
    } open{libraries};
    auto openAll = [](lua_State* S) -> int {
        const auto* o = static_cast<const tOpen*>(lua_touserdata(S, 1));
        // First, while the registry is new (lua5_support.h says why).
        KWLua5InstallIndexThunks(S);
        cKWLua5NameCache::ReserveSlots(S);
        KWLua5InstallCompareThunks(S);
        OpenLibrary(S, luaopen_base, "");
        if (o->libraries & kLua5LibIO) {
            OpenLibrary(S, luaopen_io, LUA_IOLIBNAME);
            OpenLibrary(S, luaopen_os, LUA_OSLIBNAME);
        }
        if (o->libraries & kLua5LibString)
            OpenLibrary(S, luaopen_string, LUA_STRLIBNAME);
        if (o->libraries & kLua5LibMath)
            OpenLibrary(S, luaopen_math, LUA_MATHLIBNAME);
        if (o->libraries & kLua5LibDebug) {
            OpenLibrary(S, luaopen_debug, LUA_DBLIBNAME);
            // The traceback protected calls hand their failures to, kept in the registry as well for
            // the globals that have none.
            lua_getglobal(S, "debug");
            lua_getfield(S, -1, "traceback");
            lua_pushvalue(S, -1);
            lua_rawseti(S, LUA_REGISTRYINDEX, kKWLua5TracebackKey);
            lua_setglobal(S, "_TRACEBACK");
            lua_pop(S, 1);
        }
        if (o->libraries & kLua5LibTable)
            OpenLibrary(S, luaopen_table, LUA_TABLIBNAME);
        KWLua5InstallSafeLibraryFunctions(S);
        KWLua5InstallTextOnlyLoaders(S);
        return 0;
    };
    // Nothing runs yet that would catch an error raised out here: a push of the opener's closure
    // that found no memory would end the program. lua_cpcall makes the closure inside the
    // protected call, and every later step runs protected too.
    if (lua_cpcall(L, openAll, &open) != 0) {
        CloseUnopened();
        return false;
    }
    // A state that ran out of memory for Lua 4's functions does not open: its scripts would fail
    // later, at a call to a function that is not there.
    if (libraries & kLua5LibCompat4) {
        bool outOfMemory = false;
        if (!nsKWLua5CompatWithLua4::OpenLib(this, &outOfMemory) && outOfMemory) {
            CloseUnopened();
            return false;
        }
    }
    auto openThreads = [](lua_State* S) -> int {
        nsKWLua5ThreadLib::OpenLib(S);
        return 0;
    };
    if (lua_cpcall(L, openThreads, nullptr) != 0) {
        CloseUnopened();
        return false;
    }
    if (!mTrusted) {
        auto sandbox = [](lua_State* S) -> int {
            KWLua5ApplySandbox(S);
            return 0;
        };
        if (lua_cpcall(L, sandbox, nullptr) != 0) {
            CloseUnopened();
            return false;
        }
        // Script threads take the budget over from the main thread when they are made.
        cKWLua5Guard::SetBudgeted(L, true);
    }
    lua_settop(L, 0);
    return true;
}

bool cKWLua5::SetThreadTrusted(int32 id) {
    lua_State* co = mRegistry.GetThreadContext(id);
    if (co == nullptr || id == 0)
        return false;
    lua_Debug ar;
    if (lua_status(co) != 0 || lua_getstack(co, 0, &ar) || lua_gettop(co) != 1 || !lua_isfunction(co, 1) ||
        lua_iscfunction(co, 1))
        return false;
    if (mTrusted)
        return true;
    if (!lua_checkstack(co, 3) || !KWLua5PushPlayerEnvironment(co))
        return false;
    // The chunk and the thread (whose globals later loads and new threads take) both get it.
    lua_pushvalue(co, -1);
    lua_setfenv(co, 1);
    lua_pushthread(co);
    lua_insert(co, -2);
    lua_setfenv(co, -2);
    lua_settop(co, 1);
    cKWLua5Guard::SetBudgeted(co, false);
    return true;
}

bool cKWLua5::Close() {
    if (mpMainState == nullptr)
        return true;
    lua_State* L = mpMainState;
    // The registry's references to this object go last, so hold one while it shuts down.
    AddRef();
    mRegistry.Shutdown();
    mpMainState = nullptr;
    lua_close(L);
    mGlobalNames.Clear();
    Release();
    return true;
}

int32 cKWLua5::CreateThread(cIKWLua5Thread** out, uint32 flags, uint32 clsid) {
    if (out)
        *out = nullptr;
    if (mpMainState == nullptr || lua_gettop(mpMainState) < 1 || !lua_isfunction(mpMainState, -1))
        return -1;
    const int32 id = mRegistry.CreateThread(mpMainState, flags, clsid);
    if (id >= 0 && out) {
        *out = mRegistry.GetWrapper(id);
        if (*out)
            (*out)->AddRef();
    }
    return id;
}

bool cKWLua5::DestroyThread(int32 id) {
    return mpMainState != nullptr && mRegistry.DestroyThread(mpMainState, id);
}

bool cKWLua5::ResumeThread(int32 id, int32 nargs, int32* results) {
    if (mpMainState == nullptr)
        return false;
    lua_State* L = mpMainState;
    const int top = lua_gettop(L);
    cIKWLua5Thread* wrapper = mRegistry.GetWrapper(id);
    if (wrapper)
        wrapper->AddRef();
    const int32 status = mRegistry.ResumeThread(L, id, nargs);
    if (status != kLua5StatusOK && mReporter != nullptr) {
        const char* message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<unknown description>";
        mReporter(wrapper, status, message);
    }
    if (wrapper)
        wrapper->Release();
    const int32 count = lua_gettop(L) - top + nargs;
    if (results)
        *results = count;
    else
        lua_settop(L, top - nargs);
    return status == kLua5StatusOK;
}

cIKWLua5Thread* cKWLua5::GetThread(int32 id) {
    return mRegistry.GetWrapper(id);
}

int32 cKWLua5::GetGCCount() {
    return mpMainState ? lua_gc(mpMainState, LUA_GCCOUNT, 0) : 0;
}

int32 cKWLua5::GetGCThreshold() {
    // The incremental collector has no threshold to read; the nearest is what is in use now,
    // at which the next cycle starts its count.
    return GetGCCount();
}

void cKWLua5::SetGCThreshold(int32 kilobytes) {
    lua_State* L = mpMainState;
    if (L == nullptr)
        return;
    tCollect collect{kilobytes <= 0 ? LUA_GCCOLLECT : LUA_GCSTEP, kilobytes <= 0 ? 0 : kilobytes};
    const int top = lua_gettop(L);
    // lua_cpcall makes the function's closure inside the protected call: a push of its own could
    // run a collection step, and a failing method, out here.
    const int status = lua_cpcall(L, &Collect, &collect);
    if (status != 0)
        ReportError(KWLua5MapStatus(status), lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1)
                                                                             : "<unknown description>");
    lua_settop(L, top);
}

void cKWLua5::SetErrorReporter(tLua5ErrorReporter reporter, bool useDefault) {
    if (reporter == nullptr && useDefault)
        reporter = &cKWLua5::default_error_reporter;
    mReporter = reporter;
}

void cKWLua5::ComposeReport(cIKWLua5Thread* thread, int32 status, const char* message, cIKWString& out) {
    cJNString text("KWLua5 script error !\n\n");
    cJNString line;
    if (thread)
        line.Sprintf("  Thread ID :\t%i\n", static_cast<int>(thread->GetID()));
    else
        line = "  Thread ID :\tUnknown\n";
    text += line;
    static constexpr const char* kTypes[] = {"Unknown\n", "Run-time\n", "File-related\n", "Syntax\n", "Allocation\n"};
    text += " Error Type :\t";
    text += (status >= 1 && status <= 4) ? kTypes[status] : kTypes[0];
    const std::string rule(91, '=');
    text += "\n";
    text += rule.c_str();
    text += "\n";
    text += message ? message : "";
    text += "\n";
    text += rule.c_str();
    text += "\n\n";
    out = text;
}

void cKWLua5::default_error_reporter(cIKWLua5Thread* thread, int32 status, const char* message) {
    cJNString text;
    ComposeReport(thread, status, message, text);
    MacDebug::MessageToConsole("%s", text.ToChar());
}
