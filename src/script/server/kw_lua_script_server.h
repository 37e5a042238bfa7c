// The Lua script server: runs free-standing scripts (texts, files, start-up and test scripts) as
// numbered script threads of one shared interpreter state and resumes every runnable script once
// per framework tick, in script-id order. It owns the state and the command generator that puts
// every command of the command server into the table "vx9app". Scripts can be paused, resumed
// and killed, stop at breakpoints, yield at every new source line when asked to, and read their
// arguments through the global "arg". Changes are announced by posted messages (data 1 the id).
//
// The state is sandboxed: scripts reach the game through "vx9app" and "vx9game", not the files or
// the process, and each resume is held to the state's instruction budget and memory cap. Only the
// scripts the player names on the command line (RunPlayerScriptFile) keep the full libraries.
//
// A budgeted script also has a share of each frame (kKWLuaFrameInstructions): a resume that has run
// that many instructions is suspended at its next instruction outside a native call and goes on in
// the next frame with what is left of its budget, so a loop that never ends is still stopped at the
// budget, and a script that times its loop just under the budget no longer holds every frame for it.
// One that runs past its share where it cannot be suspended (inside a protected call, its own
// coroutine or a library function) sits out frames after, so that over time it takes no more than
// about twice its share. The first time either happens to a script, a console line names it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/commands/command_set_services.h"
#include "framework/core/jn_system_service.h"
#include "ground/auto_ref_count.h"
#include "script/lua/kw_lua5.h"
#include "script/lua/lua5_limits.h"
#include "script/server/kw_lua5_debug_info.h"
#include "util/text/jn_string.h"

class cIKWLua5CommandGenerator;
class cJNCmdLine;

inline constexpr uint32 kKWLuaScriptServerServiceID = 0x4BD10133;
inline constexpr int32 kKWLuaScriptServerPriority = -999999;
inline constexpr uint32 kIKWLuaScriptServerIID = 0x4BD10129;
inline constexpr uint32 kVXLuaStateCLSID = 0x4B2811AA;

// Messages of the server.
inline constexpr uint32 kMsgLuaScriptStarted = 0x6BA990D8;
inline constexpr uint32 kMsgLuaScriptEnded = 0xCBA990D3;
inline constexpr uint32 kMsgLuaScriptPauseChanged = 0xEBAAF9BE;
inline constexpr uint32 kMsgLuaScriptBreakpointsChanged = 0x8BD13EE2;

// How many source lines a script runs between two looks at the quit check.
inline constexpr uint32 kKWLuaQuitLookLines = 1u << 20;

// The instructions a budgeted script runs in one frame before it is suspended until the next.
inline constexpr uint64 kKWLuaFrameInstructions = 1000000;

// The longest script file RunScriptFile runs; a longer one is refused.
inline constexpr uint32 kKWLuaScriptFileMaxBytes = 1000000;

