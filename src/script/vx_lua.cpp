#include "script/vx_lua.h"

#include <new>

#include <string_view>

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/core/kw_framework_interface.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_compat_lua4.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_support.h"
#include "util/data/jn_variant.h"

namespace {

void* EntryKey(uint32 id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

uint32 EntryOfKey(const void* key) {
    return static_cast<uint32>(reinterpret_cast<uintptr_t>(key));
}

// The entry link's name is kept in the Lua registry while the state is open, under the address of
// this anchor (no entry id comes near it). Pushed from there it allocates nothing: made anew it
// could fail at the memory cap inside a native call that holds C++ objects, an action's parameter
// sets and the arguments already read among them, and the interpreter's error would leave them
// all behind.
const char kLinkNameAnchor = 0;

void* LinkNameKey() {
    return const_cast<char*>(&kLinkNameAnchor);
}

int AnchorLinkName(lua_State* L) {
    lua_pushlightuserdata(L, LinkNameKey());
    lua_pushstring(L, kGameDataEntryLink);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void PushLinkName(lua_State* L) {
    lua_pushlightuserdata(L, LinkNameKey());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, kGameDataEntryLink);
    }
}

// Pushes the mirror table of the entry (from the Lua registry); nil when it has none.
void PushEntryTable(lua_State* L, uint32 id) {
    lua_pushlightuserdata(L, EntryKey(id));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Whether the value at `index` is the mirror of the entry: its node table (which links the id under
// "_e") or its value closure (whose second upvalue is the id).
bool HoldsEntry(lua_State* L, int index, uint32 id) {
    bool held = false;
    if (lua_istable(L, index)) {
        PushLinkName(L);
        lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
        held = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == EntryKey(id);
        lua_pop(L, 1);
    } else if (lua_iscfunction(L, index) && lua_getupvalue(L, index, 2) != nullptr) {
        held = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == EntryKey(id);
        lua_pop(L, 1);
    }
    return held;
}

} // namespace

cVXLua::cVXLua() = default;

cVXLua::~cVXLua() {
    if (mOpen)
        Close();
}

bool cVXLua::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXLuaIID) {
        *out = static_cast<cIVXLua*>(this);
        AddRef();
        return true;
    }
    return cKWLua5::QueryInterface(iid, out);
}

cVXLua* cVXLua::FromState(lua_State* L) {
    cIKWLua5Thread* wrapper = KWLua5ThreadOf(L);
    return wrapper ? dynamic_cast<cVXLua*>(wrapper->GetLua()) : nullptr;
}

bool cVXLua::Open(uint32 libraries) {
    if (mOpen)
        return true;
    mOpen = cKWLua5::Open(libraries);
    mInput = cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet);
    mOutput = cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet);
    if (!mOpen)
        return false;
    // Outside any call the cap refuses nothing, but the memory beneath it may run out, and no
    // call would catch the error: the anchor is set by a protected call, and a state that cannot
    // hold it does not open.
    if (lua_cpcall(GetContext(), &AnchorLinkName, nullptr) != 0) {
        mOpen = false;
        CloseUnopened();
        return false;
    }
    if (mRegistryOverride) {
        mRegistry = mRegistryOverride;
    } else if (cIKWFrameWork* fw = JNGetFramework()) {
        fw->GetSystemService(kVX9GameDataRegistryServiceID, kIVX9GameDataRegistryIID, mRegistry.AsPPVoidParam());
    }
    if (mRegistry)
        mRegistry->AddNotificationTarget(static_cast<cIVX9GameDataRegistryNotificationTarget*>(this));
    return mOpen;
}

bool cVXLua::Close() {
    if (!mOpen)
        return cKWLua5::Close();
    if (mRegistry) {
        mRegistry->RemoveNotificationTarget(static_cast<cIVX9GameDataRegistryNotificationTarget*>(this));
        mRegistry = nullptr;
    }
    mOpen = false;
    cKWLua5::Close();
    mInput = nullptr;
    mOutput = nullptr;
    return true;
}

void cVXLua::PushEntryKey(lua_State* L, uint32 id) {
    // An entry named as the entry link is kept under its id, as an unnamed one is: under its name
    // it would take the place of its parent's link.
    const cIKWString* name = mRegistry ? mRegistry->GetEntryName(id) : nullptr;
    if (name && name->Strlen() > 0 && std::string_view(name->Data(), name->Strlen()) != kGameDataEntryLink)
        lua_pushlstring(L, name->Data(), name->Strlen());
    else
        lua_pushlightuserdata(L, EntryKey(id));
}

