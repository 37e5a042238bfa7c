#include "script/lua/lua5_thread_lib.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/thread_stack.h"
#include "script/lua/kw_lua5_thread.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_support.h"

namespace nsKWLua5ThreadLib {
namespace {

// The Lua-registry key under which a state keeps its thread registry.
char gRegistryKey;

// A wrapper of the class through the object model. The default class is also made directly when
// the program has no object model at all (tools and tests that run a bare interpreter).
cIKWLua5Thread* MakeWrapper(uint32 clsid) {
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM()) {
        if (com->GetClassObject(clsid, kIKWLua5ThreadIID, &out))
            return static_cast<cIKWLua5Thread*>(out);
        return nullptr;
    }
    if (clsid != kKWLua5ThreadCLSID)
        return nullptr;
    auto* wrapper = new cKWLua5Thread;
    wrapper->AddRef();
    return wrapper;
}

// Every nested resume runs the interpreter once more on the machine stack, and a coroutine counts
// its nested calls from zero, so the interpreter's own limit never stops threads that resume
// threads without end: a script doing so would run the stack out and end the game. A resume is
// refused while less than this much stack is left (or half of a smaller stack), enough for the
// deepest nesting of calls the interpreter allows inside one thread: 200 levels of library
// functions that call back into scripts, each with a buffer of several kilobytes on the stack.
constexpr uintptr_t kResumeStackReserve = uintptr_t(4) << 20;

// The lowest stack address the calling system thread may use safely, 0 when it is not known.
uintptr_t StackFloor() {
    thread_local const uintptr_t floor = [] {
        void* base = nullptr;
        size_t size = 0;
        if (!platform::CurrentThreadStack(base, size) || base == nullptr)
            return uintptr_t(0);
        return reinterpret_cast<uintptr_t>(base) + std::min<uintptr_t>(kResumeStackReserve, size / 2);
    }();
    return floor;
}

bool StackLeftForResume() {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > StackFloor();
}

int32 OwnID(lua_State* L) {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    return wrapper ? wrapper->GetID() : -1;
}

// The optional id argument: the own id without arguments, else the last argument, a number.
int32 IdArgument(lua_State* L) {
    const int top = lua_gettop(L);
    if (top == 0)
        return OwnID(L);
    if (!lua_isnumber(L, top))
        luaL_typerror(L, 1, "numeric thread ID");
    return KWLua5ToSint32(lua_tonumber(L, top));
}

int32 SaturatedSint32(double value) {
    if (value != value)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32>(value);
}

// Common part of "create" and "wrap": leaves the new id (-1 on failure) on the stack.
int32 CreateFromLua(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION || lua_iscfunction(L, 1))
        luaL_error(L, "Lua function is expected as the first parameter.");
    uint32 flags = 0;
    if (lua_gettop(L) >= 2)
        flags = FlagsFromLetters(luaL_checkstring(L, 2));
    uint32 clsid = kKWLua5ThreadCLSID;
    if (lua_gettop(L) >= 3)
        clsid = static_cast<uint32>(SaturatedSint32(luaL_checknumber(L, 3)));
    lua_settop(L, 1);
    cThreadRegistry* registry = RegistryOf(L);
    const int32 id = registry ? registry->CreateThread(L, flags, clsid) : -1;
    lua_settop(L, 0);
    return id;
}

int Create(lua_State* L) {
    lua_pushnumber(L, CreateFromLua(L));
    return 1;
}

