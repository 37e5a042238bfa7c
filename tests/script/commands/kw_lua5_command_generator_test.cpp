// Every command of the command server as a function of "vx9app", with its result values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../failing_allocator.h"
#include "../script_server_support.h"
#include "framework/commands/kw_misc_command_set.h"
#include "framework/commands/kw_tool_command_set.h"
#include "framework/commands/kw_window_command_set.h"
#include "script/commands/kw_lua5_command_generator.h"
#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_shared_globals.h"
#include "script/lua/lua5_support.h"
#include "util/data/jn_variant.h"

namespace {

using luatest::ScriptServerTest;

constexpr uint32 kOutputs = 0x7B000001;
constexpr uint32 kInputs = 0x7B000002;

class LuaCommandGeneratorTest : public ScriptServerTest {
protected:
    int32 Run(const char* text) {
        cIKWLua5Thread* main = scripts->GetLua()->AsIKWLua5Thread();
        const int32 top = main->GetTop();
        const int32 status = main->DoString(text);
        main->SetTop(top);
        return status;
    }
};

TEST_F(LuaCommandGeneratorTest, ResultsAreTheStatusThenTheOutputsInIdOrder) {
    handler.onCommand = [](uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        out->SetParameter(0, cJNVariant(int32(5)));
        cJNVariant text;
        text.SetValString(cJNString("x"));
        out->SetParameter(1, text);
        out->SetParameter(2, cJNVariant(true));
        out->SetParameter(4, cJNVariant(2.5));
        out->SetStatusParameterValue(1);
    };
    AddCommand(kOutputs, "Outputs");
    ASSERT_EQ(Run("s, a, b, c, d, e = vx9app.Outputs() n = select('#', vx9app.Outputs())"), kLua5StatusOK);
    EXPECT_EQ(Global("s"), "1");
    EXPECT_EQ(Global("a"), "5");
    EXPECT_EQ(Global("b"), "x");
    EXPECT_EQ(Global("c"), "true");
    EXPECT_EQ(Global("d"), "2.5");
    EXPECT_EQ(Global("n"), "5") << "the status parameter is never returned";
}

TEST_F(LuaCommandGeneratorTest, ArgumentsBecomeVariants) {
    std::vector<std::pair<uint16, std::string>> seen;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        for (uint32 p = in->GetFirstParameterID(); p != kKWCommandNoParameterID; p = in->GetNextParameterID(p)) {
            cJNString text;
            (*in)[p].GetValString(text);
            seen.emplace_back((*in)[p].GetType(), text.str());
        }
        out->SetStatusParameterValue(0);
    };
    AddCommand(kInputs, "Inputs");
    ASSERT_EQ(Run("vx9app.Inputs(3.5, 'word', true, {}, nil, print)"), kLua5StatusOK);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].first, tagJNVariant::Float64);
    EXPECT_EQ(seen[1], (std::pair<uint16, std::string>{tagJNVariant::Text, "word"}));
    EXPECT_EQ(seen[2].first, tagJNVariant::Bool);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(seen[i].first, tagJNVariant::Float64) << "tables, nil and functions pass as 0";
}

// A command that runs a script calling another command: each call keeps its own arguments and
// hands back only its own results.
TEST_F(LuaCommandGeneratorTest, ACommandThatRunsAScriptKeepsItsOwnParameters) {
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        if (id == kOutputs) {
            cIKWVariant& first = (*in)[0];
            EXPECT_EQ(Run("inner = {vx9app.Inputs(1, 2, 3)}"), kLua5StatusOK);
            double kept = 0;
            first.GetValFloat64(kept);
            out->SetParameter(0, cJNVariant(kept));
            out->SetParameter(1, cJNVariant(int32(in->GetParameterCount())));
        } else {
            for (uint32 p = 0; p < 3; ++p)
                out->SetParameter(p + 5, (*in)[p]);
        }
        out->SetStatusParameterValue(0);
    };
    AddCommand(kOutputs, "Outputs");
    AddCommand(kInputs, "Inputs");
    ASSERT_EQ(Run("s, a, b, c = vx9app.Outputs(5)"), kLua5StatusOK);
    EXPECT_EQ(Global("a"), "5") << "the outer command's argument is still its own";
    EXPECT_EQ(Global("b"), "1");
    EXPECT_EQ(Global("c"), "nil") << "nothing of the inner command's results comes back";
    ASSERT_EQ(Run("n, last = #inner, inner[4]"), kLua5StatusOK);
    EXPECT_EQ(Global("n"), "4");
    EXPECT_EQ(Global("last"), "3");
}

