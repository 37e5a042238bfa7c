// Lua scripts stored as resources (type 0xCA63E2A3) in the packed files: loading one by key or by
// name, loose "*.lua" files that replace packed scripts, package scripts loaded in the order of
// their "--#-package:" ids, and the two Lua functions "print" and "_dofile_from_resource".
//
// A script's bytes are read as the raw record through the resource manager. Loose files replace
// the text of a packed script in memory (an override table of this unit) and never add scripts of
// their own. Compiled chunks are refused by the loader like everywhere else.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/text/jn_string.h"

class cIVXLua;
class cIKWPersistResourceManager;
struct lua_State;

// The resource instance of a name: CRC-24 of its bytes (case counts) with the top byte 0xFF.
uint32 VX9GetResourceIDFromString(const char* text);

namespace VXLuaHelp {

inline constexpr uint32 kLuaScriptResourceType = 0xCA63E2A3;
inline constexpr uint32 kAdvisorScriptGroup = 0x4A5E8EF6;
inline constexpr uint32 kAutomataScriptGroup = 0x4A5E8F3F;
// The global that names the group of the script set being loaded.
inline constexpr const char* kCurrentGroupGlobal = "current_resource_group_id_ca636e36";
// The longest loose script file and the longest script record that are read.
inline constexpr uint32 kMaxScriptBytes = 16u << 20;

inline uint32 GetLUAScriptResourceType() {
    return kLuaScriptResourceType;
}

// The manager the loaders read from; null (the default) asks the cached pointer, then the
// framework's resource manager service.
void SetResourceManager(cIKWPersistResourceManager* manager);

// 2 when there is no such script, 0 when it ran or is empty, else the Lua status.
int32 LoadResourceScript(cIVXLua* script, const cKWPersistResourceKey& key, const char* chunkName);
int32 LoadResourceScript(cIVXLua* script, uint32 group, const char* name);

// Applies every "*.lua" file of the folder that replaces a packed script of the group; the number
// of files that were not applied.
int32 UpdateResourcesFromDirectory(uint32 group, const cJNString& directory);
// Forgets every loose replacement (for a new session or a test).
void ClearResourceOverrides();

// The package id in a script's header, 0 when it has none.
uint32 GetPackageID(const char* bytes, uint32 length);

// Loads the package scripts of the group, `firstPackage` first when it is one of them, then in
// ascending signed order of id; the number of package scripts that did not run. The advisor system
// calls it when it reloads its script data, the automata configuration import when it runs its
// scripts; they run in the script object's state, sandboxed as every packed script is.
int32 LoadPackageScripts(cIVXLua* script, uint32 group, uint32 firstPackage);

// The Lua functions.
int LUAExtension_print(lua_State* L);
int LUAExtension_dofile_from_resource(lua_State* L);

} // namespace VXLuaHelp
