#include "script/commands/kw_lua5_command_generator.h"

#include <unordered_set>
#include <utility>

#include "framework/commands/kw_command_parameter_set.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_support.h"
#include "util/data/jn_variant.h"

namespace {

constexpr uint32 kSlotGrowth = 20;

// The generators alive now. A closure's generator upvalue is checked against them before use, so
// a closure whose upvalues were tampered with cannot make the game use a stray pointer.
std::unordered_set<const void*>& LiveGenerators() {
    static std::unordered_set<const void*> live;
    return live;
}

cJNAutoRefCount<cIKWCommandParameterSet> NewSet() {
    return cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet);
}

// A change of the command table. Commands come and go from inside other calls, a command that a
// script's command registers among them, while the table's thread may run nothing that would
// catch the interpreter's error: an allocation that failed there (a script at its memory cap)
// would end the game, or unwind the command server's registration half done. So the table is
// changed by a protected call, and a function it cannot make room for is left out of it.
struct tTableChange {
    const char* table;
    const cIKWString* name;
    uint32 slot;
    void* generator;
    void* thread;
    uint32 id;
    bool done = false;
};

// The change a protected call was given (the light userdata at 1), with the command table and the
// command's name pushed; null, with nothing pushed that matters, when the table is gone.
tTableChange* PushTableAndName(lua_State* L) {
    auto* change = static_cast<tTableChange*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    KWLua5PushSharedGlobals(L);
    lua_pushstring(L, change->table);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1))
        return nullptr;
    lua_pushlstring(L, change->name->Data(), change->name->Strlen());
    return change;
}

// Sets the command's function under its name.
int AddFunction(lua_State* L) {
    tTableChange* change = PushTableAndName(L);
    if (change == nullptr)
        return 0;
    lua_pushnumber(L, change->slot);
    lua_pushlightuserdata(L, change->generator);
    lua_pushlightuserdata(L, change->thread);
    lua_pushnumber(L, change->id);
    lua_pushcclosure(L, &cKWLua5CommandGenerator::command_lua_extension, 4);
    lua_rawset(L, -3);
    change->done = true;
    return 0;
}

