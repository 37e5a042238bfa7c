// The strings of the global names a state's game code looked up lately. Game code fetches the
// same globals by name again and again (the function it calls each frame, an advice function, a
// table of settings), and the interpreter hashes a C string and searches its string table every
// time it is asked for one. The cache keeps each name's interned string in a slot of the state's
// registry, so a name asked for again is pushed by index: only its characters are compared.
//
// A name chooses its entry by where it lies in memory, which is free to compute and, for the
// literals game code passes, the same each time; the characters are always compared, so a reused
// buffer that now holds another name is simply a miss. Which entry a name takes decides only how
// often it is found, never what is pushed. Long names are not kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ground/types.h"

struct lua_State;

class cKWLua5NameCache {
public:
    // The longest name kept, in bytes.
    static constexpr size_t kLongestName = 31;
    // The entries, and the registry slots that hold their strings: kFirstKey and on.
    static constexpr int32 kEntries = 16;
    static constexpr int32 kFirstKey = 2;

    // Fills the registry slots with placeholders: at the state's opening, while the registry is
    // new, so that they come to lie in its array part (lua5_support.h).
    static void ReserveSlots(lua_State* L);

    // The registry slot that holds the interned string of `name`; 0 when it is not kept.
    int32 Find(const char* name) const {
        const size_t entry = EntryOf(name);
        return mEntries[entry].used && SameName(name, mEntries[entry].text) ? kFirstKey + int32(entry) : 0;
    }

    // Pushes the interned string of `name` onto L, a thread of the state whose cache this is, and
    // keeps it for the next time in place of the entry's last name. False, with nothing pushed,
    // for a name longer than kLongestName. Interning may raise the interpreter's memory error, as
    // lua_pushstring would.
    [[gnu::noinline]] bool Add(lua_State* L, const char* name);

    // Forgets every name: the state's registry is gone or new.
    void Clear();

private:
    struct tEntry {
        bool used = false;
        char text[kLongestName + 1] = {};
    };

    static size_t EntryOf(const char* name) {
        const auto address = reinterpret_cast<uintptr_t>(name);
        return (address ^ (address >> 5) ^ (address >> 11)) % kEntries;
    }

    // Whether `name` reads as `kept`, which ends within its entry; nothing of `name` past its end
    // is read.
    static bool SameName(const char* name, const char* kept) {
        for (size_t i = 0;; ++i) {
            if (name[i] != kept[i])
                return false;
            if (name[i] == '\0')
                return true;
        }
    }

    tEntry mEntries[kEntries];
};
