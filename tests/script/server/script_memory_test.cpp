// Scripts run for hours leave no memory behind: interpreter states made and closed, and scripts
// run to their end, yielded, killed or failed on the script server, leave as many heap blocks
// alive as the first rounds did once the state has collected its garbage.
#include <gtest/gtest.h>

#include "live_heap.h"
#include "script/lua/lua5_support.h"
#include "script/lua_test_support.h"
#include "script/script_server_support.h"

namespace {

using namespace luatest;

TEST(ScriptMemory, StatesMadeRunAndClosedKeepNothing) {
    const auto round = [] {
        auto* state = new cKWLua5;
        state->AddRef();
        ASSERT_TRUE(state->Open(kLua5LibAll));
        cIKWLua5Thread* main = state->AsIKWLua5Thread();
        main->DoString("local t = {} for i = 1, 200 do t[i] = string.rep('x', i) end s = table.concat(t)");
        main->DoString("error('a failing chunk')");
        state->Close();
        state->Release();
    };
    const int times = 50;
    const int64_t growth = LiveBlocksAddedBy(round, 3, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 5);
}

class ScriptServerMemory : public ScriptServerTest {};

TEST_F(ScriptServerMemory, ScriptsRunYieldedKilledAndFailedKeepNothing) {
    const auto round = [&] {
        Start("local t = {} for i = 1, 50 do t[i] = {i} end done = table.getn(t)", "ends");
        Start("for i = 1, 3 do coroutine.yield() end", "yields");
        const int32 killed = Start("while true do coroutine.yield() end", "killed");
        Start("error('fails')", "fails");
        Start("this is not Lua", "broken");
        for (int i = 0; i < 5; ++i)
            Tick();
        scripts->KillScript(killed);
        Tick();
    };
    const auto collect = [&] { lua_gc(scripts->GetLua()->AsIKWLua5Thread()->GetContext(), LUA_GCCOLLECT, 0); };
    const int times = 50;
    const int64_t growth = LiveBlocksAddedBy(round, 3, times, collect);
    if (growth >= 0)
        EXPECT_LT(growth, times / 5);
}

} // namespace