namespace {

struct tDropContext {
    cIVX9GameDataRegistry* registry;
    lua_State* L;
};

bool DropNodeTable(uint32 id, void* context) {
    auto* drop = static_cast<tDropContext*>(context);
    // Runs inside the registry's walk, where an error raised would skip the walk's own objects: so
    // only a table the mirror holds is let go of. Clearing a key that is there needs no memory;
    // setting one that is not (a node left out when the state had no memory) would add the key.
    if (drop->registry->IsNodeEntry(id)) {
        lua_pushlightuserdata(drop->L, EntryKey(id));
        lua_rawget(drop->L, LUA_REGISTRYINDEX);
        const bool held = !lua_isnil(drop->L, -1);
        lua_pop(drop->L, 1);
        if (held) {
            lua_pushlightuserdata(drop->L, EntryKey(id));
            lua_pushnil(drop->L);
            lua_rawset(drop->L, LUA_REGISTRYINDEX);
        }
    }
    return true;
}

} // namespace

void cVXLua::DropNodeTables(uint32 start) {
    tDropContext drop{mRegistry, GetContext()};
    mRegistry->VisitBreadthFirst(start, &DropNodeTable, &drop);
}

struct cVXLua::tNotification {
    cVXLua* self;
    cIVX9GameDataRegistry* registry;
    cIVX9GameDataRegistry::eNotficationType type;
    uint32 id;
};

int cVXLua::MirrorProtected(lua_State* L) {
    const auto* notification = static_cast<const tNotification*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // What the registry's own walks cannot find memory for is left as it is (the interpreter's
    // frames cannot pass a C++ exception on): at the registry's shutdown, the tables go with
    // the state.
    try {
        notification->self->Mirror(L, notification->registry, notification->type, notification->id);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

void cVXLua::OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry,
                                            cIVX9GameDataRegistry::eNotficationType type, uint32 id) {
    lua_State* L = GetContext();
    if (L == nullptr || registry == nullptr || registry != mRegistry.get())
        return;
    // The registry tells of a change from inside its own calls, often made by a script's action on
    // another thread while this one runs nothing. An allocation that failed in the mirror (a script
    // at its memory cap) would raise an error that nothing there catches, or that unwinds the
    // registry's call half done: the mirror is updated by a protected call, and an entry it
    // cannot make room for is left out of it.
    tNotification notification{this, registry, type, id};
    if (lua_cpcall(L, &MirrorProtected, &notification) != 0)
        lua_pop(L, 1);
}

void cVXLua::Mirror(lua_State* L, cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                    uint32 id) {
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 8))
        return;
    switch (type) {
    case cIVX9GameDataRegistry::kEntryAdded: {
        if (id == registry->GetRootNodeEntry()) {
            lua_newtable(L);
            // Every script reads the mirror, the player's too: it lives with the shared globals.
            KWLua5PushSharedGlobals(L);
            lua_pushstring(L, kGameDataRootNS);
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
            lua_pop(L, 1);
            lua_pushlightuserdata(L, EntryKey(id));
            lua_insert(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
            break;
        }
        PushEntryTable(L, registry->GetParentNodeEntry(id));
        if (!lua_istable(L, -1))
            break;
        PushEntryKey(L, id);
        if (registry->IsNodeEntry(id)) {
            lua_newtable(L);
            PushLinkName(L);
            lua_pushlightuserdata(L, EntryKey(id));
            lua_rawset(L, -3);
            lua_pushlightuserdata(L, EntryKey(id));
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        } else {
            lua_pushlightuserdata(L, registry);
            lua_pushlightuserdata(L, EntryKey(id));
            lua_pushlightuserdata(L, static_cast<cIVXLua*>(this));
            lua_pushcclosure(L, registry->CheckEntryFlags(id, kGameDataEntryCall) ? &GDRCallExtention
                                                                                  : &GDRExchangeExtention,
                             3);
        }
        lua_rawset(L, -3);
        break;
    }
    case cIVX9GameDataRegistry::kEntryRemoved: {
        if (id == registry->GetRootNodeEntry())
            break;
        PushEntryTable(L, registry->GetParentNodeEntry(id));
        if (lua_istable(L, -1)) {
            // Names need not be unique: a newer namesake may hold the field by now, and stays.
            PushEntryKey(L, id);
            lua_pushvalue(L, -1);
            lua_rawget(L, -3);
            const bool held = HoldsEntry(L, -1, id);
            lua_pop(L, 1);
            if (held) {
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
        if (registry->IsNodeEntry(id))
            DropNodeTables(id);
        break;
    }
    case cIVX9GameDataRegistry::kShutdown:
        KWLua5PushSharedGlobals(L);
        lua_pushstring(L, kGameDataRootNS);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        DropNodeTables(registry->GetRootNodeEntry());
        cKWLua5::SetGCThreshold(0);
        break;
    default:
        break;
    }
    lua_settop(L, top);
}

void cVXLua::ToVariant(lua_State* L, int index, cIKWVariant& out) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        out.SetValFloat64(lua_tonumber(L, index));
        break;
    case LUA_TBOOLEAN:
        out.SetValBool(lua_toboolean(L, index) != 0);
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out.SetValString(cJNString(text, static_cast<uint32>(length)));
        break;
    }
    case LUA_TTABLE: {
        // A script from a packed file holds the mirror's tables through read-only stand-ins.
        KWLua5PushUnshared(L, index);
        PushLinkName(L);
        lua_rawget(L, -2);
        const uint32 id = lua_islightuserdata(L, -1) ? EntryOfKey(lua_touserdata(L, -1)) : 0;
        lua_pop(L, 2);
        cIKWUnknown* node = (mRegistry && id != 0 && mRegistry->IsNodeEntry(id)) ? mRegistry->GetNode(id) : nullptr;
        out.SetValUnknown(node);
        break;
    }
    case LUA_TNIL:
    case LUA_TNONE:
        out.SetValUnknown(nullptr);
        break;
    default:
        out.SetValFloat64(0.0);
        break;
    }
}

