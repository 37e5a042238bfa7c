#include "script/resources/vx_lua_resource_scripts.h"

#include <cstring>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "script/lua/lua5_limits.h"
#include "script/lua/lua5_support.h"
#include "script/resources/vx_lua_help.h"
#include "script/vx_lua.h"
#include "util/data/jn_crc.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_path.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_integer_text.h"

uint32 VX9GetResourceIDFromString(const char* text) {
    return nJNHash::CRC24(text ? text : "", false) | 0xFF000000u;
}

namespace VXLuaHelp {
namespace {

constexpr const char kPackageSignaturePrefix[] = "--#-packages:";

// Measured once, on first use.
uint32 PackageSignaturePrefixLen() {
    static const uint32 length = static_cast<uint32>(std::strlen(kPackageSignaturePrefix));
    return length;
}

cIKWPersistResourceManager*& ManagerOverride() {
    static cIKWPersistResourceManager* manager = nullptr;
    return manager;
}

std::unordered_map<cKWPersistResourceKey, std::string>& Overrides() {
    static std::unordered_map<cKWPersistResourceKey, std::string> overrides;
    return overrides;
}

cJNAutoRefCount<cIKWPersistResourceManager> Manager() {
    if (ManagerOverride())
        return ManagerOverride();
    if (QP::spRM)
        return QP::spRM;
    cJNAutoRefCount<cIKWPersistResourceManager> found;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                             found.AsPPVoidParam());
    return found;
}

// The bytes of a script: a loose replacement, else the record. False when there is no script or
// the record cannot be read whole.
bool ReadScript(const cKWPersistResourceKey& key, std::string& out) {
    auto replaced = Overrides().find(key);
    if (replaced != Overrides().end()) {
        out = replaced->second;
        return true;
    }
    cJNAutoRefCount<cIKWPersistResourceManager> manager = Manager();
    if (!manager)
        return false;
    cIKWPersistDBRecord* record = nullptr;
    if (!manager->OpenDBRecord(key, &record, false) || record == nullptr)
        return false;
    const uint32 size = record->GetSize();
    bool ok = size <= kMaxScriptBytes;
    if (ok) {
        out.assign(size, '\0');
        ok = size == 0 || record->GetFieldVoid(out.data(), size);
    }
    manager->CloseDBRecord(key, &record);
    // An editor's UTF-8 byte-order mark, packed with the script, is not Lua (a loose file loses it
    // as it is read).
    if (ok && out.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out.erase(0, 3);
    return ok;
}

bool ScriptExists(const cKWPersistResourceKey& key) {
    cJNAutoRefCount<cIKWPersistResourceManager> manager = Manager();
    return manager && manager->TestForKey(key);
}

cIVXLua* ScriptOf(lua_State* L) {
    cVXLua* self = cVXLua::FromState(L);
    return self ? static_cast<cIVXLua*>(self) : nullptr;
}

// The file-name part of a name, without folders and extension.
cJNString BareName(const char* name) {
    cJNString path(name ? name : "");
    for (uint32 i = 0; i < path.Strlen(); ++i)
        if (path[i] == '\\')
            path.Replace(i, "/", 1);
    const cJNPath split(path);
    return split.GetFileName();
}

// The protected part of running a sibling script: the loading and running on the script object's
// main thread. It holds no object of its own.
struct tSiblingRun {
    cIVXLua* script;
    const std::string* bytes;
    const char* chunkName;
    int32 status;
};

int RunSiblingProtected(lua_State* L) {
    auto* run = static_cast<tSiblingRun*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    run->status = run->script->DoBuffer(run->bytes->data(), run->bytes->size(), run->chunkName);
    return 0;
}

// Loads and runs a sibling script for a script's call. The main thread may be running nothing
// (the calling script is a thread of its own), so an allocation that failed on it (a script at its
// memory cap) would find nothing to catch it, or leave through this call past the script's bytes
// and names: the main thread's work runs as a protected call while those are held. What the
// sibling returns is not the calling script's, and does not stay on the main thread's stack.
int32 RunSibling(cVXLua* self, uint32 group, const char* name) {
    const cJNString bare = BareName(name);
    const cKWPersistResourceKey key(kLuaScriptResourceType, group, VX9GetResourceIDFromString(bare.ToChar()));
    std::string bytes;
    if (self == nullptr || !ReadScript(key, bytes))
        return 2;
    if (bytes.empty())
        return 0;
    lua_State* main = self->GetContext();
    const int top = lua_gettop(main);
    tSiblingRun run{self, &bytes, bare.ToChar(), 2};
    const int raw = lua_cpcall(main, &RunSiblingProtected, &run);
    lua_settop(main, top);
    return raw == 0 ? run.status : KWLua5MapStatus(raw);
}

} // namespace

void SetResourceManager(cIKWPersistResourceManager* manager) {
    ManagerOverride() = manager;
}

void ClearResourceOverrides() {
    Overrides().clear();
}

int32 LoadResourceScript(cIVXLua* script, const cKWPersistResourceKey& key, const char* chunkName) {
    std::string bytes;
    if (script == nullptr || !ReadScript(key, bytes))
        return 2;
    if (bytes.empty())
        return 0;
    return script->DoBuffer(bytes.data(), bytes.size(), chunkName ? chunkName : "");
}

int32 LoadResourceScript(cIVXLua* script, uint32 group, const char* name) {
    const cJNString bare = BareName(name);
    const cKWPersistResourceKey key(kLuaScriptResourceType, group, VX9GetResourceIDFromString(bare.ToChar()));
    return LoadResourceScript(script, key, bare.ToChar());
}

int32 UpdateResourcesFromDirectory(uint32 group, const cJNString& directory) {
    cJNDirectory folder(directory, false, false, false);
    folder.SetNewDirectoryEntryFilter(cJNString("*.lua"), true);
    std::list<cJNString> names;
    folder.ReadDirectoryFileEntriesIntoStringList(names);
    int32 notApplied = 0;
    for (const cJNString& name : names) {
        cJNString path = folder.GetPath();
        path += name;
        const cJNString bare = BareName(name.ToChar());
        const cKWPersistResourceKey key(kLuaScriptResourceType, group, VX9GetResourceIDFromString(bare.ToChar()));
        // Loose files only replace scripts the packed files hold.
        if (!ScriptExists(key)) {
            ++notApplied;
            continue;
        }
        cJNString text;
        cJNString error;
        if (!KWLua5ReadScriptFile(path.ToChar(), kMaxScriptBytes, text, error)) {
            ++notApplied;
            continue;
        }
        // An empty file counts as applied and leaves the packed text as it is.
        if (text.empty())
            continue;
        Overrides()[key] = text.str();
    }
    return notApplied;
}

uint32 GetPackageID(const char* bytes, uint32 length) {
    if (bytes == nullptr || length <= PackageSignaturePrefixLen() + 10)
        return 0;
    if (std::strncmp(bytes, "--#", 3) != 0)
        return 0;
    const uint32 window = (length < 512 ? length : 512) - 1;
    uint32 end = 3;
    while (end < window && bytes[end] != '#')
        ++end;
    const std::string line(bytes + 3, end - 3);
    cJNCmdLine words(line.c_str());
    cJNString value;
    if (!words.IsSwitchPresent(cJNString("package"), value, true) || value.empty())
        return 0;
    return JNAtoUint32HexA(value.ToChar());
}

int32 LoadPackageScripts(cIVXLua* script, uint32 group, uint32 firstPackage) {
    cJNAutoRefCount<cIKWPersistResourceManager> manager = Manager();
    if (script == nullptr || !manager)
        return 0;
    script->PushNumber(group);
    script->SetGlobal(kCurrentGroupGlobal);

    cJNAutoRefCount<cIKWPersistResourceKeyList> list;
    manager->GetAvailableResourceListForType(list.AsPPTypeParam(), kLuaScriptResourceType);
    std::map<int32, cKWPersistResourceKey> packages;
    for (uint32 i = 0; list && i < list->Size(); ++i) {
        const cKWPersistResourceKey& key = list->GetKey(i);
        if (key.mGroup != group)
            continue;
        std::string bytes;
        if (!ReadScript(key, bytes))
            continue;
        const uint32 id = GetPackageID(bytes.data(), static_cast<uint32>(bytes.size()));
        if (id != 0)
            packages.emplace(static_cast<int32>(id), key);
    }
    const int32 mapped = static_cast<int32>(packages.size());
    int32 ran = 0;
    if (firstPackage != 0) {
        auto first = packages.find(static_cast<int32>(firstPackage));
        if (first != packages.end() && LoadResourceScript(script, first->second, "") == 0) {
            ++ran;
            packages.erase(first);
        }
    }
    for (const auto& [id, key] : packages)
        if (LoadResourceScript(script, key, "") == 0)
            ++ran;
    return mapped - ran;
}

int LUAExtension_print(lua_State* L) {
    const int n = lua_gettop(L);
    // Nothing is written, but every argument is asked for its text, a call the instruction budget
    // never sees: thousands of arguments in one call must cost what asking them does.
    cKWLua5Guard::Charge(L, static_cast<uint64>(n));
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "`tostring' must return a string to `print'");
        lua_pop(L, 1);
    }
    return 0;
}

int LUAExtension_dofile_from_resource(lua_State* L) {
    const int top = lua_gettop(L);
    cIVXLua* script = ScriptOf(L);
    if (top < 1 || lua_type(L, top) != LUA_TSTRING || script == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The global is read before the name is copied: a script's metamethods may raise from the
    // lookup, past any object of this function.
    lua_getglobal(L, kCurrentGroupGlobal);
    const uint32 group = lua_isnumber(L, -1) ? ToUint32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    const std::string name = lua_tostring(L, top);
    // The script object's stack is the main thread's; the result goes on this thread's.
    const int32 status = RunSibling(cVXLua::FromState(L), group, name.c_str());
    if (status == 0)
        lua_pushnumber(L, 0);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace VXLuaHelp
