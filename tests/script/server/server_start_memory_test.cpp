// The script server started while the memory beneath its interpreter runs out, at each allocation of
// the start in turn: the table of commands and the global "arg" are made where no script runs, so
// every step that needs memory must run under a protected call of its own. A start that runs out
// fails, says so on the console and leaves no half-made server behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../failing_allocator.h"
#include "../lua_test_support.h"
#include "../script_server_support.h"
#include "at_scope_end.h"
#include "framework/object/game_directors.h"
#include "os/alerts.h"
#include "script/vx_lua.h"

namespace {

using luatest::FailingAllocator;

FailingAllocator gAllocator;

cIKWUnknown* MakeStarvedState() {
    auto* lua = new cVXLua;
    lua->SetAllocator(&FailingAllocator::Allocate, &gAllocator);
    lua->SetErrorReporter(nullptr, false);
    return static_cast<cIKWLua5*>(lua);
}

cIKWUnknown* MakeState() {
    return static_cast<cIKWLua5*>(new cVXLua);
}

class ServerStartMemory : public luatest::ScriptServerTest {};

TEST_F(ServerStartMemory, AStartThatRunsOutOfMemoryFailsAndSaysSo) {
    scripts->Shutdown();
    cJNCOMDllDirector* lua = GetVXLuaCOMDirector();
    ASSERT_TRUE(lua->ReplaceCls(kVXLuaCLSID, &MakeStarvedState));
    const std::string console = luatest::TempFolder() + "/server_start_console.log";
    const AtScopeEnd restore([&] {
        lua->ReplaceCls(kVXLuaCLSID, &MakeState);
        platform::SetConsoleLogFile("");
        std::remove(console.c_str());
        scripts->Init();
    });
    int refusals = 0;
    bool started = false;
    for (int64 step = 0; step < 20000 && !started; ++step) {
        std::remove(console.c_str());
        ASSERT_TRUE(platform::SetConsoleLogFile(console));
        gAllocator.countdown = step;
        gAllocator.refused = false;
        const bool ok = scripts->Init();
        gAllocator.countdown = -1;
        platform::SetConsoleLogFile("");
        if (ok) {
            const int32 id = Start("ran = type(arg) .. ' ' .. type(vx9app)");
            EXPECT_GT(id, 0) << step;
            Tick();
            EXPECT_EQ(Global("ran"), "userdata table") << step;
            started = !gAllocator.refused; // past the last allocation: the loop ends
        } else {
            EXPECT_TRUE(gAllocator.refused) << "a start failed with memory to spare, at " << step;
            EXPECT_EQ(scripts->GetLua(), nullptr) << "a failed start kept its interpreter, at " << step;
            std::ifstream in(console);
            const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(said.find("The script server could not start"), std::string::npos)
                << "at " << step << ": " << said;
        }
        if (gAllocator.refused)
            ++refusals;
        scripts->Shutdown();
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE(started);
    EXPECT_GT(refusals, 100);
}

} // namespace
