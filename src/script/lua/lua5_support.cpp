#include "script/lua/lua5_support.h"

#include <cstring>
#include <string>

#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

int32 KWLua5MapStatus(int luaStatus) {
    switch (luaStatus) {
    case 0:
    case LUA_YIELD:
        return 0;
    case LUA_ERRRUN:
        return 1;
    case LUA_ERRFILE:
        return 2;
    case LUA_ERRSYNTAX:
        return 3;
    case LUA_ERRMEM:
        return 4;
    default:
        return 5;
    }
}

bool KWLua5InNativeCall(lua_State* L, int fromLevel, bool unnamedCalls) {
    lua_Debug ar;
    for (int level = fromLevel; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sn", &ar))
            return true;
        if (ar.what != nullptr && std::strcmp(ar.what, "C") == 0)
            return true;
        if (ar.namewhat == nullptr)
            continue;
        if (std::strcmp(ar.namewhat, "metamethod") == 0 || std::strcmp(ar.namewhat, "for iterator") == 0)
            return true;
        // The interpreter calls the iterator of a generic for from its own C code; the debug
        // information names it after the loop's hidden local.
        if (std::strcmp(ar.namewhat, "local") == 0 && ar.name != nullptr && std::strcmp(ar.name, "(for generator)") == 0)
            return true;
        // A metamethod has no name, and neither has an unnamed function value a script calls nor
        // the "tail" level that stands for the frames a tail call replaced (a metamethod's among
        // them, perhaps); all of them sit below a Lua function.
        if (unnamedCalls && *ar.namewhat == '\0') {
            lua_Debug caller;
            if (lua_getstack(L, level + 1, &caller) && lua_getinfo(L, "S", &caller) && caller.what != nullptr &&
                (std::strcmp(caller.what, "Lua") == 0 || std::strcmp(caller.what, "main") == 0))
                return true;
        }
    }
    return false;
}

int KWLua5LoadText(lua_State* L, const char* bytes, size_t length, const char* chunkName) {
    if (KWLua5IsPrecompiled(bytes, length)) {
        // The chunk's name as the interpreter shows it: "=name" and "@file" without their mark,
        // a chunk named by its own text as "[string]".
        const char* shown = "[string]";
        if (chunkName && (*chunkName == '=' || *chunkName == '@'))
            shown = chunkName + 1;
        lua_pushfstring(L, "%s: %s", shown, kKWLua5PrecompiledRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, bytes, length, chunkName);
}

namespace {

// A file read for a load: its path and text, or why it could not be read.
struct tFileChunk {
    const char* path;
    const cJNString* text;
    const char* failure;
    int status;
};

// Pushes the file's chunk, named after its path, or the message of its failure; the status in the
// record.
int PushFileChunk(lua_State* L) {
    auto* chunk = static_cast<tFileChunk*>(lua_touserdata(L, 1));
    if (chunk->failure != nullptr) {
        lua_pushstring(L, chunk->failure);
        chunk->status = LUA_ERRFILE;
        return 1;
    }
    lua_pushfstring(L, "@%s", chunk->path);
    chunk->status = KWLua5LoadText(L, chunk->text->Data(), chunk->text->Strlen(), lua_tostring(L, -1));
    return 1;
}

} // namespace

int KWLua5LoadScriptFile(lua_State* L, const char* path) {
    // The protected call is made ready before the text exists.
    lua_pushcfunction(L, &PushFileChunk);
    tFileChunk chunk{path, nullptr, nullptr, 0};
    int raw = 0;
    {
        cJNString text;
        cJNString error;
        if (!KWLua5ReadScriptFile(path, kKWLua5MaxFileBytes, text, error))
            chunk.failure = error.ToChar();
        chunk.text = &text;
        lua_pushlightuserdata(L, &chunk);
        raw = lua_pcall(L, 1, 1, 0);
    }
    return raw != 0 ? raw : chunk.status;
}

bool KWLua5ReadScriptFile(const char* path, size_t maximum, cJNString& text, cJNString& error) {
    text.Resize(0);
    if (path == nullptr || *path == '\0') {
        error = "cannot open a script file without a name";
        return false;
    }
    cJNFile file(path);
    if (!file.Open(1, 2, 1)) {
        error.Sprintf("cannot open %s", path);
        return false;
    }
    const uint32 length = file.Length();
    if (length == 0xFFFFFFFFu || length > maximum) {
        error.Sprintf("%s is longer than the %s bytes a script may have", path, std::to_string(maximum).c_str());
        return false;
    }
    std::string bytes(length, '\0');
    if (length > 0 && !file.Read(bytes.data(), length)) {
        error.Sprintf("cannot read %s", path);
        return false;
    }
    // An editor's UTF-8 byte-order mark is not Lua either: it goes.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    // A first line that starts with '#' (a "#!" line of a script made executable) is not Lua: it is
    // left out, its line end kept, so that the lines that follow keep their numbers.
    if (!bytes.empty() && bytes[0] == '#') {
        const size_t end = bytes.find('\n');
        bytes.erase(0, end == std::string::npos ? bytes.size() : end);
    }
    text = cJNString(bytes);
    return true;
}
