// The interfaces of the Lua wrapper: cIKWLua5Thread, one Lua thread with the stack API as virtual
// operations, and cIKWLua5, a whole interpreter state, which is at the same time the wrapper of the
// state's main thread.
//
// Game code does its stack work through these interfaces and never includes lua.h: the Lua types
// are only declared here. Status codes are the wrapper's own numbering (see eLua5Status), which
// the wrapper maps from the interpreter's at its boundary. Stack indices are Lua's; upvalue
// pseudo-indices come from GetUpValueIndex, and GetRegistryTable and GetGlobalTable push those
// two tables, so no caller writes a pseudo-index as a number.
#pragma once

#include <cstddef>

#include "ground/kw_unknown.h"

struct lua_State;
struct lua_Debug;

class cIKWLua5;
class cIKWString;

using tLuaCFunction = int (*)(lua_State*);
using tLuaReader = const char* (*)(lua_State*, void*, size_t*);

inline constexpr uint32 kIKWLua5ThreadIID = 0xEB2810F1;
inline constexpr uint32 kIKWLua5IID = 0x6B2811A6;
inline constexpr uint32 kKWLua5ThreadCLSID = 0x2B2810F7;

// Status codes of loads, protected calls and resumes.
enum eLua5Status : int32 {
    kLua5StatusOK = 0,
    kLua5StatusRunTime = 1,
    kLua5StatusFile = 2,
    kLua5StatusSyntax = 3,
    kLua5StatusMemory = 4,
    kLua5StatusErrorHandler = 5,
};

// Results of Status: a script thread's state.
enum eLua5ThreadStatus : int32 {
    kLua5ThreadInvalid = -1,
    kLua5ThreadDead = 0,
    kLua5ThreadSuspended = 1,
    kLua5ThreadRunning = 2,
};

// Library flags of cIKWLua5::Open. The base library, the coroutine table and the script-threads
// library are always opened.
enum eLua5Library : uint32 {
    kLua5LibIO = 2, // io and os
    kLua5LibString = 4,
    kLua5LibMath = 8,
    kLua5LibDebug = 16,
    kLua5LibTable = 32,
    kLua5LibCompat4 = 64, // the Lua-4 compatibility library
    kLua5LibAll = 126,
};

// Lua type numbers as Type answers them.
enum eLua5Type : int32 {
    kLua5TypeNone = -1,
    kLua5TypeNil = 0,
    kLua5TypeBoolean = 1,
    kLua5TypeLightUserData = 2,
    kLua5TypeNumber = 3,
    kLua5TypeString = 4,
    kLua5TypeTable = 5,
    kLua5TypeFunction = 6,
    kLua5TypeUserData = 7,
    kLua5TypeThread = 8,
};

class cIKWLua5Thread : public cIKWUnknown {
public:
    virtual cIKWLua5* GetLua() = 0;
    virtual lua_State* GetContext() = 0;
    virtual void* GetUserContext() = 0;
    virtual void SetUserContext(void* context) = 0;
    virtual bool OnCreate(cIKWLua5* state, lua_State* thread, int32 id) = 0;
    virtual bool OnDestroy() = 0;
    virtual int32 Pause(int32 count) = 0;
    virtual int32 GetID() = 0;
    virtual bool IsValid() = 0;
    virtual bool Destroy() = 0;
    virtual int32 Status() = 0;

    virtual int32 GetTop() = 0;
    virtual void SetTop(int32 index) = 0;
    virtual void PushValue(int32 index) = 0;
    virtual void Remove(int32 index) = 0;
    virtual void Insert(int32 index) = 0;
    virtual void Pop(int32 n) = 0;
    virtual void Replace(int32 index) = 0;
    virtual void Move(lua_State* target, int32 n) = 0;
    virtual bool GrowStack(int32 n) = 0;

    virtual int32 Type(int32 index) = 0;
    virtual const char* TypeName(int32 type) = 0;
    virtual bool IsNumber(int32 index) = 0;
    virtual bool IsString(int32 index) = 0;
    virtual bool IsCFunction(int32 index) = 0;
    virtual bool IsFunction(int32 index) = 0;
    virtual bool IsTable(int32 index) = 0;
    virtual bool IsUserData(int32 index) = 0;
    virtual bool IsLightUserData(int32 index) = 0;
    virtual bool IsBoolean(int32 index) = 0;
    virtual bool IsNil(int32 index) = 0;
    virtual bool IsNone(int32 index) = 0;
    virtual bool IsNoneOrNil(int32 index) = 0;
    virtual bool Equal(int32 a, int32 b) = 0;
    virtual bool RawEqual(int32 a, int32 b) = 0;
    virtual bool LessThan(int32 a, int32 b) = 0;

    virtual uint32 ToUint32(int32 index) = 0;
    virtual int32 ToSint32(int32 index) = 0;
    virtual double ToNumber(int32 index) = 0;
    virtual bool ToBoolean(int32 index) = 0;
    virtual const char* ToString(int32 index) = 0;
    virtual size_t Strlen(int32 index) = 0;
    virtual tLuaCFunction ToCFunction(int32 index) = 0;
    virtual void* ToUserData(int32 index) = 0;
    virtual lua_State* ToThread(int32 index) = 0;

