#include "script/lua/lua5_back_pointer.h"

#include <unordered_map>

namespace {

// Function-local so that no static constructor order matters.
std::unordered_map<lua_State*, cIKWLua5Thread*>& Ties() {
    static std::unordered_map<lua_State*, cIKWLua5Thread*> ties;
    return ties;
}

// The last lookup, since native calls come mostly from the same thread in a row.
lua_State* gLastState = nullptr;
cIKWLua5Thread* gLastWrapper = nullptr;

} // namespace

cIKWLua5Thread* KWLua5ThreadOf(lua_State* L) {
    if (L == nullptr)
        return nullptr;
    if (L == gLastState)
        return gLastWrapper;
    auto it = Ties().find(L);
    cIKWLua5Thread* wrapper = it == Ties().end() ? nullptr : it->second;
    gLastState = L;
    gLastWrapper = wrapper;
    return wrapper;
}

void KWLua5SetThreadOf(lua_State* L, cIKWLua5Thread* wrapper) {
    if (L == nullptr)
        return;
    if (wrapper)
        Ties()[L] = wrapper;
    else
        Ties().erase(L);
    gLastState = nullptr;
    gLastWrapper = nullptr;
}
