#include "script/commands/kw_lua5_command_generator.h"

#include <unordered_set>

#include "framework/commands/kw_command_parameter_set.h"
#include "script/lua/lua5_back_pointer.h"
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
    lua_pushstring(L, tableName);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int type = lua_type(L, -1);
    lua_pop(L, 1);
    if (type != LUA_TTABLE && type != LUA_TNIL)
        return false;
    if (type == LUA_TNIL) {
        lua_pushstring(L, tableName);
        lua_newtable(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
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
    lua_State* L = mThread->GetContext();
    const int top = lua_gettop(L);
    lua_pushstring(L, mTableName.ToChar());
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool table = lua_istable(L, -1);
    if (table) {
        lua_pushlstring(L, mSlots[slot].name.Data(), mSlots[slot].name.Strlen());
        lua_pushnumber(L, slot);
        lua_pushlightuserdata(L, this);
        lua_pushlightuserdata(L, mThread.get());
        lua_pushnumber(L, id);
        lua_pushcclosure(L, &command_lua_extension, 4);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    return table;
}

bool cKWLua5CommandGenerator::CommandUnregistered(uint32 id, const cIKWString&, const cIKWString&) {
    auto known = mCommandMap.find(id);
    if (known == mCommandMap.end() || known->second >= mSlots.size() || mSlots[known->second].id != id)
        return false;
    const uint32 slot = known->second;
    mCommandMap.erase(known);
    mFreeSlots.push_back(slot);
    if (mThread && mThread->GetContext() != nullptr) {
        lua_State* L = mThread->GetContext();
        const int top = lua_gettop(L);
        lua_pushstring(L, mTableName.ToChar());
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1)) {
            // Names need not be unique: the field may hold a newer namesake's function by now.
            lua_pushlstring(L, mSlots[slot].name.Data(), mSlots[slot].name.Strlen());
            lua_pushvalue(L, -1);
            lua_rawget(L, -3);
            bool own = false;
            if (lua_tocfunction(L, -1) == &command_lua_extension && lua_getupvalue(L, -1, 2) != nullptr) {
                const bool mine = lua_touserdata(L, -1) == this;
                lua_pop(L, 1);
                if (mine && lua_getupvalue(L, -1, 4) != nullptr) {
                    own = lua_tonumber(L, -1) == static_cast<double>(id);
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
            if (own) {
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
        lua_settop(L, top);
    }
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

// What the results gatherer is handed: the call's status and outputs, the text a string result is
// read into, and the count of values stored. The gatherer runs protected and keeps no object of its
// own, so that an allocation failing under it leaves nothing behind.
struct tGathering {
    int32 status = 0;
    cIKWCommandParameterSet* output = nullptr;
    cJNString text;
    int32 count = 0;
};

// Stores the status and then the outputs in id order in the table at 1, as [1], [2] …; the
// gathering is the light userdata at 2.
int GatherResults(lua_State* L) {
    auto* gathering = static_cast<tGathering*>(lua_touserdata(L, 2));
    cIKWCommandParameterSet* output = gathering->output;
    lua_pushnumber(L, gathering->status);
    lua_rawseti(L, 1, ++gathering->count);
    for (uint32 id = output->GetFirstParameterID(); id != kKWCommandNoParameterID; id = output->GetNextParameterID(id)) {
        if (id == kKWCommandStatusParameterID)
            continue;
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
                parameter->GetValString(gathering->text);
                lua_pushlstring(L, gathering->text.Data(), gathering->text.Strlen());
            }
        }
        lua_rawseti(L, 1, ++gathering->count);
    }
    return 0;
}

} // namespace

int cKWLua5CommandGenerator::Execute(lua_State* L, uint32 slot) {
    // Any allocation of the interpreter can fail and leave this function through the interpreter's
    // error, past every C++ object alive, whose references and texts would then never be let go.
    // So the results table and its gatherer are made before the call holds anything, the results
    // are gathered by a protected call while the call's objects are alive, and they reach the
    // stack once all of those have gone.
    const int top = lua_gettop(L);
    lua_createtable(L, 0, 0);
    lua_pushcfunction(L, &GatherResults);
    int32 count = 0;
    // The generator may be gone once Call returns (a command's script may have let it go).
    if (Call(L, slot, top, count) != 0)
        return lua_error(L); // the gathering's error, an allocation that failed
    lua_insert(L, 1);
    lua_settop(L, 1);
    for (int32 i = 1; i <= count; ++i) {
        if (!lua_checkstack(L, 1))
            break;
        lua_rawgeti(L, 1, i);
    }
    return lua_gettop(L) - 1;
}

int cKWLua5CommandGenerator::Call(lua_State* L, uint32 slot, int top, int32& count) {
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
    tGathering gathering;
    gathering.status = server->ExecuteCommand(command, input, output);
    --mCallDepth;
    gathering.output = output;
    // Stack: the arguments, the results table, the gatherer.
    lua_pushvalue(L, top + 1);
    lua_pushlightuserdata(L, &gathering);
    const int raw = lua_pcall(L, 2, 0, 0);
    count = gathering.count;
    return raw;
}