TEST_F(LuaCommandGeneratorTest, CommandsComeAndGoWithTheServer) {
    AddCommand(kOutputs, "Outputs");
    EXPECT_TRUE(Global("vx9app").starts_with("table: ")) << Global("vx9app");
    ASSERT_EQ(Run("f = type(vx9app.Outputs)"), kLua5StatusOK);
    EXPECT_EQ(Global("f"), "function");
    ASSERT_TRUE(server->UnregisterCommand(kOutputs));
    ASSERT_EQ(Run("f = type(vx9app.Outputs)"), kLua5StatusOK);
    EXPECT_EQ(Global("f"), "nil");
}

TEST_F(LuaCommandGeneratorTest, AFunctionKeptPastItsCommandRunsNothingOnceAnotherTakesItsPlace) {
    std::vector<uint32> ran;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        ran.push_back(id);
        out->SetStatusParameterValue(0);
    };
    AddCommand(kOutputs, "Outputs");
    ASSERT_EQ(Run("kept = vx9app.Outputs"), kLua5StatusOK);
    ASSERT_TRUE(server->UnregisterCommand(kOutputs));
    AddCommand(kInputs, "Inputs");
    ASSERT_EQ(Run("r = kept() n = select('#', kept())"), kLua5StatusOK);
    EXPECT_EQ(Global("r"), "2");
    EXPECT_EQ(Global("n"), "1");
    EXPECT_TRUE(ran.empty()) << "the command that took the freed place ran";
    ASSERT_EQ(Run("vx9app.Inputs()"), kLua5StatusOK);
    EXPECT_EQ(ran, std::vector<uint32>{kInputs});
}

TEST_F(LuaCommandGeneratorTest, UnregisteringACommandLeavesANamesakeRegisteredAfterIt) {
    std::vector<uint32> ran;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        ran.push_back(id);
        out->SetStatusParameterValue(0);
    };
    AddCommand(kOutputs, "Twice");
    AddCommand(kInputs, "Twice");
    ASSERT_TRUE(server->UnregisterCommand(kOutputs));
    ASSERT_EQ(Run("f = type(vx9app.Twice) vx9app.Twice()"), kLua5StatusOK);
    EXPECT_EQ(Global("f"), "function");
    EXPECT_EQ(ran, std::vector<uint32>{kInputs});
    ASSERT_TRUE(server->UnregisterCommand(kInputs));
    ASSERT_EQ(Run("f = type(vx9app.Twice)"), kLua5StatusOK);
    EXPECT_EQ(Global("f"), "nil");
}

TEST_F(LuaCommandGeneratorTest, RegistrationOfAKnownId) {
    auto* generator = new cKWLua5CommandGenerator;
    generator->AddRef();
    auto* state = new cKWLua5;
    state->AddRef();
    ASSERT_TRUE(state->Open(kLua5LibAll));
    ASSERT_TRUE(generator->Init(server, state, "cmds"));
    EXPECT_TRUE(generator->CommandRegistered(0x7B000010, cJNString("Same"), cJNString("")));
    EXPECT_TRUE(generator->CommandRegistered(0x7B000010, cJNString("Same"), cJNString("")));
    EXPECT_FALSE(generator->CommandRegistered(0x7B000010, cJNString("Other"), cJNString("")));
    EXPECT_FALSE(generator->CommandUnregistered(0x7B000099, cJNString(""), cJNString("")));

    // A closure made before the generator was initialised again runs nothing.
    EXPECT_EQ(state->AsIKWLua5Thread()->DoString("stale = cmds.Same"), kLua5StatusOK);
    generator->AsIKWCommandGenerator()->Shutdown();
    EXPECT_EQ(state->AsIKWLua5Thread()->DoString("r = stale() n = select('#', stale())"), kLua5StatusOK);
    state->AsIKWLua5Thread()->GetGlobal("r");
    EXPECT_EQ(state->AsIKWLua5Thread()->ToNumber(-1), 2);
    state->AsIKWLua5Thread()->Pop(1);

    // The table is shared by every script: a sandboxed script cannot replace it.
    EXPECT_EQ(state->AsIKWLua5Thread()->DoString("cmds = 5"), kLua5StatusRunTime);
    // A global of the table's name that holds something else refuses the initialisation.
    lua_State* L = state->AsIKWLua5Thread()->GetContext();
    KWLua5PushSharedGlobals(L);
    lua_pushnumber(L, 5);
    lua_setfield(L, -2, "cmds");
    lua_pop(L, 1);
    EXPECT_FALSE(generator->Init(server, state, "cmds"));
    EXPECT_FALSE(generator->Init(server, state, ""));
    EXPECT_FALSE(generator->Init(nullptr, state, "x"));
    state->Close();
    state->Release();
    generator->Release();
}