class cIKWLuaScriptServer : public cIKWUnknown {
public:
    struct BreakpointEntry {
        int32 scriptID = -1;
        cJNString name;
        int32 line = 0;
        bool enabled = true;
        cJNString condition;
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWLua5* GetLua() = 0;
    virtual int32 RunScriptString(const char* text, const char* name, const char* arguments) = 0;
    // The script id; 0 when the file cannot be read (missing, unreadable or longer than
    // kKWLuaScriptFileMaxBytes), -1 when its script does not start.
    virtual int32 RunScriptFile(const char* path, const char* arguments) = 0;
    virtual bool KillScript(int32 id) = 0;
    virtual int32 PauseScript(int32 id) = 0;
    virtual int32 ResumeScript(int32 id) = 0;
    virtual bool GetBreakpointExists(int32 id, const char* name, int32 line) = 0;
    virtual bool SetBreakpointExists(int32 id, const char* name, int32 line, bool remove) = 0;
    virtual bool ToggleBreakpointExists(int32 id, const char* name, int32 line) = 0;
    virtual bool GetBreakpointEnabled(int32 id, const char* name, int32 line) = 0;
    virtual bool SetBreakpointEnabled(int32 id, const char* name, int32 line, bool enabled) = 0;
    virtual bool GetBreakpointCondition(int32 id, const char* name, int32 line, cIKWString& out) = 0;
    virtual bool SetBreakpointCondition(int32 id, const char* name, int32 line, const char* condition) = 0;
    virtual bool GetBreakpointEntryList(int32 id, const char* name, std::vector<BreakpointEntry>& out) = 0;
    virtual void EnumerateScriptIDs(std::vector<int32>& out) = 0;
    virtual bool GetScriptInfo(int32 id, cIKWLua5Thread** thread, cIKWString* text, cIKWString* name,
                               int32* pauseCount, int32* resumeCount, bool* active) = 0;
    virtual int32 GetCurrentRunningScriptID() = 0;
    virtual bool GetScriptAutoYieldEnabled(int32 id) = 0;
    virtual bool SetScriptAutoYieldEnabled(int32 id, bool enabled) = 0;
    virtual int32 GetLastCreatedScriptID() = 0;
    // Runs a script file the player named when starting the game (at most 1,000,000 bytes): unlike
    // every other script of the server it keeps the libraries that reach outside the game and has
    // no instruction budget. The script id, -1 when it could not start.
    virtual int32 RunPlayerScriptFile(const char* path, const char* arguments) = 0;

protected:
    ~cIKWLuaScriptServer() = default;
};

class cKWLuaScriptServer : public cIKWLuaScriptServer, public cJNSystemService {
public:
    struct LuaThreadData {
        cJNAutoRefCount<cIKWLua5Thread> thread;
        cJNString text;
        cJNString name;
        cJNString arguments;
        // The global the loaded chunk is kept under while the script lives, and whether it is in
        // the player's environment.
        cJNString title;
        bool titledForPlayer = false;
        int32 pauseCount = 0;
        int32 resumeCount = 0;
        bool active = false;
        bool autoYield = false;
        int32 lastLine = -1;
        // The call depth of the thread at lastLine.
        int32 lastDepth = -1;
        // Whether the thread is suspended where auto-yield stopped it, at the start of lastLine.
        bool stoppedAtLine = false;
        // A kill asked for while the script itself is being resumed; carried out right after.
        bool killRequested = false;
        // Source lines run since the quit check was last asked, and whether it said yes.
        uint32 linesSinceQuitLook = 0;
        bool quitSeen = false;
        std::vector<BreakpointEntry> breakpoints;
        // The run its share of a frame suspended, to go on from at the next resume.
        bool heldOver = false;
        cKWLua5Guard::tHeldRun held;
        // Frames it sits out for a frame it ran past its share in, and whether the console was told
        // of a suspension or of a wait.
        uint64 framesToSitOut = 0;
        bool toldSuspended = false;
        bool toldSitOut = false;
    };

    cKWLuaScriptServer();
    ~cKWLuaScriptServer() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32 tick) override;

    cIKWLua5* GetLua() override { return mLua.get(); }
    int32 RunScriptString(const char* text, const char* name, const char* arguments) override;
    // RunScriptString of a text of `length` bytes, NUL bytes and all (a NUL may stand in a string
    // literal; anywhere else the script fails to load, with its error).
    int32 RunScriptText(const char* text, size_t length, const char* name, const char* arguments);
    int32 RunScriptFile(const char* path, const char* arguments) override;
    bool KillScript(int32 id) override;
    int32 PauseScript(int32 id) override;
    int32 ResumeScript(int32 id) override;
    bool GetBreakpointExists(int32 id, const char* name, int32 line) override;
    bool SetBreakpointExists(int32 id, const char* name, int32 line, bool remove) override;
    bool ToggleBreakpointExists(int32 id, const char* name, int32 line) override;
    bool GetBreakpointEnabled(int32 id, const char* name, int32 line) override;
    bool SetBreakpointEnabled(int32 id, const char* name, int32 line, bool enabled) override;
    bool GetBreakpointCondition(int32 id, const char* name, int32 line, cIKWString& out) override;
    bool SetBreakpointCondition(int32 id, const char* name, int32 line, const char* condition) override;
    bool GetBreakpointEntryList(int32 id, const char* name, std::vector<BreakpointEntry>& out) override;
    void EnumerateScriptIDs(std::vector<int32>& out) override;
    bool GetScriptInfo(int32 id, cIKWLua5Thread** thread, cIKWString* text, cIKWString* name, int32* pauseCount,
                       int32* resumeCount, bool* active) override;
    int32 GetCurrentRunningScriptID() override;
    bool GetScriptAutoYieldEnabled(int32 id) override;
    bool SetScriptAutoYieldEnabled(int32 id, bool enabled) override;
    int32 GetLastCreatedScriptID() override { return mLastCreatedID; }
    int32 RunPlayerScriptFile(const char* path, const char* arguments) override;

