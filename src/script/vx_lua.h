// cVXLua: the game's script object. An interpreter state (cKWLua5) that game components hold
// through cIVXLua, which keeps the Lua-4 style of calls the game code uses (GetGlobals, NewTable,
// RawCall, tag methods, GetN), and that mirrors the game-data registry into Lua: the global
// "vx9game" is the registry's root, every node entry a table and every value entry a function
// that reads, writes or calls the value.
//
// Like every state it is not trusted unless its owner says so before Open (kw_lua5_state.h).
#pragma once

#include "ground/auto_ref_count.h"
#include "script/lua/kw_lua5_state.h"
#include "script/registry/vx9_game_data_registry.h"

class cIKWCommandParameterSet;

inline constexpr uint32 kVXLuaCLSID = 0x4B2811AA;
inline constexpr uint32 kVXLuaAltCLSID = 0xEA10C4A2;
inline constexpr uint32 kIVXLuaIID = 0xEA10C4A2;

// The global of the registry's root and the field of a node table that holds its entry id.
inline constexpr const char* kGameDataRootNS = "vx9game";
inline constexpr const char* kGameDataEntryLink = "_e";

class cIVXLua : public cIKWUnknown {
public:
    virtual bool Open(uint32 libraries) = 0;
    virtual bool Close() = 0;
    virtual cIKWLua5* AsIKWLua5() = 0;

    virtual int32 GetTop() = 0;
    virtual void SetTop(int32 index) = 0;
    virtual void PushValue(int32 index) = 0;
    virtual void Remove(int32 index) = 0;
    virtual void Insert(int32 index) = 0;
    virtual void Pop(int32 n) = 0;
    virtual int32 Type(int32 index) = 0;
    virtual const char* TypeName(int32 type) = 0;
    virtual bool IsNumber(int32 index) = 0;
    virtual bool IsString(int32 index) = 0;
    virtual bool IsCFunction(int32 index) = 0;
    virtual int32 Tag(int32 index) = 0;
    virtual bool IsBoolean(int32 index) = 0;
    virtual bool Equal(int32 a, int32 b) = 0;
    virtual bool LessThan(int32 a, int32 b) = 0;
    virtual uint32 ToUint32(int32 index) = 0;
    virtual int32 ToSint32(int32 index) = 0;
    virtual double ToNumber(int32 index) = 0;
    virtual const char* ToString(int32 index) = 0;
    virtual size_t Strlen(int32 index) = 0;
    virtual tLuaCFunction ToCFunction(int32 index) = 0;
    virtual void* ToUserData(int32 index) = 0;
    virtual void* ToUserTag(int32 index) = 0;
    virtual bool ToBoolean(int32 index) = 0;
    virtual void PushNil() = 0;
    virtual void PushNumber(double value) = 0;
    virtual void PushLString(const char* text, size_t length) = 0;
    virtual void PushString(const char* text) = 0;
    virtual void PushCClosure(tLuaCFunction function, int32 upvalues) = 0;
    virtual void PushUserTag(void* pointer, int32 tag) = 0;
    virtual void PushBoolean(bool value) = 0;
    virtual void GetGlobal(const char* name) = 0;
    virtual void GetTable(int32 index) = 0;
    virtual void RawGet(int32 index) = 0;
    virtual void RawGetI(int32 index, int32 n) = 0;
    virtual void GetGlobals() = 0;
    virtual void GetTagMethod(int32 tag, const char* event) = 0;
    virtual void GetRef(int32 ref) = 0;
    virtual void NewTable() = 0;
    virtual void SetGlobal(const char* name) = 0;
    virtual void SetTable(int32 index) = 0;
    virtual void RawSet(int32 index) = 0;
    virtual void RawSetI(int32 index, int32 n) = 0;
    virtual void SetTagMethod(int32 tag, const char* event) = 0;
    virtual int32 Ref(bool lock) = 0;
    virtual int32 CallProtected(int32 nargs, int32 nresults) = 0;
    virtual void RawCall(int32 nargs, int32 nresults) = 0;
    virtual int32 DoFile(const char* path) = 0;
    virtual int32 DoString(const char* text) = 0;
    virtual int32 DoBuffer(const char* bytes, size_t length, const char* chunkName) = 0;
    virtual int32 GetGCCount() = 0;
    virtual int32 GetGCThreshold() = 0;
    virtual void SetGCThreshold(int32 kilobytes) = 0;
    virtual int32 NewTag() = 0;
    virtual int32 CopyTagMethods(int32 to, int32 from) = 0;
    virtual void SetTag(int32 tag) = 0;
    virtual void Unref(int32 ref) = 0;
    virtual int32 Next(int32 index) = 0;
    virtual int32 GetN(int32 index) = 0;
    [[noreturn]] virtual void Error() = 0;
    virtual void Concat(int32 n) = 0;
    virtual void* NewUserData(size_t size) = 0;
    virtual void Register(tLuaCFunction function, const char* name) = 0;
    virtual void PushUserData(void* pointer, int32 tag) = 0;
    virtual int32 CloneTag(int32 tag) = 0;
    virtual bool IsFunction(int32 index) = 0;
    virtual bool IsTable(int32 index) = 0;
    virtual bool IsUserData(int32 index) = 0;
    virtual bool IsNil(int32 index) = 0;
    virtual uint32 ToDataRegistryEntryID(cIVX9GameDataRegistry* registry, int32 index) = 0;
    virtual cIKWUnknown* ToDataRegistryNode(cIVX9GameDataRegistry* registry, int32 index) = 0;
    virtual void* ToDataRegistryValue(cIVX9GameDataRegistry* registry, int32 index) = 0;

protected:
    ~cIVXLua() = default;
};

