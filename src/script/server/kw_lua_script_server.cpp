#include "script/server/kw_lua_script_server.h"

#include <cstring>

#include "framework/commands/kw_command_server.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/vx9_message2.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/alerts.h"
#include "script/commands/kw_lua5_command_generator.h"
#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_support.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path.h"
#include "util/text/jn_cmd_line.h"

cKWLua5DebugInfo cKWLuaScriptServer::mLua5DebugInfo;

namespace {

bool (*gQuitRequestCheck)() = nullptr;

void Post(uint32 type, int32 id, uint32 data2) {
    VX9PostMessage2(type, static_cast<uint32>(id), data2, 0, 0, nullptr);
}

// Takes the chunk of a script that ended out of the global it was titled under; a value the
// script itself put there instead stays.
void DropChunkTitle(lua_State* L, const cJNString& title, bool player) {
    if (title.Strlen() == 0)
        return;
    const int top = lua_gettop(L);
    if (!player || !KWLua5PushPlayerEnvironment(L))
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushlstring(L, title.Data(), title.Strlen());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_pushlstring(L, title.Data(), title.Strlen());
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_settop(L, top);
}

cKWLuaScriptServer::LuaThreadData* RecordOf(lua_State* L) {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    return wrapper ? static_cast<cKWLuaScriptServer::LuaThreadData*>(wrapper->GetUserContext()) : nullptr;
}

} // namespace

cIKWUnknown* KWCOM_CreatecKWLuaScriptServer() {
    return static_cast<cIKWLuaScriptServer*>(new cKWLuaScriptServer);
}

cKWLuaScriptServer::cKWLuaScriptServer() : cJNSystemService(kKWLuaScriptServerServiceID, kKWLuaScriptServerPriority) {}

cKWLuaScriptServer::~cKWLuaScriptServer() = default;