void cVXLua::PushVariant(lua_State* L, const cIKWVariant& value, cJNString& text) {
    const uint16 type = value.GetType();
    if (type == tagJNVariant::Bool) {
        lua_pushboolean(L, value.GetValBool() ? 1 : 0);
    } else if (type >= 2 && type <= 14) {
        lua_pushnumber(L, value.GetValFloat64());
    } else if (type == 16) {
        cIKWUnknown* object = value.GetValUnknown();
        const uint32 id = (object && mRegistry) ? mRegistry->GetEntryID(object) : 0;
        if (id == 0) {
            lua_pushnil(L);
        } else {
            // The table lives in the registry shared by every thread of the state; a script from a
            // packed file gets its read-only stand-in.
            PushEntryTable(L, id);
            KWLua5ShareWithCaller(L);
        }
    } else {
        value.GetValString(text);
        lua_pushlstring(L, text.Data(), text.Strlen());
    }
}

// The pushers run as protected calls while the call's objects are alive: any allocation of the
// interpreter can fail and leave a function through the interpreter's error, past every C++
// object alive, whose references and texts would then never be let go. What they push comes back
// as the protected call's results once they succeed; when one fails, the caller lets its objects
// go and passes the error on.
struct cVXLua::tPushing {
    cVXLua* self = nullptr;
    const cIKWVariant* value = nullptr;
    cIKWCommandParameterSet* output = nullptr;
    cJNString text; // string values are read into this, so that the pushers hold nothing
};

int cVXLua::PushExchanged(lua_State* L) {
    auto* pushing = static_cast<tPushing*>(lua_touserdata(L, 1));
    pushing->self->PushVariant(L, *pushing->value, pushing->text);
    return 1;
}

int cVXLua::PushCallResults(lua_State* L) {
    auto* pushing = static_cast<tPushing*>(lua_touserdata(L, 1));
    cIKWCommandParameterSet* output = pushing->output;
    int pushed = 0;
    for (uint32 p = output->GetFirstParameterID(); p != kKWCommandNoParameterID; p = output->GetNextParameterID(p)) {
        if (p == kKWCommandStatusParameterID)
            continue;
        if (!lua_checkstack(L, 2))
            break;
        cIKWVariant* parameter = output->GetParameter(p);
        if (parameter)
            pushing->self->PushVariant(L, *parameter, pushing->text);
        else
            lua_pushnil(L);
        ++pushed;
    }
    return pushed;
}

int cVXLua::GDRExchangeExtention(lua_State* L) {
    cVXLua* self = FromState(L);
    const uint32 id = EntryOfKey(lua_touserdata(L, lua_upvalueindex(2)));
    const int top = lua_gettop(L);
    if (self == nullptr || !self->mRegistry || !self->mRegistry->IsValidEntry(id)) {
        if (top == 0)
            lua_pushnil(L);
        return 1;
    }
    if (top >= 1) {
        cJNVariant value;
        self->ToVariant(L, 1, value);
        self->mRegistry->DoValueExchange(id, value, true);
        lua_pushvalue(L, top);
        return 1;
    }
    lua_pushcfunction(L, &PushExchanged); // before the call holds anything
    int raw = 0;
    {
        cJNVariant value;
        if (!self->mRegistry->DoValueExchange(id, value, false)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return 1;
        }
        tPushing pushing;
        pushing.self = self;
        pushing.value = &value;
        lua_pushlightuserdata(L, &pushing);
        raw = lua_pcall(L, 1, 1, 0);
    }
    if (raw != 0)
        return lua_error(L);
    return 1;
}