class cVXLua : public cKWLua5, public cIVXLua, public cIVX9GameDataRegistryNotificationTarget {
public:
    cVXLua();
    ~cVXLua() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWLua5::AddRef(); }
    uint32 Release() override { return cKWLua5::Release(); }

    // The registry to mirror; without one, Open asks the framework for the registry service.
    void SetGameDataRegistry(cIVX9GameDataRegistry* registry) { mRegistryOverride = registry; }

    bool Open(uint32 libraries) override;
    bool Close() override;
    cIKWLua5* AsIKWLua5() override { return this; }

    int32 GetTop() override { return cKWLua5Thread::GetTop(); }
    void SetTop(int32 index) override { cKWLua5Thread::SetTop(index); }
    void PushValue(int32 index) override { cKWLua5Thread::PushValue(index); }
    void Remove(int32 index) override { cKWLua5Thread::Remove(index); }
    void Insert(int32 index) override { cKWLua5Thread::Insert(index); }
    void Pop(int32 n) override { cKWLua5Thread::Pop(n); }
    int32 Type(int32 index) override { return cKWLua5Thread::Type(index); }
    const char* TypeName(int32 type) override { return cKWLua5Thread::TypeName(type); }
    bool IsNumber(int32 index) override { return cKWLua5Thread::IsNumber(index); }
    bool IsString(int32 index) override { return cKWLua5Thread::IsString(index); }
    bool IsCFunction(int32 index) override { return cKWLua5Thread::IsCFunction(index); }
    int32 Tag(int32 index) override { return cKWLua5Thread::Tag(index); }
    bool IsBoolean(int32 index) override { return cKWLua5Thread::IsBoolean(index); }
    bool Equal(int32 a, int32 b) override { return cKWLua5Thread::Equal(a, b); }
    bool LessThan(int32 a, int32 b) override { return cKWLua5Thread::LessThan(a, b); }
    uint32 ToUint32(int32 index) override { return cKWLua5Thread::ToUint32(index); }
    int32 ToSint32(int32 index) override { return cKWLua5Thread::ToSint32(index); }
    double ToNumber(int32 index) override { return cKWLua5Thread::ToNumber(index); }
    const char* ToString(int32 index) override { return cKWLua5Thread::ToString(index); }
    size_t Strlen(int32 index) override { return cKWLua5Thread::Strlen(index); }
    tLuaCFunction ToCFunction(int32 index) override { return cKWLua5Thread::ToCFunction(index); }
    void* ToUserData(int32 index) override { return cKWLua5Thread::ToUserData(index); }
    void* ToUserTag(int32 index) override { return cKWLua5Thread::ToUserTag(index); }
    bool ToBoolean(int32 index) override { return cKWLua5Thread::ToBoolean(index); }
    void PushNil() override { cKWLua5Thread::PushNil(); }
    void PushNumber(double value) override { cKWLua5Thread::PushNumber(value); }
    void PushLString(const char* text, size_t length) override { cKWLua5Thread::PushLString(text, length); }
    void PushString(const char* text) override { cKWLua5Thread::PushString(text); }
    void PushCClosure(tLuaCFunction function, int32 upvalues) override {
        cKWLua5Thread::PushCClosure(function, upvalues);
    }
    void PushUserTag(void* pointer, int32 tag) override { cKWLua5Thread::PushUserTag(pointer, tag); }
    void PushBoolean(bool value) override { cKWLua5Thread::PushBoolean(value); }
    void GetGlobal(const char* name) override { cKWLua5Thread::GetGlobal(name); }
    void GetTable(int32 index) override { cKWLua5Thread::GetTable(index); }
    void RawGet(int32 index) override { cKWLua5Thread::RawGet(index); }
    void RawGetI(int32 index, int32 n) override { cKWLua5Thread::RawGetI(index, n); }
    void GetGlobals() override { cKWLua5Thread::GetGlobalTable(); }
    void GetTagMethod(int32 tag, const char* event) override { cKWLua5Thread::GetTagMethod(tag, event); }
    void GetRef(int32 ref) override { cKWLua5Thread::GetRef(ref); }
    void NewTable() override { cKWLua5Thread::PushNewTable(); }
    void SetGlobal(const char* name) override { cKWLua5Thread::SetGlobal(name); }
    void SetTable(int32 index) override { cKWLua5Thread::SetTable(index); }
    void RawSet(int32 index) override { cKWLua5Thread::RawSet(index); }
    void RawSetI(int32 index, int32 n) override { cKWLua5Thread::RawSetI(index, n); }
    void SetTagMethod(int32 tag, const char* event) override { cKWLua5Thread::SetTagMethod(tag, event); }
    int32 Ref(bool) override { return cKWLua5Thread::Ref(); }
    using cKWLua5Thread::Ref;
    int32 CallProtected(int32 nargs, int32 nresults) override {
        return cKWLua5Thread::CallProtected(nargs, nresults, 0, true);
    }
    using cKWLua5Thread::CallProtected;
    void RawCall(int32 nargs, int32 nresults) override { cKWLua5Thread::Call(nargs, nresults); }
    int32 DoFile(const char* path) override { return cKWLua5Thread::DoFile(path); }
    int32 DoString(const char* text) override { return cKWLua5Thread::DoString(text); }
    int32 DoBuffer(const char* bytes, size_t length, const char* chunkName) override {
        return cKWLua5Thread::DoBuffer(bytes, length, chunkName);
    }
    int32 GetGCCount() override { return cKWLua5::GetGCCount(); }
    int32 GetGCThreshold() override { return cKWLua5::GetGCThreshold(); }
    void SetGCThreshold(int32 kilobytes) override { cKWLua5::SetGCThreshold(kilobytes); }
    int32 NewTag() override { return cKWLua5Thread::NewTag(); }
    int32 CopyTagMethods(int32 to, int32 from) override { return cKWLua5Thread::CopyTagMethods(to, from); }
    void SetTag(int32 tag) override { cKWLua5Thread::SetTag(tag); }
    void Unref(int32 ref) override { cKWLua5Thread::Unref(ref); }
    int32 Next(int32 index) override { return cKWLua5Thread::Next(index); }
    int32 GetN(int32 index) override;
    [[noreturn]] void Error() override { cKWLua5Thread::Error(); }
    void Concat(int32 n) override { cKWLua5Thread::Concat(n); }
    void* NewUserData(size_t size) override { return cKWLua5Thread::PushNewUserData(size); }
    void Register(tLuaCFunction function, const char* name) override { cKWLua5Thread::Register(function, name); }
    void PushUserData(void* pointer, int32 tag) override { cKWLua5Thread::PushUserTag(pointer, tag); }
    int32 CloneTag(int32 tag) override { return cKWLua5Thread::CloneTag(tag); }
    bool IsFunction(int32 index) override { return cKWLua5Thread::IsFunction(index); }
    bool IsTable(int32 index) override { return cKWLua5Thread::IsTable(index); }
    bool IsUserData(int32 index) override { return cKWLua5Thread::IsUserData(index); }
    bool IsNil(int32 index) override { return cKWLua5Thread::IsNil(index); }
    uint32 ToDataRegistryEntryID(cIVX9GameDataRegistry* registry, int32 index) override;
    cIKWUnknown* ToDataRegistryNode(cIVX9GameDataRegistry* registry, int32 index) override;
    void* ToDataRegistryValue(cIVX9GameDataRegistry* registry, int32 index) override;

    void OnGameDataRegistryNotification(cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                                        uint32 id) override;

    // The script object of a Lua thread; null when the thread belongs to no script object.
    static cVXLua* FromState(lua_State* L);

