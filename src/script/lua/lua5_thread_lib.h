// Script threads: coroutines with ids, an optional parent, children and a few behaviour flags.
// One registry per interpreter state, held by the state object. The library replaces "create",
// "resume" and "wrap" of the Lua table "coroutine" with id-based versions and adds "destroy",
// "valid", "id", "status", "class" and "parent"; "yield" stays Lua's own.
//
// Ids are handed out in increasing order and never reused: the main thread is 0, script threads
// 1, 2, …. Every recorded coroutine is anchored in the Lua registry so it is not collected while
// recorded, and is tied to its wrapper (lua5_back_pointer.h).
#pragma once

#include <map>
#include <vector>

#include "script/lua/kw_lua5.h"

namespace nsKWLua5ThreadLib {

// Thread flags.
inline constexpr uint32 kKeep = 0x1;            // a finished thread is not destroyed on its own
inline constexpr uint32 kParented = 0x10;       // the creating thread is the parent
inline constexpr uint32 kParentResume = 0x100;  // only the parent may resume it
inline constexpr uint32 kRunning = 0x10000000;  // set by the registry while the thread runs

// The flags of a text of flag letters: "L"/"l" keep, "P"/"p" parented, "R"/"r" parent-resume;
// every other character is ignored.
uint32 FlagsFromLetters(const char* letters);

class cThreadRegistry {
public:
    struct cThread {
        lua_State* thread = nullptr;
        lua_State* parent = nullptr;
        std::vector<lua_State*> children;
        uint32 flags = 0;
        uint32 clsid = 0;
    };

    cThreadRegistry() = default;
    ~cThreadRegistry();
    cThreadRegistry(const cThreadRegistry&) = delete;
    cThreadRegistry& operator=(const cThreadRegistry&) = delete;

    // Binds the owner's main-thread wrapper with id 0 and records it.
    bool Init(cIKWLua5* owner, lua_State* main);
    // Destroys every recorded thread and lets the owner go.
    bool Shutdown();

    // The function to run is on top of the creator's stack; it moves into the new thread. -1
    // when the thread cannot be made (the function is then popped).
    int32 CreateThread(lua_State* creator, uint32 flags, uint32 clsid);
    bool DestroyThread(lua_State* caller, int32 id);
    // The `n` arguments are on top of the caller's stack; afterwards every value the thread left
    // (its yields or results, or the error message) is on the caller's stack instead. Returns the
    // interpreter's status with a yield counted as success; refusals push a message and give 1.
    int32 ResumeThread(lua_State* caller, int32 id, int32 n);

    int32 GetThreadStatus(int32 id) const;
    bool IsValidThread(int32 id) const;
    int32 GetParentID(int32 id) const;
    uint32 GetClassID(int32 id) const;
    lua_State* GetThreadContext(int32 id) const;
    cIKWLua5Thread* GetWrapper(int32 id) const;
    cIKWLua5* Owner() const { return mpOwner; }
    // The id the next thread would get; tests set it near the end of the range.
    void SetNextIDForTest(int32 id) { mNextID = id; }

private:
    int32 IdOf(lua_State* L) const;
    cThread* Find(int32 id);
    // Unbinds and forgets a thread whose children are gone (steps after the subtree's).
    bool DestroyChildless(int32 id);
    const cThread* Find(int32 id) const;

    // Ordered by id, so shutting down and listing go in id order.
    std::map<int32, cThread> mThreads;
    cIKWLua5* mpOwner = nullptr;
    int32 mNextID = 0;
};

// The registry of the state `L` belongs to; null when the state has none.
cThreadRegistry* RegistryOf(lua_State* L);
// Ties a state's Lua registry to its thread registry (null unties it).
void SetRegistryOf(lua_State* L, cThreadRegistry* registry);

// Installs the library into the table "coroutine"; false when that global is not a table.
bool OpenLib(lua_State* L);

} // namespace nsKWLua5ThreadLib