    // Asked once every kKWLuaQuitLookLines source lines a script runs: when it answers true (the
    // player closed the window or the process was told to end), the script ends with an error at
    // once and at every line after, so that a script that never yields (a player's has no budget)
    // cannot keep the game from quitting. Null, the default, asks nothing.
    static void SetQuitRequestCheck(bool (*check)());

    static cKWLua5DebugInfo mLua5DebugInfo;

    // The count of scripts started so far, which numbers the chunk titles.
    void SetScriptCounterForTest(uint32 count) { mScriptCounter = count; }

private:
    // The script server as the command sets see it ("ExecuteScript", "SetScriptAutoYield"),
    // installed while the server is initialised.
    class cCommandSide : public cIKWCommandScriptServer {
    public:
        explicit cCommandSide(cKWLuaScriptServer& server) : mServer(server) {}
        int32 RunScriptString(const cJNString& script, const cJNString& name, const cJNString& arguments) override {
            return mServer.RunScriptText(script.Data(), script.Strlen(), name.ToChar(), arguments.ToChar());
        }
        int32 RunScriptFile(const cJNString& path, const cJNString& arguments) override {
            return mServer.RunScriptFile(path.ToChar(), arguments.ToChar());
        }
        int32 GetCurrentRunningScriptID() const override { return mServer.GetCurrentRunningScriptID(); }
        void SetScriptAutoYieldEnabled(int32 id, bool enabled) override {
            mServer.SetScriptAutoYieldEnabled(id, enabled);
        }

    private:
        cKWLuaScriptServer& mServer;
    };

    LuaThreadData* Find(int32 id);
    BreakpointEntry* FindBreakpoint(LuaThreadData& record, const char* name, int32 line);
    // The breakpoint at the line, added (enabled, with no condition) when there is none; `changed`
    // is set when it was added and left alone otherwise.
    BreakpointEntry& FindOrAddBreakpoint(LuaThreadData& record, int32 id, const char* name, int32 line,
                                         bool& changed);
    bool ShouldBreak(LuaThreadData& record);
    void FreeRecord(int32 id, std::unique_ptr<LuaThreadData> record);
    void SetUpThreadArguments(LuaThreadData& record, const cJNCmdLine& words);
    // Makes the global "arg" anew; false when the state has no memory for it.
    bool SetUpArgGlobal();
    // RunScriptString and RunPlayerScriptFile: a player's script gets the player's environment.
    int32 StartScript(const char* text, size_t length, const char* name, const char* arguments, bool player);
    // The part of a start that works on the state, run as a protected call (its light userdata a
    // tStart).
    struct tStart;
    static int StartProtected(lua_State* L);

    static int ScriptArgIndexEventHandler(lua_State* L);
    static void LuaYieldHook(lua_State* L, lua_Debug* ar);
    // From the count hook of a script's thread: yields it once it has run its share of the frame,
    // where it can yield.
    static void SuspendAtFrameShare(lua_State* L);
    // After a resume that ran `spent` instructions: the frames the script sits out for what it ran
    // past its share.
    void SitOutPastFrameShare(LuaThreadData& record, uint64 spent);
    // The script's name as the console names it.
    static std::string ScriptLabel(const LuaThreadData& record);

    bool mInitialised = false;
    int32 mTickNesting = 0;
    // Wraps to 0 after 2^32 starts; the titles it numbers are only names for the chunks.
    uint32 mScriptCounter = 0;
    int32 mLastCreatedID = -1;
    cJNAutoRefCount<cIKWLua5> mLua;
    cJNAutoRefCount<cIKWLua5CommandGenerator> mGenerator;
    std::map<int32, std::unique_ptr<LuaThreadData>> mScripts;
    LuaThreadData* mpCurrent = nullptr;
    int32 mCurrentID = -1;
    // Shutdown was asked for while a script ran; the tick does it once the script has stopped.
    bool mShutdownPending = false;
    // Init was asked for after such a shutdown: the tick starts the server again after it.
    bool mRestartPending = false;
    cCommandSide mCommandSide{*this};
};

// The object model's factory.
cIKWUnknown* KWCOM_CreatecKWLuaScriptServer();