bool cKWLuaScriptServer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWLuaScriptServerIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWLuaScriptServer*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWSystemServiceIID) {
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

uint32 cKWLuaScriptServer::Release() {
    if (mRefCount <= 1) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWLuaScriptServer::Init() {
    if (mShutdownPending) {
        // The running script's shutdown is still to come; starting again has to follow it.
        mRestartPending = true;
        return true;
    }
    if (!mInitialised) {
        mInitialised = true;
        if (!mLua) {
            cIKWCOM* com = KWCOM();
            if (com == nullptr || !com->GetClassObject(kVXLuaStateCLSID, kIKWLua5IID, mLua.AsPPVoidParam()))
                mLua = nullptr;
            if (mLua && !mLua->Open(kLua5LibAll))
                mLua = nullptr;
        }
        if (!mLua) {
            mInitialised = false;
            MacDebug::MessageToConsole("The script server could not start: its interpreter did not open "
                                       "(out of memory, or its class is missing).");
            return false;
        }
        mGenerator = nullptr;
        cIKWCOM* com = KWCOM();
        cJNAutoRefCount<cIKWLua5CommandGenerator> generator;
        cJNAutoRefCount<cIKWCommandServer> commands;
        cIKWFrameWork* fw = JNGetFramework();
        if (com && com->GetClassObject(kKWLua5CommandGeneratorCLSID, kIKWLua5CommandGeneratorIID,
                                       generator.AsPPVoidParam()) &&
            fw && fw->GetSystemService(kKWCommandServerServiceID, kIKWCommandServerIID, commands.AsPPVoidParam()) &&
            generator->Init(commands, mLua, "vx9app"))
            mGenerator = generator;
        const char* failure = mGenerator ? nullptr : "the table of commands \"vx9app\" could not be made";
        if (!failure && !SetUpArgGlobal())
            failure = "the global \"arg\" could not be made (out of memory)";
        if (failure != nullptr) {
            if (generator)
                generator->AsIKWCommandGenerator()->Shutdown();
            mGenerator = nullptr;
            mLua->Close();
            mLua = nullptr;
            mInitialised = false;
            MacDebug::MessageToConsole("The script server could not start: %s.", failure);
            return false;
        }
        fw->AddToTick(this);
        cKWCommandSetServices services = KWGetCommandSetServices();
        services.scriptServer = &mCommandSide;
        KWSetCommandSetServices(services);
        return true;
    }
    return SetUpArgGlobal();
}

bool cKWLuaScriptServer::Shutdown() {
    if (!mInitialised)
        return true;
    if (mpCurrent != nullptr) {
        // A command of the running script asked: closing the state now would pull it from under
        // the interpreter. The tick finishes the shutdown as soon as the script has stopped.
        mShutdownPending = true;
        mRestartPending = false;
        return true;
    }
    mShutdownPending = false;
    mRestartPending = false;
    mInitialised = false;
    if (KWGetCommandSetServices().scriptServer == &mCommandSide) {
        cKWCommandSetServices services = KWGetCommandSetServices();
        services.scriptServer = nullptr;
        KWSetCommandSetServices(services);
    }
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->RemoveFromTick(this);
    while (!mScripts.empty())
        KillScript(mScripts.begin()->first);
    if (mGenerator) {
        mGenerator->AsIKWCommandGenerator()->Shutdown();
        mGenerator = nullptr;
    }
    if (mLua) {
        mLua->Close();
        mLua = nullptr;
    }
    return true;
}

bool cKWLuaScriptServer::SetUpArgGlobal() {
    lua_State* L = mLua ? mLua->AsIKWLua5Thread()->GetContext() : nullptr;
    if (L == nullptr)
        return false;
    // No script runs here to catch an error: a push that found no memory would end the game. The
    // pushes run as a protected call, which fails instead (and leaves "arg" as it was).
    const auto make = [](lua_State* S) -> int {
        lua_pushstring(S, "arg");
        lua_newuserdata(S, sizeof(void*));
        lua_newtable(S);
        lua_pushstring(S, "__index");
        lua_pushcfunction(S, &ScriptArgIndexEventHandler);
        lua_rawset(S, -3);
        lua_setmetatable(S, -2);
        // Every script reads it, the player's too: it lives with the shared globals.
        KWLua5PushSharedGlobals(S);
        lua_insert(S, -3);
        lua_rawset(S, -3);
        return 0;
    };
    const int top = lua_gettop(L);
    const bool made = lua_cpcall(L, make, nullptr) == 0;
    lua_settop(L, top);
    return made;
}

int cKWLuaScriptServer::ScriptArgIndexEventHandler(lua_State* L) {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    if (wrapper == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, wrapper);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

void cKWLuaScriptServer::SetUpThreadArguments(LuaThreadData& record, const cJNCmdLine& words) {
    lua_State* L = mLua->AsIKWLua5Thread()->GetContext();
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, record.thread.get());
    lua_newtable(L);
    lua_pushlstring(L, record.name.Data(), record.name.Strlen());
    lua_rawseti(L, -2, 0);
    int n = 0;
    for (int32 i = 0; i < words.argc(); ++i) {
        const char* word = words.argv(i);
        const char* rest = word;
        while (*rest == '-' || *rest == '/')
            ++rest;
        if (*rest == '\0')
            continue;
        ++n;
        const char* colon = std::strchr(rest, ':');
        if (colon) {
            lua_pushlstring(L, rest, static_cast<size_t>(colon - rest));
            lua_pushstring(L, colon + 1);
        } else {
            lua_pushstring(L, rest);
            lua_pushboolean(L, 1);
        }
        lua_rawset(L, -3);
        lua_pushstring(L, word);
        lua_rawseti(L, -2, n);
    }
    lua_pushstring(L, "count");
    lua_pushnumber(L, 1 + n);
    lua_rawset(L, -3);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
}

void cKWLuaScriptServer::SetQuitRequestCheck(bool (*check)()) {
    gQuitRequestCheck = check;
}

void cKWLuaScriptServer::LuaYieldHook(lua_State* L, lua_Debug* ar) {
    if (ar->event == LUA_HOOKCOUNT) {
        cKWLua5Guard::CountHook(L, ar);
        SuspendAtFrameShare(L);
        return;
    }
    LuaThreadData* record = RecordOf(L);
    if (record == nullptr || ar->event != LUA_HOOKLINE)
        return;
    if (gQuitRequestCheck != nullptr && !record->quitSeen) {
        // The program's own quit is a flag, read at every line: once the frame loop or a game delay
        // has taken the quit from the event queue, the check no longer finds it there, and a script
        // looping around game delays (which then return at once) would hold the program for good.
        const cKWFramework* fw = cKWFramework::FrameWork();
        if (fw != nullptr && fw->IsQuitRequested()) {
            record->quitSeen = true;
        } else if (++record->linesSinceQuitLook >= kKWLuaQuitLookLines) {
            record->linesSinceQuitLook = 0;
            record->quitSeen = gQuitRequestCheck();
        }
    }
    // Raised at every line once seen: a pcall around the loop only moves the error outwards.
    if (record->quitSeen)
        luaL_error(L, "the script was stopped: the game was asked to quit");
    if (!record->autoYield)
        return;
    if (KWLua5InNativeCall(L, 0, true))
        return;
    // The line stopped at last is told again when the thread goes on from it, and by a loop that
    // keeps to one line: neither is a new line. The same line number in another call (a function
    // called from its own first line's number, in another script or recursively) is one.
    int32 depth = 0;
    for (lua_Debug level; lua_getstack(L, depth, &level) != 0;)
        ++depth;
    if (ar->currentline == record->lastLine && depth == record->lastDepth)
        return;
    record->lastLine = ar->currentline;
    record->lastDepth = depth;
    record->stoppedAtLine = true;
    lua_yield(L, 0);
}

void cKWLuaScriptServer::SuspendAtFrameShare(lua_State* L) {
    cKWLua5Guard* guard = cKWLua5Guard::Of(L);
    if (guard == nullptr || guard->Limits().instructions == 0 ||
        guard->SpentSinceResume() < kKWLuaFrameInstructions)
        return;
    LuaThreadData* record = RecordOf(L);
    if (record == nullptr || !record->thread || record->thread->GetContext() != L ||
        KWLua5InNativeCall(L, 0, true))
        return;
    record->held = guard->HoldRun();
    record->heldOver = true;
    if (!record->toldSuspended) {
        record->toldSuspended = true;
        MacDebug::MessageToConsole(
            "Script %s ran its share of a frame (%llu instructions) and was suspended; "
            "it goes on in the next frame with what is left of its budget.",
            ScriptLabel(*record).c_str(), static_cast<unsigned long long>(kKWLuaFrameInstructions));
    }
    lua_yield(L, 0);
}

std::string cKWLuaScriptServer::ScriptLabel(const LuaThreadData& record) {
    return "\"" + platform::ConsoleName(std::string_view(record.name.Data(), record.name.Strlen())) + "\"";
}

int32 cKWLuaScriptServer::RunScriptString(const char* text, const char* name, const char* arguments) {
    return StartScript(text, text ? std::strlen(text) : 0, name, arguments, false);
}

int32 cKWLuaScriptServer::RunScriptText(const char* text, size_t length, const char* name, const char* arguments) {
    return StartScript(text, length, name, arguments, false);
}

// What the protected part of a start is handed and hands back. It holds no object of its own: an
// allocation that fails under it leaves through the interpreter's error.
struct cKWLuaScriptServer::tStart {
    cKWLuaScriptServer* server;
    LuaThreadData* record;
    const cJNCmdLine* words;
    bool player;
    int32 id = -1;
    cIKWLua5Thread* thread = nullptr; // one reference while id >= 0
    bool titled = false;
    bool ready = false;
};

int cKWLuaScriptServer::StartProtected(lua_State* L) {
    tStart& start = *static_cast<tStart*>(lua_touserdata(L, 1));
    cKWLuaScriptServer& server = *start.server;
    LuaThreadData& record = *start.record;
    lua_settop(L, 0);
    cIKWLua5Thread* main = server.mLua->AsIKWLua5Thread();
    if (main->LoadBuffer(record.text.Data(), record.text.Strlen(), record.name.ToChar()) != kLua5StatusOK)
        return 0;
    // A player's chunk is titled in the player's environment: the sandboxed scripts must not
    // find it, nor run it again.
    record.titledForPlayer = start.player && KWLua5PushPlayerEnvironment(L);
    if (!record.titledForPlayer)
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushlstring(L, record.title.Data(), record.title.Strlen());
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    lua_settop(L, 1);
    start.titled = true;
    start.id = server.mLua->CreateThread(&start.thread, nsKWLua5ThreadLib::kKeep, kKWLua5ThreadCLSID);
    if (start.id < 0)
        return 0;
    auto* state = dynamic_cast<cKWLua5*>(server.mLua.get());
    // A player's script that cannot have its libraries does not run without them.
    if (start.player && (state == nullptr || !state->SetThreadTrusted(start.id)))
        return 0;
    record.thread = start.thread;
    server.SetUpThreadArguments(record, *start.words);
    start.ready = true;
    return 0;
}

int32 cKWLuaScriptServer::StartScript(const char* text, size_t length, const char* name, const char* arguments,
                                      bool player) {
    if (!mLua || text == nullptr || length > 0xFFFFFFFFu)
        return -1;
    // A shutdown (or a restart) asked for by the running script is yet to be made, and would end
    // this script before it ever ran: the start fails, as it does on a server that is shut down.
    if (mShutdownPending)
        return -1;
    auto record = std::make_unique<LuaThreadData>();
    ++mScriptCounter;
    // The whole text: cut at a NUL byte, a script ran its first part only and counted as started.
    record->text = cJNString(text, uint32(length));
    record->name = name ? name : "";
    record->arguments = arguments ? arguments : "";
    if (cJNFile::FileExists(record->name)) {
        const cJNPath path(record->name);
        const cJNString& file = path.GetFileName();
        record->title.Sprintf("Main - \"%s\" - %u", file.ToChar(), static_cast<unsigned>(mScriptCounter));
    } else {
        record->title.Sprintf("Main - \"%s\" - %u", record->name.ToChar(), static_cast<unsigned>(mScriptCounter));
    }
    const cJNCmdLine words(record->arguments.ToChar());
    lua_State* L = mLua->AsIKWLua5Thread()->GetContext();
    // The state's work runs protected: a command of a running script may start this one, with the
    // main thread not running anything that would catch an error raised on it, and an allocation
    // that failed there (a script at its memory cap) would end the game.
    tStart start{this, record.get(), &words, player};
    if (lua_cpcall(L, &StartProtected, &start) != 0)
        lua_pop(L, 1);
    const int32 id = start.id;
    if (!start.ready || mScripts.count(id) != 0) {
        record->thread = nullptr;
        if (start.thread) {
            mLua->DestroyThread(id);
            start.thread->Release();
        }
        if (start.titled)
            DropChunkTitle(L, record->title, record->titledForPlayer);
        return -1;
    }
    start.thread->Release();
    start.thread->SetUserContext(record.get());
    mLastCreatedID = id;
    record->active = true;
    // The line hook for auto-yield; count events (the budget, which the thread took over from the
    // main thread unless it is the player's) pass through it.
    lua_State* co = start.thread->GetContext();
    lua_sethook(co, &LuaYieldHook, LUA_MASKLINE | (lua_gethookmask(co) & LUA_MASKCOUNT), kKWLua5HookEvery);
    mScripts[id] = std::move(record);
    Post(kMsgLuaScriptStarted, id, 0);
    return id;
}

int32 cKWLuaScriptServer::RunScriptFile(const char* path, const char* arguments) {
    cJNString text;
    cJNString error;
    // A file that cannot be read answers 0 (no script has that id); -1 is a script that did not start.
    if (!KWLua5ReadScriptFile(path, kKWLuaScriptFileMaxBytes, text, error)) {
        if (auto* state = dynamic_cast<cKWLua5*>(mLua.get()))
            state->ReportError(kLua5StatusFile, error.ToChar());
        return 0;
    }
    return RunScriptText(text.Data(), text.Strlen(), path, arguments);
}

int32 cKWLuaScriptServer::RunPlayerScriptFile(const char* path, const char* arguments) {
    cJNString text;
    cJNString error;
    if (!KWLua5ReadScriptFile(path, kKWLuaScriptFileMaxBytes, text, error)) {
        if (auto* state = dynamic_cast<cKWLua5*>(mLua.get()))
            state->ReportError(kLua5StatusFile, error.ToChar());
        return -1;
    }
    return StartScript(text.Data(), text.Strlen(), path, arguments, true);
}

void cKWLuaScriptServer::FreeRecord(int32 id, std::unique_ptr<LuaThreadData> record) {
    if (record == nullptr)
        return;
    if (mLua && record->thread) {
        lua_State* L = mLua->AsIKWLua5Thread()->GetContext();
        if (L) {
            lua_pushlightuserdata(L, record->thread.get());
            lua_pushnil(L);
            lua_rawset(L, LUA_REGISTRYINDEX);
            // Nothing reads the title once the script is over; kept, every script run in a long
            // session would leave its chunk behind.
            DropChunkTitle(L, record->title, record->titledForPlayer);
        }
        record->thread->SetUserContext(nullptr);
        if (record->thread->IsValid())
            mLua->DestroyThread(id);
    }
    record->thread = nullptr;
}

bool cKWLuaScriptServer::KillScript(int32 id) {
    auto it = mScripts.find(id);
    if (it == mScripts.end())
        return false;
    if (it->second.get() == mpCurrent) {
        it->second->killRequested = true;
        return true;
    }
    std::unique_ptr<LuaThreadData> record = std::move(it->second);
    mScripts.erase(it);
    Post(kMsgLuaScriptEnded, id, 0);
    FreeRecord(id, std::move(record));
    return true;
}

cKWLuaScriptServer::LuaThreadData* cKWLuaScriptServer::Find(int32 id) {
    auto it = mScripts.find(id);
    return it == mScripts.end() ? nullptr : it->second.get();
}

int32 cKWLuaScriptServer::PauseScript(int32 id) {
    if (id == -1) {
        for (auto& [scriptId, record] : mScripts)
            PauseScript(scriptId);
        return 1;
    }
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return 0;
    if (++record->pauseCount == 1)
        Post(kMsgLuaScriptPauseChanged, id, 1);
    return record->pauseCount;
}

int32 cKWLuaScriptServer::ResumeScript(int32 id) {
    if (id == -1) {
        for (auto& [scriptId, record] : mScripts)
            ResumeScript(scriptId);
        return 1;
    }
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return 0;
    // A resume of a script that is not paused changes nothing: the count never goes below 0.
    if (record->pauseCount <= 0)
        return 0;
    if (--record->pauseCount == 0) {
        Post(kMsgLuaScriptPauseChanged, id, 0);
        ++record->resumeCount;
    }
    return record->pauseCount;
}

cIKWLuaScriptServer::BreakpointEntry* cKWLuaScriptServer::FindBreakpoint(LuaThreadData& record, const char* name,
                                                                          int32 line) {
    const uint32 length = name ? static_cast<uint32>(std::strlen(name)) : 0;
    for (BreakpointEntry& entry : record.breakpoints)
        if (entry.line == line && entry.name.IsEqual(name ? name : "", length, false))
            return &entry;
    return nullptr;
}

cIKWLuaScriptServer::BreakpointEntry& cKWLuaScriptServer::FindOrAddBreakpoint(LuaThreadData& record, int32 id,
                                                                              const char* name, int32 line,
                                                                              bool& changed) {
    if (BreakpointEntry* entry = FindBreakpoint(record, name, line))
        return *entry;
    BreakpointEntry fresh;
    fresh.scriptID = id;
    fresh.name = name ? name : "";
    fresh.line = line;
    record.breakpoints.push_back(fresh);
    changed = true;
    return record.breakpoints.back();
}

bool cKWLuaScriptServer::GetBreakpointExists(int32 id, const char* name, int32 line) {
    LuaThreadData* record = Find(id);
    return record != nullptr && FindBreakpoint(*record, name, line) != nullptr;
}

bool cKWLuaScriptServer::SetBreakpointExists(int32 id, const char* name, int32 line, bool remove) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    bool changed = false;
    if (remove) {
        if (BreakpointEntry* entry = FindBreakpoint(*record, name, line)) {
            record->breakpoints.erase(record->breakpoints.begin() + (entry - record->breakpoints.data()));
            changed = true;
        }
    } else {
        BreakpointEntry& entry = FindOrAddBreakpoint(*record, id, name, line, changed);
        if (!entry.enabled) {
            entry.enabled = true;
            changed = true;
        }
    }
    if (changed)
        Post(kMsgLuaScriptBreakpointsChanged, id, 0);
    return true;
}

bool cKWLuaScriptServer::ToggleBreakpointExists(int32 id, const char* name, int32 line) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    return SetBreakpointExists(id, name, line, FindBreakpoint(*record, name, line) != nullptr);
}

