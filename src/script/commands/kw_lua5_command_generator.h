// The Lua command generator: every command of the command server as a function of one global Lua
// table (the script server names it "vx9app"). A call converts its Lua arguments into the input
// parameters, runs the command through the command server and returns the status followed by one
// value per output parameter, in increasing parameter-id order (the status parameter itself is
// not returned). A call that cannot be carried out returns the single value 2.
//
// The closure of a command holds its slot index, the generator and the thread the generator was
// initialised with, then the command's id; a closure made before the generator was initialised
// again, or kept past its command while the slot went to another, is stale and runs nothing.
#pragma once

#include <unordered_map>
#include <vector>

#include "framework/commands/kw_command_server.h"
#include "ground/auto_ref_count.h"
#include "script/lua/kw_lua5.h"
#include "util/text/jn_string.h"

class cKWCommandParameterSet;

inline constexpr uint32 kKWLua5CommandGeneratorCLSID = 0x2BD13FB4;
inline constexpr uint32 kIKWLua5CommandGeneratorIID = 0x2BD144DF;

class cIKWLua5CommandGenerator : public cIKWUnknown {
public:
    virtual cIKWCommandGenerator* AsIKWCommandGenerator() = 0;
    virtual bool Init(cIKWCommandServer* server, cIKWLua5* state, const char* tableName) = 0;

protected:
    ~cIKWLua5CommandGenerator() = default;
};

class cKWLua5CommandGenerator : public cIKWCommandGenerator, public cIKWLua5CommandGenerator {
public:
    struct cCommandInfo {
        uint32 id = 0;
        cJNString name;
        cJNString description;
    };

    cKWLua5CommandGenerator();
    virtual ~cKWLua5CommandGenerator();
    cKWLua5CommandGenerator(const cKWLua5CommandGenerator&) = delete;
    cKWLua5CommandGenerator& operator=(const cKWLua5CommandGenerator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    cIKWCommandGenerator* AsIKWCommandGenerator() override { return this; }
    bool Init(cIKWCommandServer* server, cIKWLua5* state, const char* tableName) override;

    // The form without arguments does nothing.
    bool Init() override { return false; }
    bool Shutdown() override;
    bool CommandRegistered(uint32 id, const cIKWString& name, const cIKWString& description) override;
    bool CommandUnregistered(uint32 id, const cIKWString& name, const cIKWString& description) override;

    // The closure every command's function is.
    static int command_lua_extension(lua_State* L);

private:
    int Execute(lua_State* L, uint32 slot);
    // Runs the command with the arguments 1 … top and pushes its results by a protected call of
    // the pusher at top + 1, whose results take its place; the interpreter's status of that call
    // (its error on top when not 0).
    int Call(lua_State* L, uint32 slot, int top);

    uint32 mRefCount = 0;
    cJNAutoRefCount<cIKWLua5Thread> mThread;
    std::vector<cCommandInfo> mSlots;
    std::vector<uint32> mFreeSlots;
    std::unordered_map<uint32, uint32> mCommandMap;
    cJNAutoRefCount<cIKWCommandParameterSet> mInput;
    cJNAutoRefCount<cIKWCommandParameterSet> mOutput;
    // Command calls under way (a command may run a script that calls another).
    int32 mCallDepth = 0;
    cJNAutoRefCount<cIKWCommandServer> mServer;
    cJNString mTableName;
};
