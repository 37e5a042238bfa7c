// Feeds arbitrary bytes to a sandboxed interpreter state as a script chunk through DoBuffer, then
// looks up and calls the globals it may have defined (lua_host_calls.h). Every input must load or
// be refused, run or fail, and leave the state usable: no crash, no escape of
// a Lua error, no read or write outside a buffer. Nothing runs forever (an instruction budget
// ends each run) and nothing grows without bound (the state's allocator caps what is live at once,
// and also what a run may allocate in all: string concatenation and string.rep do work that the
// instruction budget never sees, and a loop of them would otherwise churn through gigabytes).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lua_host_calls.h"
#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_support.h"

namespace {

constexpr size_t kMemoryCap = 64u << 20;
constexpr size_t kAllocationBudget = 256u << 20;
constexpr int kHookEvery = 1000;
constexpr int kInstructionBudget = 2000000;
constexpr int kCallBudget = 200000;

struct tBudget {
    size_t used = 0;
    size_t allocated = 0;
    int instructions = 0;
};

tBudget gBudget;

void* CappedAlloc(void* context, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<tBudget*>(context);
    if (newSize == 0) {
        std::free(block);
        budget->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && (budget->used + (newSize - oldSize) > kMemoryCap ||
                              budget->allocated + (newSize - oldSize) > kAllocationBudget))
        return nullptr;
    void* fresh = std::realloc(block, newSize);
    if (fresh) {
        budget->used = budget->used - oldSize + newSize;
        if (newSize > oldSize)
            budget->allocated += newSize - oldSize;
    }
    return fresh;
}

// Past the budget every count raises, so even a script that catches errors cannot go on.
void CountHook(lua_State* L, lua_Debug*) {
    gBudget.instructions += kHookEvery;
    if (gBudget.instructions > kInstructionBudget)
        luaL_error(L, "instruction budget spent");
}

void Quiet(cIKWLua5Thread*, int32, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gBudget = tBudget();
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetAllocator(&CappedAlloc, &gBudget);
    state->SetErrorReporter(&Quiet, false);
    if (!state->Open(kLua5LibAll)) {
        state->Release();
        return 0;
    }
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    lua_State* L = main->GetContext();
    // The functions that catch errors would let a script outlive its budget; print only writes.
    main->DoString("pcall = nil xpcall = nil coroutine.resume = nil coroutine.wrap = nil "
                   "print = function() end _ALERT = nil");
    lua_sethook(L, &CountHook, LUA_MASKCOUNT, kHookEvery);
    main->DoBuffer(reinterpret_cast<const char*>(data), size, "=fuzz");
    main->SetTop(0);
    // The game calls what the chunk defined, each call with budgets of its own. This allocator
    // refuses outside calls too (the game's caps hold only inside them), so the calls stop while
    // the chunk's garbage or its globals hold half the cap.
    luafuzz::CallScriptGlobals(main, std::string(reinterpret_cast<const char*>(data), size < 40 ? size : 40), [] {
        gBudget.instructions = kInstructionBudget - kCallBudget;
        gBudget.allocated = 0;
        return gBudget.used < kMemoryCap / 2;
    });
    // The state still runs a chunk (one that touches no global: the input may have given the
    // globals metamethods of its own).
    lua_sethook(L, nullptr, 0, 0);
    gBudget.instructions = 0;
    gBudget.allocated = 0;
    if (main->DoString("local x = 1 + 1 return x") != kLua5StatusOK && gBudget.used < kMemoryCap / 2)
        std::abort();
    state->Close();
    state->Release();
    return 0;
}