bool cKWLuaScriptServer::GetBreakpointEnabled(int32 id, const char* name, int32 line) {
    LuaThreadData* record = Find(id);
    BreakpointEntry* entry = record ? FindBreakpoint(*record, name, line) : nullptr;
    return entry != nullptr && entry->enabled;
}

bool cKWLuaScriptServer::SetBreakpointEnabled(int32 id, const char* name, int32 line, bool enabled) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    bool changed = false;
    BreakpointEntry& entry = FindOrAddBreakpoint(*record, id, name, line, changed);
    if (entry.enabled != enabled) {
        entry.enabled = enabled;
        changed = true;
    }
    if (changed)
        Post(kMsgLuaScriptBreakpointsChanged, id, 0);
    return true;
}

bool cKWLuaScriptServer::GetBreakpointCondition(int32 id, const char* name, int32 line, cIKWString& out) {
    out.Resize(0);
    LuaThreadData* record = Find(id);
    BreakpointEntry* entry = record ? FindBreakpoint(*record, name, line) : nullptr;
    if (entry == nullptr)
        return false;
    out = entry->condition;
    return true;
}

bool cKWLuaScriptServer::SetBreakpointCondition(int32 id, const char* name, int32 line, const char* condition) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    bool changed = false;
    BreakpointEntry& entry = FindOrAddBreakpoint(*record, id, name, line, changed);
    const cJNString wanted(condition ? condition : "");
    if (!entry.condition.IsEqual(wanted, true)) {
        entry.condition = wanted;
        changed = true;
    }
    if (changed)
        Post(kMsgLuaScriptBreakpointsChanged, id, 0);
    return true;
}

