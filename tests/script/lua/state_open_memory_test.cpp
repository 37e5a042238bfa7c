// States opened while the memory beneath them runs out, at each allocation of the opening in turn:
// nothing has a protected call around it yet, so every step that needs memory must run under one
// of its own.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <string>

#include "../failing_allocator.h"
#include "script/lua/kw_lua5_state.h"
#include "script/registry/vx9_game_data_registry.h"
#include "script/vx_lua.h"

namespace {

using luatest::FailingAllocator;

bool StandardStreamsOpen() {
    return fcntl(0, F_GETFD) >= 0 && fcntl(1, F_GETFD) >= 0 && fcntl(2, F_GETFD) >= 0;
}

struct tKind {
    const char* name;
    std::function<cKWLua5*()> make; // one reference for the caller
};

// Every opening either succeeds, with a state that runs a script, or fails and leaves the program
// as it was: it does not end (a failure out of reach of any protected call), leaks nothing (the
// leak check at exit) and keeps the standard streams open (a half-made handle of the io library
// would close one when collected).
TEST(StateOpenMemoryTest, OpeningsRunOutOfMemoryAtEachStep) {
    auto* registry = new cVX9GameDataRegistry;
    registry->AddRef();
    const tKind kinds[] = {
        {"trusted",
         [] {
             auto* state = new cKWLua5;
             state->SetTrusted(true);
             return state;
         }},
        {"sandboxed", [] { return new cKWLua5; }},
        {"script object",
         [registry] {
             auto* lua = new cVXLua;
             lua->SetGameDataRegistry(registry);
             return lua;
         }},
    };
    for (const tKind& kind : kinds) {
        int refusals = 0;
        bool opened = false;
        for (int64 step = 0; step < 5000 && !opened; ++step) {
            FailingAllocator allocator;
            cKWLua5* state = kind.make();
            state->AddRef();
            state->SetAllocator(&FailingAllocator::Allocate, &allocator);
            state->SetErrorReporter(nullptr, false);
            allocator.countdown = step;
            opened = state->Open(kLua5LibAll);
            allocator.countdown = -1;
            if (opened) {
                EXPECT_EQ(
                    state->AsIKWLua5Thread()->DoString("x = tostring(coroutine.create(function() end))"),
                    kLua5StatusOK)
                    << kind.name << " " << step;
                // Lua 4's functions, asked for with the rest, are all there in a state that opened.
                EXPECT_EQ(state->AsIKWLua5Thread()->DoString(
                              "assert(type(tag) == 'function' and type(globals) == 'function' and "
                              "type(newtag) == 'function')"),
                          kLua5StatusOK)
                    << kind.name << " " << step;
                opened = !allocator.refused; // past the last allocation: the loop ends
            }
            if (allocator.refused)
                ++refusals;
            state->Close();
            state->Release();
            ASSERT_TRUE(StandardStreamsOpen()) << kind.name << " " << step;
        }
        EXPECT_TRUE(opened) << kind.name;
        EXPECT_GT(refusals, 100) << kind.name;
    }
    registry->Release();
}

} // namespace
