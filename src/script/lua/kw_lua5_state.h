// cKWLua5: the wrapper of a whole interpreter state, which is also the wrapper of the state's main
// thread (id 0). It opens the interpreter with a chosen set of libraries, installs the Lua-4
// compatibility and script-threads libraries, runs script threads through its thread registry and
// routes every script error to one replaceable reporter.
//
// Scripts from packed files and plug-in folders are not to reach outside the game: a state is
// sandboxed unless its owner trusts it before Open (lua5_sandbox.h says what a sandboxed state
// lacks). In a sandboxed state the player's own scripts can still be given the full libraries, one
// script thread at a time (SetThreadTrusted). Compiled chunks are refused in every state.
//
// Every state is held to limits (lua5_limits.h): a memory cap on what it holds while scripts run,
// and, on the threads of a sandboxed state other than the player's, an instruction budget per call
// or resume from the game.
#pragma once

#include "script/lua/kw_lua5_thread.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_name_cache.h"
#include "script/lua/lua5_thread_lib.h"

class cKWLua5 : public cKWLua5Thread, public cIKWLua5 {
public:
    cKWLua5();
    ~cKWLua5() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWLua5Thread::AddRef(); }
    uint32 Release() override { return cKWLua5Thread::Release(); }

    cIKWLua5Thread* AsIKWLua5Thread() override { return this; }
    bool Open(uint32 libraries) override;
    bool Close() override;
    int32 CreateThread(cIKWLua5Thread** out, uint32 flags, uint32 clsid) override;
    bool DestroyThread(int32 id) override;
    bool ResumeThread(int32 id, int32 nargs, int32* results) override;
    cIKWLua5Thread* GetThread(int32 id) override;
    int32 GetGCCount() override;
    int32 GetGCThreshold() override;
    void SetGCThreshold(int32 kilobytes) override;
    void SetErrorReporter(tLua5ErrorReporter reporter, bool useDefault) override;
    tLua5ErrorReporter GetErrorReporter() override { return mReporter; }

    // Whether scripts of this state may reach outside the game (io, os.execute, file loads …).
    // Takes effect at the next Open; a new state is not trusted.
    void SetTrusted(bool trusted) { mTrusted = trusted; }
    bool IsTrusted() const { return mTrusted; }

    // The allocator beneath the state's accounting (tests that count or fail allocations); null
    // uses the C library's. Takes effect at the next Open.
    using tAllocator = cKWLua5Guard::tAllocator;
    void SetAllocator(tAllocator allocator, void* context) { mGuard.SetBaseAllocator(allocator, context); }

    // The limits of this state: the defaults when it was made, until changed. The memory cap holds
    // from the next call on, the budget from the next outermost call.
    void SetLimits(const tKWLua5Limits& limits) { mGuard.SetLimits(limits); }
    const tKWLua5Limits& GetLimits() const { return mGuard.Limits(); }
    // The bytes the state holds now.
    uint64 GetMemoryInUse() const { return mGuard.Used(); }

    // Gives a script thread that has not started yet the player's environment (the full
    // libraries) and frees it from the instruction budget. True in a state that is trusted as a
    // whole; false for an unknown or started thread.
    bool SetThreadTrusted(int32 id);

    nsKWLua5ThreadLib::cThreadRegistry& Registry() { return mRegistry; }
    // The strings of the global names its threads' GetGlobal was asked for lately.
    cKWLua5NameCache& GlobalNames() { return mGlobalNames; }
    bool IsOpen() const { return mpMainState != nullptr; }

    // Composes the report text and writes it to the console.
    static void default_error_reporter(cIKWLua5Thread* thread, int32 status, const char* message);
    // The text the default reporter writes.
    static void ComposeReport(cIKWLua5Thread* thread, int32 status, const char* message, cIKWString& out);

protected:
    // Closes a state whose opening failed part way (see the definition).
    void CloseUnopened();

private:
    nsKWLua5ThreadLib::cThreadRegistry mRegistry;
    tLua5ErrorReporter mReporter = &cKWLua5::default_error_reporter;
    lua_State* mpMainState = nullptr;
    bool mTrusted = false;
    cKWLua5Guard mGuard;
    cKWLua5NameCache mGlobalNames;
};