bool cKWLuaScriptServer::GetBreakpointEntryList(int32 id, const char* name, std::vector<BreakpointEntry>& out) {
    out.clear();
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    const uint32 length = name ? static_cast<uint32>(std::strlen(name)) : 0;
    for (const BreakpointEntry& entry : record->breakpoints)
        if (entry.name.IsEqual(name ? name : "", length, false))
            out.push_back(entry);
    return true;
}

void cKWLuaScriptServer::EnumerateScriptIDs(std::vector<int32>& out) {
    for (const auto& entry : mScripts)
        out.push_back(entry.first);
}

bool cKWLuaScriptServer::GetScriptInfo(int32 id, cIKWLua5Thread** thread, cIKWString* text, cIKWString* name,
                                       int32* pauseCount, int32* resumeCount, bool* active) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    if (thread) {
        *thread = record->thread.get();
        if (*thread)
            (*thread)->AddRef();
    }
    if (text)
        *text = record->text;
    if (name)
        *name = record->name;
    if (pauseCount)
        *pauseCount = record->pauseCount;
    if (resumeCount)
        *resumeCount = record->resumeCount;
    if (active)
        *active = record->active;
    return true;
}

int32 cKWLuaScriptServer::GetCurrentRunningScriptID() {
    return mpCurrent ? mCurrentID : -1;
}