// Clears the command's name, when the field still holds this command's function: names need not
// be unique, and it may hold a newer namesake's function by now.
int RemoveFunction(lua_State* L) {
    tTableChange* change = PushTableAndName(L);
    if (change == nullptr)
        return 0;
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    bool own = false;
    if (lua_tocfunction(L, -1) == &cKWLua5CommandGenerator::command_lua_extension &&
        lua_getupvalue(L, -1, 2) != nullptr) {
        const bool mine = lua_touserdata(L, -1) == change->generator;
        lua_pop(L, 1);
        if (mine && lua_getupvalue(L, -1, 4) != nullptr) {
            own = lua_tonumber(L, -1) == static_cast<double>(change->id);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (own) {
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    change->done = true;
    return 0;
}

bool ChangeTable(lua_State* L, lua_CFunction change, tTableChange& data) {
    const int top = lua_gettop(L);
    if (lua_cpcall(L, change, &data) != 0)
        data.done = false;
    lua_settop(L, top);
    return data.done;
}

} // namespace

cKWLua5CommandGenerator::cKWLua5CommandGenerator() {
    LiveGenerators().insert(this);
}

cKWLua5CommandGenerator::~cKWLua5CommandGenerator() {
    LiveGenerators().erase(this);
}

bool cKWLua5CommandGenerator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCommandGeneratorIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCommandGenerator*>(this);
    } else if (iid == kIKWLua5CommandGeneratorIID) {
        *out = static_cast<cIKWLua5CommandGenerator*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cKWLua5CommandGenerator::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWLua5CommandGenerator::Init(cIKWCommandServer* server, cIKWLua5* state, const char* tableName) {
    if (tableName == nullptr || *tableName == '\0' || state == nullptr || server == nullptr)
        return false;
    cIKWLua5Thread* thread = state->AsIKWLua5Thread();
    lua_State* L = thread->GetContext();
    if (L == nullptr)
        return false;
    // The table is made where no script runs, nothing to catch an error: a push that found no
    // memory would end the game. It is made by a protected call, which fails instead.
    struct tMakeTable {
        const char* name;
        bool made = false;
    } table{tableName};
    const auto make = [](lua_State* S) -> int {
        auto* t = static_cast<tMakeTable*>(lua_touserdata(S, 1));
        // Every script calls the commands, the player's too: the table lives with the shared
        // globals, which the other scripts read through a stand-in that refuses changes.
        KWLua5PushSharedGlobals(S);
        const int globals = lua_gettop(S);
        lua_pushstring(S, t->name);
        lua_rawget(S, globals);
        const int type = lua_type(S, -1);
        if (type == LUA_TNIL) {
            lua_pushstring(S, t->name);
            lua_newtable(S);
            lua_rawset(S, globals);
        }
        t->made = type == LUA_TNIL || type == LUA_TTABLE;
        return 0;
    };
    const int top = lua_gettop(L);
    const bool ran = lua_cpcall(L, make, &table) == 0;
    lua_settop(L, top);
    if (!ran || !table.made)
        return false;
    mThread = thread;
    mServer = server;
    mTableName = tableName;
    mInput = NewSet();
    mOutput = NewSet();
    mSlots.clear();
    mFreeSlots.clear();
    mCommandMap.clear();
    return server->RegisterCommandGenerator(this);
}

bool cKWLua5CommandGenerator::Shutdown() {
    bool result = true;
    if (mServer)
        result = mServer->UnregisterCommandGenerator(this);
    mServer = nullptr;
    mThread = nullptr;
    mInput = nullptr;
    mOutput = nullptr;
    mSlots.clear();
    mFreeSlots.clear();
    mCommandMap.clear();
    return result;
}

bool cKWLua5CommandGenerator::CommandRegistered(uint32 id, const cIKWString& name, const cIKWString& description) {
    if (mFreeSlots.empty()) {
        const uint32 first = static_cast<uint32>(mSlots.size());
        // Room for every slot on the free list, so that a command's unregistration gives its slot
        // back without memory (a city unregisters its commands as it closes).
        mFreeSlots.reserve(first + kSlotGrowth);
        mSlots.resize(first + kSlotGrowth);
        // Lowest index first off the back of the list.
        for (uint32 i = first + kSlotGrowth; i > first; --i)
            mFreeSlots.push_back(i - 1);
    }
    auto known = mCommandMap.find(id);
    if (known != mCommandMap.end() && known->second < mSlots.size() && mSlots[known->second].id == id)
        return mSlots[known->second].name.IsEqual(name, true);
    const uint32 slot = mFreeSlots.back();
    mFreeSlots.pop_back();
    mCommandMap[id] = slot;
    mSlots[slot].id = id;
    mSlots[slot].name = name;
    mSlots[slot].description = description;

    if (!mThread || mThread->GetContext() == nullptr)
        return false;
    tTableChange change{mTableName.ToChar(), &mSlots[slot].name, slot, this, mThread.get(), id};
    return ChangeTable(mThread->GetContext(), &AddFunction, change);
}

bool cKWLua5CommandGenerator::CommandUnregistered(uint32 id, const cIKWString&, const cIKWString&) {
    auto known = mCommandMap.find(id);
    if (known == mCommandMap.end() || known->second >= mSlots.size() || mSlots[known->second].id != id)
        return false;
    const uint32 slot = known->second;
    mCommandMap.erase(known);
    mFreeSlots.push_back(slot);
    if (mThread && mThread->GetContext() != nullptr) {
        tTableChange change{mTableName.ToChar(), &mSlots[slot].name, slot, this, mThread.get(), id};
        ChangeTable(mThread->GetContext(), &RemoveFunction, change);
    }
    // The command's texts go with it (an empty one assigned over them would keep their memory for
    // whichever command takes the slot next).
    const cCommandInfo gone = std::move(mSlots[slot]);
    mSlots[slot] = cCommandInfo();
    return true;
}

int cKWLua5CommandGenerator::command_lua_extension(lua_State* L) {
    void* raw = lua_touserdata(L, lua_upvalueindex(2));
    void* thread = lua_touserdata(L, lua_upvalueindex(3));
    if (raw == nullptr || LiveGenerators().count(raw) == 0) {
        lua_pushnumber(L, kKWCommandStatusFailed);
        return 1;
    }
    auto* generator = static_cast<cKWLua5CommandGenerator*>(raw);
    if (KWLua5ThreadOf(L) == nullptr || !generator->mServer ||
        generator->mThread.get() != thread) {
        lua_pushnumber(L, kKWCommandStatusFailed);
        return 1;
    }
    const double slot = lua_tonumber(L, lua_upvalueindex(1));
    if (!(slot >= 0.0 && slot < static_cast<double>(generator->mSlots.size()))) {
        lua_pushnumber(L, kKWCommandStatusFailed);
        return 1;
    }
    // The slot of a command that is gone may hold another command by now.
    const uint32 index = static_cast<uint32>(slot);
    if (lua_tonumber(L, lua_upvalueindex(4)) != static_cast<double>(generator->mSlots[index].id)) {
        lua_pushnumber(L, kKWCommandStatusFailed);
        return 1;
    }
    return generator->Execute(L, index);
}

namespace {

// What the results pusher is handed: the call's status and outputs, and the text a string result is
// read into, so that the pusher itself holds nothing.
struct tPushing {
    int32 status = 0;
    cIKWCommandParameterSet* output = nullptr;
    cJNString text;
};

// Pushes the status and then the outputs in id order; the pushing is the light userdata at 1.
int PushResults(lua_State* L) {
    auto* pushing = static_cast<tPushing*>(lua_touserdata(L, 1));
    cIKWCommandParameterSet* output = pushing->output;
    lua_pushnumber(L, pushing->status);
    int pushed = 1;
    for (uint32 id = output->GetFirstParameterID(); id != kKWCommandNoParameterID; id = output->GetNextParameterID(id)) {
        if (id == kKWCommandStatusParameterID)
            continue;
        if (!lua_checkstack(L, 2))
            break;
        cIKWVariant* parameter = output->GetParameter(id);
        if (parameter == nullptr) {
            lua_pushnil(L);
        } else {
            const uint16 type = parameter->GetType();
            if (type == tagJNVariant::Bool) {
                lua_pushboolean(L, parameter->GetValBool() ? 1 : 0);
            } else if (type >= 2 && type <= 14) {
                lua_pushnumber(L, parameter->GetValFloat64());
            } else {
                parameter->GetValString(pushing->text);
                lua_pushlstring(L, pushing->text.Data(), pushing->text.Strlen());
            }
        }
        ++pushed;
    }
    return pushed;
}

} // namespace

int cKWLua5CommandGenerator::Execute(lua_State* L, uint32 slot) {
    // Any allocation of the interpreter can fail and leave this function through the interpreter's
    // error, past every C++ object alive, whose references and texts would then never be let go.
    // So the results are pushed by a protected call, made while the call's objects are alive, and
    // its results are this function's; when it fails, the error is passed on once those objects
    // have gone. The pusher is made before the call holds anything.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &PushResults);
    // The generator may be gone once Call returns (a command's script may have let it go).
    if (Call(L, slot, top) != 0)
        return lua_error(L); // the pusher's error, an allocation that failed
    return lua_gettop(L) - top;
}

int cKWLua5CommandGenerator::Call(lua_State* L, uint32 slot, int top) {
    // The sets and the server are held for the call: a command may run scripts that re-initialise
    // or shut down this generator, or that call commands in turn. The outermost call uses the two
    // shared sets, a call made while another is under way sets of its own, so that no command sees
    // its arguments emptied or its results mixed with another's.
    const bool nested = mCallDepth > 0;
    cJNAutoRefCount<cIKWCommandParameterSet> input =
        nested ? cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet) : mInput;
    cJNAutoRefCount<cIKWCommandParameterSet> output =
        nested ? cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet) : mOutput;
    cJNAutoRefCount<cIKWCommandServer> server = mServer;
    cJNAutoRefCount<cIKWCommandGenerator> self(this);
    const uint32 command = mSlots[slot].id;
    input->SetParameterCount(0);
    output->SetParameterCount(0);
    cJNVariant value;
    for (int i = 1; i <= top; ++i) {
        switch (lua_type(L, i)) {
        case LUA_TNUMBER:
            value.SetValFloat64(lua_tonumber(L, i));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            value.SetValString(cJNString(text, static_cast<uint32>(length)));
            break;
        }
        case LUA_TBOOLEAN:
            value.SetValBool(lua_toboolean(L, i) != 0);
            break;
        default:
            value.SetValFloat64(0.0);
            break;
        }
        input->SetParameter(static_cast<uint32>(i - 1), value);
    }
    ++mCallDepth;
    tPushing pushing;
    {
        // A command may wait (a game delay, a wait for a window): not the script's time.
        const cKWLua5Guard::cOutside outside(L);
        pushing.status = server->ExecuteCommand(command, input, output);
    }
    --mCallDepth;
    pushing.output = output;
    lua_pushlightuserdata(L, &pushing);
    return lua_pcall(L, 1, LUA_MULTRET, 0);
}
