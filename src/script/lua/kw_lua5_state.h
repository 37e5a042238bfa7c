// cKWLua5: the wrapper of a whole interpreter state, which is also the wrapper of the state's main
// thread (id 0). It opens the interpreter with a chosen set of libraries, installs the Lua-4
// compatibility and script-threads libraries, runs script threads through its thread registry and
// routes every script error to one replaceable reporter.
//
// Scripts from packed files and plug-in folders are not to reach outside the game: a state is
// sandboxed unless its owner trusts it before Open, and a sandboxed state has no io, no file
// loading and no process or file functions of os (calling one is a clear Lua error). Compiled
// chunks are refused in every state.
#pragma once

#include "script/lua/kw_lua5_thread.h"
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

    // Lets the state be made with a custom allocator (for limits); null uses Lua's own. Takes
    // effect at the next Open.
    using tAllocator = void* (*)(void* context, void* block, size_t oldSize, size_t newSize);
    void SetAllocator(tAllocator allocator, void* context) {
        mAllocator = allocator;
        mAllocatorContext = context;
    }

    nsKWLua5ThreadLib::cThreadRegistry& Registry() { return mRegistry; }
    bool IsOpen() const { return mpMainState != nullptr; }

    // Composes the report text and writes it to the console.
    static void default_error_reporter(cIKWLua5Thread* thread, int32 status, const char* message);
    // The text the default reporter writes.
    static void ComposeReport(cIKWLua5Thread* thread, int32 status, const char* message, cIKWString& out);

private:
    nsKWLua5ThreadLib::cThreadRegistry mRegistry;
    tLua5ErrorReporter mReporter = &cKWLua5::default_error_reporter;
    lua_State* mpMainState = nullptr;
    bool mTrusted = false;
    tAllocator mAllocator = nullptr;
    void* mAllocatorContext = nullptr;
};