TEST_F(LuaCommandGeneratorTest, EveryCommandOfTheServerIsAFunction) {
    cKWMiscCommandSystemSupport misc;
    cKWToolCommandSystemSupport tools;
    cKWWinCommandSystemSupport windows;
    misc.AddRef();
    tools.AddRef();
    windows.AddRef();
    ASSERT_TRUE(misc.Init());
    ASSERT_TRUE(tools.Init());
    ASSERT_TRUE(windows.Init());
    ivector<uint32> ids;
    server->EnumerateCommands(ids);
    ASSERT_GT(ids.size(), 30u);
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    for (uint32 id : ids) {
        cJNString name;
        ASSERT_TRUE(server->GetCommandInfo(id, name, nullptr));
        std::string check = "ok = type(vx9app['" + name.str() + "']) == 'function'";
        ASSERT_EQ(Run(check.c_str()), kLua5StatusOK);
        EXPECT_EQ(Global("ok"), "true") << name.str();
    }
    // Commands that need no game service answer with their values.
    ASSERT_EQ(Run("s1, r = vx9app.GetRandomInteger(4, 4) "
                  "s2, file = vx9app.GetPathFileName('maps/region/city.vx9') "
                  "s3 = vx9app.ListCommands()"),
              kLua5StatusOK);
    EXPECT_EQ(Global("s1"), "0");
    EXPECT_EQ(Global("r"), "4");
    EXPECT_EQ(Global("s2"), "0");
    EXPECT_NE(Global("file"), "nil");
    EXPECT_EQ(Global("s3"), "0");
    // One that needs an absent service fails with status 2, and the script goes on.
    ASSERT_EQ(Run("s4 = vx9app.ExecuteScript('')"), kLua5StatusOK);
    EXPECT_EQ(Global("s4"), "2");
    (void)L;
    windows.Shutdown();
    tools.Shutdown();
    misc.Shutdown();
}

} // namespace

