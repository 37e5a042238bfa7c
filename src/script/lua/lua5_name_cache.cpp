#include "script/lua/lua5_name_cache.h"

#include <cstring>

#include "script/lua/lua5_support.h"

static_assert(cKWLua5NameCache::kFirstKey == kKWLua5TracebackProxyKey + 1,
              "the registry's first array slots: the traceback proxy, then the names' strings");

void cKWLua5NameCache::ReserveSlots(lua_State* L) {
    for (int32 key = kFirstKey; key < kFirstKey + kEntries; ++key) {
        lua_pushboolean(L, 0);
        lua_rawseti(L, LUA_REGISTRYINDEX, key);
    }
}

bool cKWLua5NameCache::Add(lua_State* L, const char* name) {
    const size_t length = strnlen(name, kLongestName + 1);
    if (length > kLongestName)
        return false;
    const size_t entry = EntryOf(name);
    lua_pushlstring(L, name, length);
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, kFirstKey + int32(entry));
    mEntries[entry].used = true;
    std::memcpy(mEntries[entry].text, name, length);
    mEntries[entry].text[length] = '\0';
    return true;
}

void cKWLua5NameCache::Clear() {
    for (tEntry& entry : mEntries)
        entry = tEntry{};
}