private:
    static int GDRExchangeExtention(lua_State* L);
    static int GDRCallExtention(lua_State* L);
    // Converts the Lua value at `index` of L into a variant, and a variant into a pushed Lua value.
    void ToVariant(lua_State* L, int index, cIKWVariant& out);
    // `text` holds a string value on its way (a pusher keeps nothing of its own).
    void PushVariant(lua_State* L, const cIKWVariant& value, cJNString& text);
    // The protected pushers of a value read and of an action's results.
    struct tPushing;
    static int PushExchanged(lua_State* L);
    static int PushCallResults(lua_State* L);
    void PushEntryKey(lua_State* L, uint32 id);
    // The mirror's update for one notification, run as a protected call (its light userdata a
    // tNotification).
    struct tNotification;
    static int MirrorProtected(lua_State* L);
    void Mirror(lua_State* L, cIVX9GameDataRegistry* registry, cIVX9GameDataRegistry::eNotficationType type,
                uint32 id);
    void DropNodeTables(uint32 start);

    bool mOpen = false;
    cIVX9GameDataRegistry* mRegistryOverride = nullptr;
    cJNAutoRefCount<cIVX9GameDataRegistry> mRegistry;
    cJNAutoRefCount<cIKWCommandParameterSet> mInput;
    cJNAutoRefCount<cIKWCommandParameterSet> mOutput;
    // Registry actions under way (an action may run a script that calls another).
    int32 mCallDepth = 0;
};