int cVXLua::GDRCallExtention(lua_State* L) {
    cVXLua* self = FromState(L);
    const uint32 id = EntryOfKey(lua_touserdata(L, lua_upvalueindex(2)));
    if (self == nullptr || !self->mRegistry || !self->mRegistry->IsValidEntry(id) || !self->mInput)
        return 0;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &PushCallResults); // before the call holds anything
    int raw = 0;
    {
        // An action may run scripts that call actions in turn: the outermost call uses the
        // object's two sets, a call made while another is under way sets of its own, so that no
        // action sees its arguments emptied or its results mixed with another's.
        const bool nested = self->mCallDepth > 0;
        cJNAutoRefCount<cIKWCommandParameterSet> input =
            nested ? cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet) : self->mInput;
        cJNAutoRefCount<cIKWCommandParameterSet> output =
            nested ? cJNAutoRefCount<cIKWCommandParameterSet>(new cKWCommandParameterSet) : self->mOutput;
        cJNAutoRefCount<cIVX9GameDataRegistry> registry = self->mRegistry;
        input->SetParameterCount(0);
        output->SetParameterCount(0);
        cJNVariant value;
        for (int i = 1; i <= top; ++i) {
            self->ToVariant(L, i, value);
            input->SetParameter(static_cast<uint32>(i - 1), value);
        }
        ++self->mCallDepth;
        registry->DoValueCall(id, input, output);
        --self->mCallDepth;
        tPushing pushing;
        pushing.self = self;
        pushing.output = output;
        lua_pushlightuserdata(L, &pushing);
        raw = lua_pcall(L, 1, LUA_MULTRET, 0);
    }
    if (raw != 0)
        return lua_error(L);
    return lua_gettop(L) - top;
}

int32 cVXLua::GetN(int32 index) {
    lua_State* L = GetContext();
    if (L == nullptr || !lua_istable(L, index))
        return 0;
    const int top = lua_gettop(L);
    const int absolute = index < 0 && index > LUA_REGISTRYINDEX ? top + 1 + index : index;
    // The compatibility library's own getn; the global only in a state opened without it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, nsKWLua5CompatWithLua4::kGetnKey);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "getn");
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushvalue(L, absolute);
    int32 n = 0;
    if (cKWLua5Thread::CallProtected(1, 1, 0, true) == kLua5StatusOK)
        n = KWLua5ToSint32(lua_tonumber(L, -1));
    lua_settop(L, top);
    return n;
}

uint32 cVXLua::ToDataRegistryEntryID(cIVX9GameDataRegistry* registry, int32 index) {
    lua_State* L = GetContext();
    if (L == nullptr || !lua_istable(L, index))
        return 0;
    const int top = lua_gettop(L);
    const int absolute = index < 0 && index > LUA_REGISTRYINDEX ? top + 1 + index : index;
    // A script from a packed file holds the mirror's tables through read-only stand-ins.
    KWLua5PushUnshared(L, absolute);
    PushLinkName(L);
    lua_rawget(L, -2);
    const uint32 id = lua_islightuserdata(L, -1) ? EntryOfKey(lua_touserdata(L, -1)) : 0;
    lua_settop(L, top);
    cIVX9GameDataRegistry* check = registry ? registry : mRegistry.get();
    return (id != 0 && check && check->IsValidEntry(id)) ? id : 0;
}

cIKWUnknown* cVXLua::ToDataRegistryNode(cIVX9GameDataRegistry* registry, int32 index) {
    if (registry == nullptr)
        return nullptr;
    const uint32 id = ToDataRegistryEntryID(registry, index);
    return id != 0 && registry->IsNodeEntry(id) ? registry->GetNode(id) : nullptr;
}

void* cVXLua::ToDataRegistryValue(cIVX9GameDataRegistry* registry, int32 index) {
    if (registry == nullptr)
        return nullptr;
    const uint32 id = ToDataRegistryEntryID(registry, index);
    return id != 0 ? registry->GetValue(id) : nullptr;
}