int Resume(lua_State* L) {
    const int top = lua_gettop(L);
    cThreadRegistry* registry = RegistryOf(L);
    if (top < 1 || registry == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const int32 id = KWLua5ToSint32(lua_tonumber(L, 1));
    const int base = 1;
    const int32 status = registry->ResumeThread(L, id, top - 1);
    if (status == kLua5StatusOK) {
        lua_pushboolean(L, 1);
        lua_insert(L, base + 1);
        return lua_gettop(L) - base;
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

int WrapCall(lua_State* L) {
    const int32 id = KWLua5ToSint32(lua_tonumber(L, lua_upvalueindex(1)));
    cThreadRegistry* registry = RegistryOf(L);
    if (registry == nullptr)
        return 0;
    const int top = lua_gettop(L);
    registry->ResumeThread(L, id, top);
    return lua_gettop(L);
}

int Wrap(lua_State* L) {
    lua_pushnumber(L, CreateFromLua(L));
    lua_pushcclosure(L, &WrapCall, 1);
    return 1;
}

int Destroy(lua_State* L) {
    const int32 id = IdArgument(L);
    cThreadRegistry* registry = RegistryOf(L);
    lua_settop(L, 0);
    if (registry != nullptr && id > 0 && registry->IsValidThread(id)) {
        const bool self = id == OwnID(L);
        if (registry->DestroyThread(L, id)) {
            lua_pushboolean(L, 1);
            // A thread that destroyed itself never continues.
            if (self && !KWLua5InNativeCall(L, 1))
                return lua_yield(L, 1);
            return 1;
        }
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "Lua thread %d can only be killed by itlself or its parent.", static_cast<int>(id));
        return 2;
    }
    lua_pushboolean(L, 0);
    if (id == 0)
        lua_pushstring(L, "Destruction of the main Lua thread is disallowed.");
    else
        lua_pushfstring(L, "Bad Lua thread ID: %d", static_cast<int>(id));
    return 2;
}

int Valid(lua_State* L) {
    const int32 id = IdArgument(L);
    cThreadRegistry* registry = RegistryOf(L);
    lua_pushboolean(L, id != -1 && registry != nullptr && registry->IsValidThread(id));
    return 1;
}

int Id(lua_State* L) {
    lua_pushnumber(L, OwnID(L));
    return 1;
}

int StatusOf(lua_State* L) {
    const int32 id = IdArgument(L);
    cThreadRegistry* registry = RegistryOf(L);
    static constexpr const char* kNames[] = {"invalid", "dead", "suspended", "running"};
    const int32 status = registry ? registry->GetThreadStatus(id) : -1;
    lua_pushstring(L, kNames[std::clamp(status, -1, 2) + 1]);
    return 1;
}

int ClassOf(lua_State* L) {
    const int32 id = IdArgument(L);
    cThreadRegistry* registry = RegistryOf(L);
    lua_pushnumber(L, registry ? registry->GetClassID(id) : 0);
    return 1;
}

int ParentOf(lua_State* L) {
    const int32 id = IdArgument(L);
    cThreadRegistry* registry = RegistryOf(L);
    lua_pushnumber(L, registry ? registry->GetParentID(id) : -1);
    return 1;
}

} // namespace

uint32 FlagsFromLetters(const char* letters) {
    uint32 flags = 0;
    for (const char* c = letters; c && *c; ++c) {
        switch (*c) {
        case 'L':
        case 'l':
            flags |= kKeep;
            break;
        case 'P':
        case 'p':
            flags |= kParented;
            break;
        case 'R':
        case 'r':
            flags |= kParentResume;
            break;
        default:
            break;
        }
    }
    return flags;
}

cThreadRegistry* RegistryOf(lua_State* L) {
    if (L == nullptr)
        return nullptr;
    lua_pushlightuserdata(L, &gRegistryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* registry = static_cast<cThreadRegistry*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return registry;
}

void SetRegistryOf(lua_State* L, cThreadRegistry* registry) {
    lua_pushlightuserdata(L, &gRegistryKey);
    if (registry)
        lua_pushlightuserdata(L, registry);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

cThreadRegistry::~cThreadRegistry() {
    Shutdown();
}

bool cThreadRegistry::Init(cIKWLua5* owner, lua_State* main) {
    if (owner == nullptr || main == nullptr)
        return false;
    // The registry's key is set first, by a protected call: nothing runs yet that would catch an
    // error raised for want of memory, and a failure after the references below were taken would
    // leave them held.
    auto setRegistry = [](lua_State* L) -> int {
        SetRegistryOf(L, static_cast<cThreadRegistry*>(lua_touserdata(L, 1)));
        return 0;
    };
    if (lua_cpcall(main, setRegistry, this) != 0) {
        lua_pop(main, 1);
        return false;
    }
    // The main thread is 0 in every interpreter the owner opens, also in one opened again after a
    // close; script threads go on from the ids handed out before.
    cIKWLua5Thread* wrapper = owner->AsIKWLua5Thread();
    if (!wrapper->OnCreate(owner, main, 0))
        return false;
    owner->AddRef();
    mpOwner = owner;
    KWLua5SetThreadOf(main, wrapper);
    wrapper->AddRef();
    cThread record;
    record.thread = main;
    record.flags = kRunning;
    mThreads[0] = std::move(record);
    if (mNextID < 1)
        mNextID = 1;
    return true;
}

bool cThreadRegistry::Shutdown() {
    while (!mThreads.empty()) {
        // Children go with their parents; the main thread goes last.
        auto it = mThreads.size() > 1 ? std::next(mThreads.begin()) : mThreads.begin();
        bool destroyed = false;
        try {
            destroyed = DestroyThread(nullptr, it->first);
        } catch (const std::bad_alloc&) {
            // No memory for the walk of its children: it goes on its own, and they on their own
            // turns after it.
            it = mThreads.size() > 1 ? std::next(mThreads.begin()) : mThreads.begin();
            destroyed = DestroyChildless(it->first);
        }
        if (!destroyed) {
            // A wrapper that refuses to unbind is dropped all the same: the state is going.
            // Only the state is kept: a copy of the record (its children's list) could need memory.
            const auto thread = it->second.thread;
            mThreads.erase(it);
            if (cIKWLua5Thread* wrapper = KWLua5ThreadOf(thread)) {
                KWLua5SetThreadOf(thread, nullptr);
                wrapper->Release();
            }
        }
    }
    if (mpOwner) {
        cIKWLua5* owner = mpOwner;
        mpOwner = nullptr;
        owner->Release();
    }
    return true;
}

int32 cThreadRegistry::IdOf(lua_State* L) const {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    return wrapper ? wrapper->GetID() : -1;
}

cThreadRegistry::cThread* cThreadRegistry::Find(int32 id) {
    auto it = mThreads.find(id);
    return it == mThreads.end() ? nullptr : &it->second;
}

const cThreadRegistry::cThread* cThreadRegistry::Find(int32 id) const {
    auto it = mThreads.find(id);
    return it == mThreads.end() ? nullptr : &it->second;
}

int32 cThreadRegistry::CreateThread(lua_State* creator, uint32 flags, uint32 clsid) {
    if (creator == nullptr || mpOwner == nullptr)
        return -1;
    lua_State* co = lua_newthread(creator);
    lua_insert(creator, -2);
    lua_xmove(creator, co, 1); // the function moves over
    // In a sandboxed state a new thread takes over its creator's budget, or its freedom from one,
    // only as far as its function goes: one that a sandboxed script's code makes on a player's
    // thread runs under the budget, and a player's function runs free of it wherever it was made.
    if (KWLua5PushPlayerEnvironment(co)) {
        bool players = false;
        if (!lua_iscfunction(co, -2)) {
            lua_getfenv(co, -2);
            players = lua_rawequal(co, -1, -2) != 0;
            lua_pop(co, 1);
        }
        lua_pop(co, 1);
        cKWLua5Guard::SetBudgeted(co, !players);
    }
    // The thread is anchored in the Lua registry before anything names it: the anchor's
    // allocation can fail and leave through the interpreter's error, and a record made before
    // would name a thread the collector then frees.
    lua_pushlightuserdata(creator, co);
    lua_insert(creator, -2);
    lua_rawset(creator, LUA_REGISTRYINDEX);
    const auto unanchor = [creator, co] {
        lua_pushlightuserdata(creator, co);
        lua_pushnil(creator);
        lua_rawset(creator, LUA_REGISTRYINDEX);
    };
    cIKWLua5Thread* wrapper = MakeWrapper(clsid);
    int32 parentId = -1;
    if (flags & kParented) {
        parentId = IdOf(creator);
        if (Find(parentId) == nullptr) {
            if (wrapper)
                wrapper->Release();
            unanchor();
            return -1;
        }
    }
    // Ids are never handed out again, and the counter is 32 bits: once every id is spent (a script
    // can make and end threads by the million each second), no thread is made rather than one whose
    // id went past the end and came round to those of live threads and the main thread. The last
    // id is never handed out: it is also what an id too large for 32 bits reads as.
    if (mNextID < 1 || mNextID == INT32_MAX) {
        if (wrapper)
            wrapper->Release();
        unanchor();
        return -1;
    }
    if (wrapper == nullptr || !wrapper->OnCreate(mpOwner, co, mNextID)) {
        if (wrapper)
            wrapper->Release();
        unanchor();
        return -1;
    }
    const int32 id = mNextID++;
    cThread record;
    record.thread = co;
    record.flags = flags & ~kRunning;
    record.clsid = clsid;
    if (parentId != -1) {
        cThread* parent = Find(parentId);
        record.parent = parent->thread;
        parent->children.push_back(co);
    }
    mThreads[id] = std::move(record);
    KWLua5SetThreadOf(co, wrapper); // the creation reference becomes the registry's
    return id;
}

bool cThreadRegistry::DestroyThread(lua_State* caller, int32 id) {
    cThread* record = Find(id);
    if (record == nullptr)
        return false;
    if (record->parent != nullptr && caller != nullptr && caller != record->thread && caller != record->parent)
        return false;
    // The subtree goes first, each thread's children last first before the thread itself, walked
    // with a path of ids in place of a call nested for each level: a script can make a chain of
    // parented threads as long as its memory allows, and the nested calls would run the machine
    // stack out.
    std::vector<int32> path{id};
    while (!path.empty()) {
        const int32 at = path.back();
        cThread* here = Find(at);
        if (here == nullptr) {
            path.pop_back();
            continue;
        }
        if (!here->children.empty()) {
            const int32 childId = IdOf(here->children.back());
            if (Find(childId) != nullptr)
                path.push_back(childId);
            else
                here->children.pop_back(); // a child without a record is no longer a child
            continue;
        }
        if (at == id)
            break;
        path.pop_back();
        lua_State* child = here->thread;
        if (!DestroyChildless(at)) {
            // A child that cannot go is no longer its parent's child.
            if (cThread* parent = Find(path.back())) {
                auto& kids = parent->children;
                auto it = std::find(kids.begin(), kids.end(), child);
                if (it != kids.end()) {
                    *it = kids.back();
                    kids.pop_back();
                }
            }
        }
    }
    return DestroyChildless(id);
}

bool cThreadRegistry::DestroyChildless(int32 id) {
    cThread* record = Find(id);
    if (record == nullptr)
        return false;
    lua_State* self = record->thread;
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(self);
    if (wrapper == nullptr)
        return false;
    wrapper->AddRef();
    if (!wrapper->OnDestroy()) {
        wrapper->Release();
        return false;
    }
    if (record->parent != nullptr) {
        if (cThread* parent = Find(IdOf(record->parent))) {
            auto& kids = parent->children;
            auto it = std::find(kids.begin(), kids.end(), self);
            if (it != kids.end()) {
                *it = kids.back();
                kids.pop_back();
            }
        }
    }
    mThreads.erase(id);
    // What the thread held may be garbage from here on.
    if (cKWLua5Guard* guard = cKWLua5Guard::Of(self))
        guard->ForgetCollection();
    if (id != 0) {
        lua_pushlightuserdata(self, self);
        lua_pushnil(self);
        lua_rawset(self, LUA_REGISTRYINDEX);
    } else {
        SetRegistryOf(self, nullptr);
    }
    KWLua5SetThreadOf(self, nullptr);
    wrapper->Release(); // the registry's reference
    wrapper->Release(); // ours
    return true;
}

namespace {

struct tGrowth {
    int slots;
    bool grown;
};

int GrowStack(lua_State* L) {
    auto* growth = static_cast<tGrowth*>(lua_touserdata(L, 1));
    growth->grown = lua_checkstack(L, growth->slots) != 0;
    return 0;
}

// Room for `slots` more values on a thread that is not running. Nothing would catch an error
// raised on such a thread, so an allocation that failed there (a script at its memory cap) would
// end the game: the stack grows under a protected call. False when it cannot grow.
bool GrowIdleStack(lua_State* L, int slots) {
    tGrowth growth{slots, false};
    if (lua_cpcall(L, &GrowStack, &growth) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return growth.grown;
}

} // namespace

int32 cThreadRegistry::ResumeThread(lua_State* caller, int32 id, int32 n) {
    // The thread is suspended in a yield, where nothing may run on it: the room for the resume is
    // made on the caller's thread, before anything of the record is read (a finaliser may run).
    if (cKWLua5Guard* guard = cKWLua5Guard::Of(caller); guard != nullptr && guard->Crowded())
        guard->MakeRoom(caller);
    cThread* record = Find(id);
    if (record == nullptr) {
        lua_pop(caller, n);
        lua_pushfstring(caller, "Resuming Lua thread with invalid ID: %d.", static_cast<int>(id));
        return kLua5StatusRunTime;
    }
    if (record->flags & kRunning) {
        lua_pop(caller, n);
        lua_pushfstring(caller, "Lua thread %d is already running.", static_cast<int>(id));
        return kLua5StatusRunTime;
    }
    if ((record->flags & kParentResume) && (record->parent == nullptr || record->parent != caller)) {
        lua_pop(caller, n);
        lua_pushfstring(caller, "Lua thread %d is only resumable by its parent.", static_cast<int>(id));
        return kLua5StatusRunTime;
    }
    if (!StackLeftForResume()) {
        lua_pop(caller, n);
        lua_pushstring(caller, "C stack overflow");
        return kLua5StatusRunTime;
    }
    lua_State* co = record->thread;
    // A finished or failed thread cannot be resumed again.
    lua_Debug ar;
    if (lua_status(co) == 0 && !lua_getstack(co, 0, &ar) && lua_gettop(co) == 0) {
        lua_pop(caller, n);
        lua_pushstring(caller, "cannot resume dead coroutine");
        return kLua5StatusRunTime;
    }
    if (lua_status(co) != 0 && lua_status(co) != LUA_YIELD) {
        lua_pop(caller, n);
        lua_pushstring(caller, "cannot resume dead coroutine");
        return kLua5StatusRunTime;
    }
    // The thread stays anchored on the caller while it runs, whatever it does to its record.
    lua_pushlightuserdata(caller, co);
    lua_rawget(caller, LUA_REGISTRYINDEX);
    const int anchor = lua_gettop(caller) - n;
    lua_insert(caller, anchor);
    if (!GrowIdleStack(co, n + LUA_MINSTACK)) {
        lua_settop(caller, anchor - 1);
        lua_pushstring(caller, "stack overflow");
        return kLua5StatusMemory;
    }
    lua_xmove(caller, co, n);
    record->flags |= kRunning;
    cKWLua5Guard* guard = cKWLua5Guard::Of(co);
    int raw;
    {
        cKWLua5Guard::cCall call(guard, co);
        raw = lua_resume(co, n);
    }
    const int32 status = KWLua5MapStatus(raw);
    record = Find(id);
    if (record != nullptr)
        record->flags &= ~kRunning;
    if (raw != 0 && raw != LUA_YIELD) {
        if (guard && lua_gettop(co) > 0)
            guard->ExplainFailure(co, raw);
        // A failed thread keeps the frame it failed in (its arguments and locals beneath the
        // message); the caller gets the message alone.
        if (lua_gettop(co) > 1) {
            lua_replace(co, 1);
            lua_settop(co, 1);
        }
    }
    const int moved = lua_gettop(co);
    if (!lua_checkstack(caller, moved + LUA_MINSTACK)) {
        lua_settop(co, 0);
        lua_settop(caller, anchor - 1);
        lua_pushstring(caller, "stack overflow");
        return kLua5StatusMemory;
    }
    lua_xmove(co, caller, moved);
    lua_remove(caller, anchor);
    if (record != nullptr && !(record->flags & kKeep) && GetThreadStatus(id) == kLua5ThreadDead)
        DestroyThread(co, id);
    return status;
}

int32 cThreadRegistry::GetThreadStatus(int32 id) const {
    const cThread* record = Find(id);
    if (record == nullptr)
        return kLua5ThreadInvalid;
    if (record->flags & kRunning)
        return kLua5ThreadRunning;
    lua_State* co = record->thread;
    if (lua_status(co) == LUA_YIELD)
        return kLua5ThreadSuspended;
    if (lua_status(co) != 0)
        return kLua5ThreadDead;
    lua_Debug ar;
    if (lua_getstack(co, 0, &ar))
        return kLua5ThreadSuspended;
    return lua_gettop(co) > 0 ? kLua5ThreadSuspended : kLua5ThreadDead;
}

bool cThreadRegistry::IsValidThread(int32 id) const {
    const cThread* record = Find(id);
    if (record == nullptr)
        return false;
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(record->thread);
    return wrapper != nullptr && wrapper->GetID() == id;
}

int32 cThreadRegistry::GetParentID(int32 id) const {
    const cThread* record = Find(id);
    if (record == nullptr || record->parent == nullptr)
        return -1;
    const int32 parent = IdOf(record->parent);
    return Find(parent) ? parent : -1;
}

uint32 cThreadRegistry::GetClassID(int32 id) const {
    const cThread* record = Find(id);
    return record ? record->clsid : 0;
}

lua_State* cThreadRegistry::GetThreadContext(int32 id) const {
    const cThread* record = Find(id);
    return record ? record->thread : nullptr;
}

cIKWLua5Thread* cThreadRegistry::GetWrapper(int32 id) const {
    const cThread* record = Find(id);
    return record ? KWLua5ThreadOf(record->thread) : nullptr;
}

bool OpenLib(lua_State* L) {
    lua_getglobal(L, "coroutine");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    static constexpr luaL_Reg kFunctions[] = {
        {"create", &Create}, {"resume", &Resume}, {"wrap", &Wrap},       {"destroy", &Destroy},
        {"valid", &Valid},   {"id", &Id},         {"status", &StatusOf}, {"class", &ClassOf},
        {"parent", &ParentOf},
    };
    for (const luaL_Reg& f : kFunctions) {
        lua_pushstring(L, f.name);
        lua_pushcfunction(L, f.func);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return true;
}

} // namespace nsKWLua5ThreadLib
