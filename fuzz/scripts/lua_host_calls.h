// The part of the Lua fuzz targets that plays the game after the scripts ran: it looks up globals a
// script may have defined and calls them through the wrapper, as the game calls a script's
// functions each frame, and holds the wrapper to its stack contract whatever the script made of
// its globals (values that are no functions, functions that fail or never end, metamethods on the
// globals that fail): a lookup leaves exactly one value, and a protected call leaves the results
// asked for, or nothing once it failed and its message was popped. Each name is looked up twice,
// so that the second lookup finds what the first one kept.
#pragma once

#include <cstdlib>
#include <string>

#include "script/lua/kw_lua5.h"

namespace luafuzz {

// `extraName` is one more name to look up (a fuzz target takes it from its input). `renew` runs
// before each lookup and its call: a target renews its own budgets there, and answers false to end
// the calls (game code outside a call has no protected call to catch an allocation its allocator
// refuses, so a target whose allocator refuses there as well must stop while memory is short).
template <class Renew>
void CallScriptGlobals(cIKWLua5Thread* main, const std::string& extraName, Renew renew) {
    const std::string names[] = {"f", "g", "main", "update", "f", "a_name_longer_than_the_kept_ones_1", extraName};
    // Results asked for, in turn; -1 asks for all of them.
    constexpr int32 kResults[] = {1, 0, 2, -1, 3};
    int32 round = 0;
    for (const std::string& name : names) {
        for (int repeat = 0; repeat < 2; ++repeat, ++round) {
            main->SetTop(0);
            if (!renew())
                return;
            main->GetGlobal(name.c_str());
            if (main->GetTop() != 1)
                std::abort();
            main->PushNumber(round);
            main->PushString(name.c_str());
            const int32 results = kResults[round % 5];
            const int32 status = main->CallProtected(2, results, 0, true);
            const int32 top = main->GetTop();
            if (status == kLua5StatusOK ? (results >= 0 && top != results) : top != 0)
                std::abort();
        }
    }
    main->SetTop(0);
}

} // namespace luafuzz