bool cKWLuaScriptServer::GetScriptAutoYieldEnabled(int32 id) {
    LuaThreadData* record = Find(id);
    return record != nullptr && record->autoYield;
}

bool cKWLuaScriptServer::SetScriptAutoYieldEnabled(int32 id, bool enabled) {
    LuaThreadData* record = Find(id);
    if (record == nullptr)
        return false;
    record->autoYield = enabled;
    return true;
}

bool cKWLuaScriptServer::ShouldBreak(LuaThreadData& record) {
    if (record.breakpoints.empty())
        return false;
    // The script's own line: a script that yielded through coroutine.yield has the native yield
    // function on top, so the first level of script code is the one that counts.
    // (For a thread the line hook stopped, the line is the one it stopped at, not yet run.)
    cJNString name;
    int32 line = 0;
    for (int32 level = 0;; ++level) {
        if (!mLua5DebugInfo.GetCurrentScriptNameAndLine(record.thread, level, name, line))
            return false;
        if (cKWLua5DebugInfo::IsScriptNameLocal(name))
            break;
    }
    // A disabled breakpoint does not stop the script.
    for (const BreakpointEntry& entry : record.breakpoints)
        if (entry.enabled && entry.line == line && entry.name.IsEqual(name, false))
            return true;
    return false;
}

