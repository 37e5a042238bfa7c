// cKWLua5Thread: the wrapper of one Lua thread. It forwards the stack operations to the
// interpreter, maps statuses to the wrapper's numbering, reports load and call failures to its
// state's error reporter, and emulates Lua 4's numbered tags through the compatibility library.
// The thread registry binds it to a Lua thread (OnCreate) and unbinds it (OnDestroy).
#pragma once

#include "script/lua/kw_lua5.h"

class cKWLua5;
class cKWLua5Guard;
class cKWLua5NameCache;

class cKWLua5Thread : public cIKWLua5Thread, public cJNUnknown {
public:
    cKWLua5Thread() = default;
    ~cKWLua5Thread() override;
    cKWLua5Thread(const cKWLua5Thread&) = delete;
    cKWLua5Thread& operator=(const cKWLua5Thread&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    cIKWLua5* GetLua() override { return mpState; }
    lua_State* GetContext() override { return mpLua; }
    void* GetUserContext() override { return mpUserContext; }
    void SetUserContext(void* context) override { mpUserContext = context; }
    bool OnCreate(cIKWLua5* state, lua_State* thread, int32 id) override;
    bool OnDestroy() override;
    int32 Pause(int32 count) override;
    int32 GetID() override { return mID; }
    bool IsValid() override;
    bool Destroy() override;
    int32 Status() override;

    int32 GetTop() override;
    void SetTop(int32 index) override;
    void PushValue(int32 index) override;
    void Remove(int32 index) override;
    void Insert(int32 index) override;
    void Pop(int32 n) override;
    void Replace(int32 index) override;
    void Move(lua_State* target, int32 n) override;
    bool GrowStack(int32 n) override;

    int32 Type(int32 index) override;
    const char* TypeName(int32 type) override;
    bool IsNumber(int32 index) override;
    bool IsString(int32 index) override;
    bool IsCFunction(int32 index) override;
    bool IsFunction(int32 index) override { return Type(index) == kLua5TypeFunction; }
    bool IsTable(int32 index) override { return Type(index) == kLua5TypeTable; }
    bool IsUserData(int32 index) override;
    bool IsLightUserData(int32 index) override { return Type(index) == kLua5TypeLightUserData; }
    bool IsBoolean(int32 index) override { return Type(index) == kLua5TypeBoolean; }
    bool IsNil(int32 index) override { return Type(index) == kLua5TypeNil; }
    bool IsNone(int32 index) override { return Type(index) == kLua5TypeNone; }
    bool IsNoneOrNil(int32 index) override { return Type(index) <= kLua5TypeNil; }
    bool Equal(int32 a, int32 b) override;
    bool RawEqual(int32 a, int32 b) override;
    bool LessThan(int32 a, int32 b) override;

    uint32 ToUint32(int32 index) override;
    int32 ToSint32(int32 index) override;
    double ToNumber(int32 index) override;
    bool ToBoolean(int32 index) override;
    const char* ToString(int32 index) override;
    size_t Strlen(int32 index) override;
    tLuaCFunction ToCFunction(int32 index) override;
    void* ToUserData(int32 index) override;
    lua_State* ToThread(int32 index) override;

    void PushNil() override;
    void PushNumber(double value) override;
    void PushLString(const char* text, size_t length) override;
    void PushString(const char* text) override;
    void PushCClosure(tLuaCFunction function, int32 upvalues) override;
    void PushBoolean(bool value) override;
    void PushLightUserData(void* pointer) override;
    void* PushNewUserData(size_t size) override;
    void PushNewTable() override;

    void GetTable(int32 index) override;
    void RawGet(int32 index) override;
    void RawGetI(int32 index, int32 n) override;
    void GetFunctionEnvironment(int32 index) override;
    int32 GetMetaTable(int32 index) override;
    void GetRegistryTable() override;
    void GetGlobalTable() override;
    void SetTable(int32 index) override;
    void RawSet(int32 index) override;
    void RawSetI(int32 index, int32 n) override;
    int32 SetFunctionEnvironment(int32 index) override;
    int32 SetMetaTable(int32 index) override;

    void Call(int32 nargs, int32 nresults) override;
    int32 CallProtected(int32 nargs, int32 nresults, int32 errorFunction, bool popError) override;
    int32 DoFile(const char* path) override;
    int32 DoString(const char* text) override;
    int32 DoBuffer(const char* bytes, size_t length, const char* chunkName) override;
    int32 Load(tLuaReader reader, void* data, const char* chunkName) override;
    int32 LoadFile(const char* path) override;
    int32 LoadStringA(const char* text) override;
    int32 LoadBuffer(const char* bytes, size_t length, const char* chunkName) override;
    [[noreturn]] void Error() override;
    int32 Next(int32 index) override;
    void Concat(int32 n) override;
    void Register(tLuaCFunction function, const char* name) override;
    int32 GetUpValueIndex(int32 n) override;
    int32 Ref() override;
    void GetRef(int32 ref) override;
    void Unref(int32 ref) override;
    void SetGlobal(const char* name) override;
    void GetGlobal(const char* name) override;

    int32 Tag(int32 index) override;
    void GetTagMethod(int32 tag, const char* event) override;
    void SetTagMethod(int32 tag, const char* event) override;
    int32 NewTag() override;
    void SetTag(int32 tag) override;
    int32 CopyTagMethods(int32 to, int32 from) override;
    int32 CloneTag(int32 tag) override;
    void PushUserTag(void* pointer, int32 tag) override;
    void* ToUserTag(int32 index) override;

    // Hands (status, message) to the state's reporter, when there is one.
    void ReportError(int32 status, const char* message);
    // The status the "_ALERT" handler reports with: a failed DoString hands its own status over
    // for the duration of the alert, so that a syntax error is reported as one.
    int32 AlertStatus() const { return mAlertStatus; }
    // Whether the "_ALERT" handler is being handed the failure of a DoString, DoBuffer or DoFile.
    bool AlertingFailure() const { return mAlertingFailure; }

    // The "_ALERT" handler.
    static int AlertLuaExtension(lua_State* L);

private:
    // Loads and runs a chunk with all results; a failure goes to "_ALERT" and its message is
    // popped. Both steps are protected.
    int32 RunLoaded(int32 status);
    // The end of a protected call that failed with the interpreter's status: explained, reported,
    // the message popped when asked; the wrapper's status.
    [[gnu::cold, gnu::noinline]] int32 CallFailed(int status, bool popError);
    // CallProtected with an error function of the caller's, with no reporter (the handler then is
    // not needed), or for all results.
    [[gnu::noinline]] int32 CallProtectedOther(int32 nargs, int32 nresults, int32 errorFunction, bool popError,
                                               bool reporting);
    // GetGlobal of a name the state's cache does not hold yet (it is kept if it can be) or of one
    // it never holds.
    [[gnu::noinline]] void GetGlobalNotKept(const char* name);
    // The end of GetGlobal once the raw lookup left nil on top: a metatable of the globals may
    // still answer.
    [[gnu::noinline]] void GetGlobalMissing(const char* name);
    // GetTable through the protected helper: the key is on top, `table` an absolute index.
    [[gnu::noinline]] void GetTableProtected(int table);
    // Calls the helper kept in the Lua registry under `key` on the `nargs` values on top, protected
    // and held to the state's limits. On failure the message is reported and popped, nothing is
    // left in the values' place, and the answer is false.
    [[gnu::noinline]] bool RunThunkProtected(int key, int nargs, int nresults);
    // Equal or LessThan through the protected helper under `key`.
    [[gnu::noinline]] bool CompareProtected(int key, int32 a, int32 b);
    // Calls a compatibility function by name with `nargs` arguments on top of the stack,
    // protected, with one result left on the stack (nil on failure).
    int32 CallCompat(const char* function, int32 nargs);

    int32 mID = -1;
    lua_State* mpLua = nullptr;
    // The state's limits, when the state was made with them.
    cKWLua5Guard* mpGuard = nullptr;
    // The owning state when it is one of this family (its reporter is read without a virtual call).
    cKWLua5* mpOwnState = nullptr;
    // The owning state's cache of global names, when the state is one of this family.
    cKWLua5NameCache* mpNames = nullptr;
    cIKWLua5* mpState = nullptr;
    void* mpUserContext = nullptr;
    int32 mAlertStatus = kLua5StatusRunTime;
    bool mAlertingFailure = false;
};

// The "_ALERT" handler as a free function, for the registration.
int alert_lua_extension(lua_State* L);