    virtual void PushNil() = 0;
    virtual void PushNumber(double value) = 0;
    virtual void PushLString(const char* text, size_t length) = 0;
    virtual void PushString(const char* text) = 0;
    virtual void PushCClosure(tLuaCFunction function, int32 upvalues) = 0;
    virtual void PushBoolean(bool value) = 0;
    virtual void PushLightUserData(void* pointer) = 0;
    virtual void* PushNewUserData(size_t size) = 0;
    virtual void PushNewTable() = 0;

    virtual void GetTable(int32 index) = 0;
    virtual void RawGet(int32 index) = 0;
    virtual void RawGetI(int32 index, int32 n) = 0;
    virtual void GetFunctionEnvironment(int32 index) = 0;
    virtual int32 GetMetaTable(int32 index) = 0;
    virtual void GetRegistryTable() = 0;
    virtual void GetGlobalTable() = 0;
    virtual void SetTable(int32 index) = 0;
    virtual void RawSet(int32 index) = 0;
    virtual void RawSetI(int32 index, int32 n) = 0;
    virtual int32 SetFunctionEnvironment(int32 index) = 0;
    virtual int32 SetMetaTable(int32 index) = 0;

    virtual void Call(int32 nargs, int32 nresults) = 0;
    virtual int32 CallProtected(int32 nargs, int32 nresults, int32 errorFunction, bool popError) = 0;
    virtual int32 DoFile(const char* path) = 0;
    virtual int32 DoString(const char* text) = 0;
    virtual int32 DoBuffer(const char* bytes, size_t length, const char* chunkName) = 0;
    virtual int32 Load(tLuaReader reader, void* data, const char* chunkName) = 0;
    virtual int32 LoadFile(const char* path) = 0;
    virtual int32 LoadStringA(const char* text) = 0;
    virtual int32 LoadBuffer(const char* bytes, size_t length, const char* chunkName) = 0;
    [[noreturn]] virtual void Error() = 0;
    virtual int32 Next(int32 index) = 0;
    virtual void Concat(int32 n) = 0;
    virtual void Register(tLuaCFunction function, const char* name) = 0;
    virtual int32 GetUpValueIndex(int32 n) = 0;
    virtual int32 Ref() = 0;
    virtual void GetRef(int32 ref) = 0;
    virtual void Unref(int32 ref) = 0;
    virtual void SetGlobal(const char* name) = 0;
    virtual void GetGlobal(const char* name) = 0;

    virtual int32 Tag(int32 index) = 0;
    virtual void GetTagMethod(int32 tag, const char* event) = 0;
    virtual void SetTagMethod(int32 tag, const char* event) = 0;
    virtual int32 NewTag() = 0;
    virtual void SetTag(int32 tag) = 0;
    virtual int32 CopyTagMethods(int32 to, int32 from) = 0;
    virtual int32 CloneTag(int32 tag) = 0;
    virtual void PushUserTag(void* pointer, int32 tag) = 0;
    virtual void* ToUserTag(int32 index) = 0;

protected:
    ~cIKWLua5Thread() = default;
};

// The error reporter: thread (may be null), status, message.
using tLua5ErrorReporter = void (*)(cIKWLua5Thread* thread, int32 status, const char* message);

class cIKWLua5 : public cIKWUnknown {
public:
    virtual cIKWLua5Thread* AsIKWLua5Thread() = 0;
    virtual bool Open(uint32 libraries) = 0;
    virtual bool Close() = 0;
    // The function to run is on top of the main thread's stack. -1 on failure (out stays null);
    // otherwise out receives the new thread's wrapper with one reference for the caller.
    virtual int32 CreateThread(cIKWLua5Thread** out, uint32 flags, uint32 clsid) = 0;
    virtual bool DestroyThread(int32 id) = 0;
    virtual bool ResumeThread(int32 id, int32 nargs, int32* results) = 0;
    virtual cIKWLua5Thread* GetThread(int32 id) = 0;
    // Kilobytes in use; the threshold calls map to the collector's own controls.
    virtual int32 GetGCCount() = 0;
    virtual int32 GetGCThreshold() = 0;
    virtual void SetGCThreshold(int32 kilobytes) = 0;
    virtual void SetErrorReporter(tLua5ErrorReporter reporter, bool useDefault) = 0;
    virtual tLua5ErrorReporter GetErrorReporter() = 0;

protected:
    ~cIKWLua5() = default;
};

namespace nsIKWLua5 {

// Restores a thread's stack top when it goes out of scope.
class cStackPosSaver {
public:
    explicit cStackPosSaver(cIKWLua5Thread* thread);
    ~cStackPosSaver();
    cStackPosSaver(const cStackPosSaver&) = delete;
    cStackPosSaver& operator=(const cStackPosSaver&) = delete;

private:
    int32 mTop;
    cIKWLua5Thread* mThread;
};

} // namespace nsIKWLua5