void cKWLuaScriptServer::SitOutPastFrameShare(LuaThreadData& record, uint64 spent) {
    // Suspended in time, a script runs at most one look of the budget past its share.
    const uint64 frames = spent / kKWLuaFrameInstructions;
    if (frames < 2)
        return;
    record.framesToSitOut = frames - 1;
    if (!record.toldSitOut) {
        record.toldSitOut = true;
        MacDebug::MessageToConsole(
            "Script %s ran %llu instructions in one frame where it could not be suspended "
            "(in a protected call, a coroutine of its own or a library function); it "
            "waits %llu frames.",
            ScriptLabel(record).c_str(), static_cast<unsigned long long>(spent),
            static_cast<unsigned long long>(frames - 1));
    }
}

bool cKWLuaScriptServer::OnTick(uint32) {
    if (++mTickNesting == 1 && mLua) {
        if (lua_State* L = mLua->AsIKWLua5Thread()->GetContext())
            if (cKWLua5Guard* guard = cKWLua5Guard::Of(L))
                guard->NewFrame();
        // The next script is looked up after every resume: a script may start or kill scripts
        // through commands while it runs.
        bool first = true;
        int32 last = 0;
        while (true) {
            auto it = first ? mScripts.begin() : mScripts.upper_bound(last);
            first = false;
            if (it == mScripts.end())
                break;
            const int32 id = it->first;
            last = id;
            LuaThreadData* record = it->second.get();
            if (record->pauseCount > 0 || !record->active)
                continue;
            if (record->framesToSitOut > 0) {
                --record->framesToSitOut;
                continue;
            }
            if (record->thread->Status() == kLua5ThreadSuspended && !ShouldBreak(*record)) {
                mpCurrent = record;
                mCurrentID = id;
                record->stoppedAtLine = false;
                lua_State* co = record->thread->GetContext();
                cKWLua5Guard* guard = co != nullptr ? cKWLua5Guard::Of(co) : nullptr;
                if (guard != nullptr)
                    guard->ContinueRun(record->heldOver ? &record->held : nullptr);
                record->heldOver = false;
                mLua->ResumeThread(id, 0, nullptr);
                if (guard != nullptr) {
                    const uint64 spent = guard->SpentSinceResume();
                    guard->ContinueRun(nullptr);
                    // The record may be gone (killed from inside); it is looked up again below.
                    if (mScripts.count(id) != 0 && cKWLua5Guard::IsBudgeted(co))
                        SitOutPastFrameShare(*record, spent);
                }
                mpCurrent = nullptr;
                mCurrentID = -1;
                if (mShutdownPending)
                    break;
            }
            it = mScripts.find(id);
            if (it == mScripts.end())
                continue;
            const int32 status = record->thread ? record->thread->Status() : kLua5ThreadInvalid;
            if (status == kLua5ThreadSuspended && !record->killRequested)
                continue;
            std::unique_ptr<LuaThreadData> owned = std::move(it->second);
            mScripts.erase(it);
            Post(kMsgLuaScriptEnded, id, 0);
            FreeRecord(id, std::move(owned));
        }
    }
    --mTickNesting;
    if (mShutdownPending && mTickNesting == 0) {
        const bool restart = mRestartPending;
        Shutdown();
        if (restart)
            Init();
    }
    return true;
}