namespace commandmemory {

using luatest::FailingAllocator;

using CommandsOutOfMemoryTest = cmdtest::CommandServerTest;

// A command whose results are many and long, called while the state runs out of memory at each
// allocation of the call in turn: the call fails with the memory status or succeeds, the stack is
// as the caller expects, and nothing the call held is left behind (the leak check at exit: the
// parameter sets, the generator's own reference).
TEST_F(CommandsOutOfMemoryTest, ACallRunsOutOfMemoryAtEachStepAndLeavesNothingBehind) {
    handler.onCommand = [](uint32, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        for (uint32 i = 0; i < 40; ++i) {
            cJNVariant text;
            text.SetValString(cJNString(std::string(100 + i, char('a' + i % 26)).c_str()));
            out->SetParameter(i, i % 3 == 0 ? text : cJNVariant(double(i)));
        }
        out->SetStatusParameterValue(0);
    };
    AddCommand(kOutputs, "Outputs");
    FailingAllocator allocator;
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(state->Open(kLua5LibAll));
    auto* generator = new cKWLua5CommandGenerator;
    generator->AddRef();
    ASSERT_TRUE(generator->Init(server, state, "vx9app"));
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    int refusals = 0;
    for (int64 step = 0; step < 400; ++step) {
        main->SetTop(0);
        main->GetGlobal("vx9app");
        main->PushString("Outputs");
        main->GetTable(-2);
        main->Remove(1);
        main->PushString("an argument");
        allocator.refused = false;
        allocator.countdown = step;
        const int32 status = main->CallProtected(1, -1, 0, false);
        allocator.countdown = -1;
        if (!allocator.refused) {
            EXPECT_EQ(status, kLua5StatusOK);
            EXPECT_EQ(main->GetTop(), 41) << "the status and the forty results";
            break;
        }
        ++refusals;
        if (status == kLua5StatusOK) {
            EXPECT_EQ(main->GetTop(), 41) << step;
            continue;
        }
        // Refused while the results were gathered, the error comes back from the command as a
        // run-time error; refused by the interpreter itself, as a memory error. Either way it
        // says what happened.
        EXPECT_TRUE(status == kLua5StatusMemory || status == kLua5StatusRunTime) << step << ": " << status;
        ASSERT_EQ(main->GetTop(), 1) << step;
        EXPECT_STREQ(main->ToString(-1), "not enough memory") << step;
    }
    EXPECT_GT(refusals, 2);
    main->SetTop(0);
    // A call that does not run out still works.
    ASSERT_EQ(main->DoString("n = select('#', vx9app.Outputs())"), kLua5StatusOK);
    main->GetGlobal("n");
    EXPECT_EQ(main->ToNumber(-1), 41);
    main->SetTop(0);
    generator->Shutdown();
    generator->Release();
    state->Close();
    state->Release();
}

} // namespace commandmemory

namespace commandmemory {

// The script server's fixture: it registers the classes that script threads are made of.
using ThreadCommandsOutOfMemoryTest = luatest::ScriptServerTest;

constexpr uint32 kRegisters = 0x7B000003;
constexpr uint32 kFirstMade = 0x7B000100;

// A command that registers another command and unregisters the one it made before, called from a
// script thread while the state runs out of memory at each allocation in turn. The new command's
// function goes into the table on the main thread, which runs nothing catchable then: a refused
// allocation there must not end the game or unwind the command server's registration half done.
// The script's call fails or succeeds, and the last command made is in the table and runs.

TEST_F(ThreadCommandsOutOfMemoryTest, ACommandThatRegistersCommandsAsMemoryRunsOut) {
    uint32 next = kFirstMade;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        if (id == kRegisters) {
            const std::string name = "MadeByACommandWithALongerName" + std::to_string(next - kFirstMade);
            server->RegisterCommand(next, name.c_str(), nullptr);
            if (next > kFirstMade)
                server->UnregisterCommand(next - 1);
            ++next;
        }
        out->SetStatusParameterValue(0);
    };
    AddCommand(kRegisters, "Registers");
    FailingAllocator allocator;
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(state->Open(kLua5LibAll));
    auto* generator = new cKWLua5CommandGenerator;
    generator->AddRef();
    ASSERT_TRUE(generator->Init(server, state, "vx9app"));
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    ASSERT_EQ(main->DoString("function viaThread() "
                             "  local t = coroutine.create(function() return vx9app.Registers() end) "
                             "  return coroutine.resume(t) end"),
              kLua5StatusOK);
    int refusals = 0;
    for (int round = 0; round < 10; ++round) {
        for (int64 step = 0; step < 200; ++step) {
            main->SetTop(0);
            main->GetGlobal("viaThread");
            allocator.refused = false;
            allocator.countdown = step;
            main->CallProtected(0, 0, 0, true);
            allocator.countdown = -1;
            EXPECT_EQ(main->GetTop(), 0);
            if (!allocator.refused)
                break;
            ++refusals;
        }
    }
    EXPECT_GT(refusals, 10);
    ASSERT_GT(next, kFirstMade + 1);
    const std::string last = "MadeByACommandWithALongerName" + std::to_string(next - 1 - kFirstMade);
    ASSERT_EQ(main->DoString(("assert(type(vx9app." + last + "()) == 'number') "
                              "assert(coroutine.resume(coroutine.create(function() return 1 end)))")
                                 .c_str()),
              kLua5StatusOK);
    main->SetTop(0);
    generator->Shutdown();
    generator->Release();
    state->Close();
    state->Release();
    for (uint32 id = kFirstMade; id < next; ++id)
        server->UnregisterCommand(id);
}

} // namespace commandmemory
