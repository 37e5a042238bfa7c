// GetGlobal through the state's cache of global names: whatever the cache holds, a lookup answers
// as the interpreter's own would, for the name the caller's characters spell now, in the globals
// of the thread asked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../lua_test_support.h"
#include "script/lua/lua5_support.h"

namespace {

using luatest::LuaStateTest;

class Lua5GlobalNamesTest : public LuaStateTest {
protected:
    // GetGlobal(name) as tostring gives it; the stack is left as it was.
    std::string Lookup(cIKWLua5Thread* thread, const char* name) {
        const int32 top = thread->GetTop();
        thread->GetGlobal(name);
        EXPECT_EQ(thread->GetTop(), top + 1) << name;
        lua_State* L = thread->GetContext();
        std::string value = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? lua_tostring(L, -1) : "<other>";
        thread->SetTop(top);
        return value;
    }
    std::string Lookup(const char* name) { return Lookup(main, name); }
};

TEST_F(Lua5GlobalNamesTest, ALookupFollowsTheCharactersNotTheBuffer) {
    ASSERT_EQ(Run("alpha = 'A' alphabet = 'AB' alp = 'a' beta = 'B' _G[''] = 'empty'"), kLua5StatusOK);
    // One buffer, rewritten between lookups, as a caller that formats names into it would.
    char buffer[48];
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"alpha", "A"}, {"alphabet", "AB"}, {"alpha", "A"}, {"alp", "a"},   {"alph", "nil"}, {"beta", "B"},
        {"", "empty"},  {"alpha", "A"},     {"b", "nil"},   {"alpha", "A"}, {"beta", "B"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            std::strcpy(buffer, c.name);
            EXPECT_EQ(Lookup(buffer), c.value) << "'" << c.name << "' in round " << round;
        }
    }
}

TEST_F(Lua5GlobalNamesTest, ManyNamesSharingTheEntriesEachFindTheirOwnGlobal) {
    // Far more names than the cache has entries, so that they push each other out; the longest
    // are past what the cache keeps.
    std::string script;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        std::string name = "name" + std::to_string(i);
        if (i % 7 == 0)
            name += std::string(static_cast<size_t>(i % 40), 'x');
        names.push_back(name);
        script += name + " = 'v" + std::to_string(i) + "'\n";
    }
    ASSERT_EQ(Run(script.c_str()), kLua5StatusOK);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < names.size(); i += (round == 1 ? 3 : 1)) {
            ASSERT_EQ(Lookup(names[i].c_str()), "v" + std::to_string(i)) << names[i] << " in round " << round;
            ASSERT_EQ(Lookup(names[i].c_str()), "v" + std::to_string(i)) << names[i] << " looked up again";
        }
    }
}

TEST_F(Lua5GlobalNamesTest, ALookupSeesTheValueOfTheMoment) {
    EXPECT_EQ(Lookup("changing"), "nil");
    ASSERT_EQ(Run("changing = 'first'"), kLua5StatusOK);
    EXPECT_EQ(Lookup("changing"), "first");
    ASSERT_EQ(Run("changing = 'second'"), kLua5StatusOK);
    EXPECT_EQ(Lookup("changing"), "second");
    ASSERT_EQ(Run("changing = nil"), kLua5StatusOK);
    EXPECT_EQ(Lookup("changing"), "nil");
}

TEST_F(Lua5GlobalNamesTest, TheGlobalsMetatableAnswersOnlyMissingNames) {
    ASSERT_EQ(Run("present = 'raw' setmetatable(_G, {__index = function(t, k) return k .. '?' end})"),
              kLua5StatusOK);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Lookup("present"), "raw");
        EXPECT_EQ(Lookup("absent"), "absent?");
    }
    EXPECT_EQ(main->GetTop(), 0);
}

TEST_F(Lua5GlobalNamesTest, EachThreadLooksInItsOwnGlobals) {
    ASSERT_EQ(Run("shared = 'main'"), kLua5StatusOK);
    ASSERT_EQ(main->LoadStringA("return 1"), kLua5StatusOK);
    cIKWLua5Thread* thread = nullptr;
    const int32 id = state->CreateThread(&thread, nsKWLua5ThreadLib::kKeep, kKWLua5ThreadCLSID);
    ASSERT_GT(id, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(Lookup("shared"), "main");
    EXPECT_EQ(Lookup(thread, "shared"), "main") << "a new thread shares the main thread's globals";
    // The thread gets globals of its own.
    lua_State* co = thread->GetContext();
    lua_newtable(co);
    lua_pushstring(co, "own");
    lua_setfield(co, -2, "shared");
    lua_replace(co, LUA_GLOBALSINDEX);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Lookup(thread, "shared"), "own");
        EXPECT_EQ(Lookup("shared"), "main");
    }
    thread->Release();
}

TEST_F(Lua5GlobalNamesTest, AReopenedStateKnowsNoNamesOfTheLastOne) {
    ASSERT_EQ(Run("kept = 'before'"), kLua5StatusOK);
    EXPECT_EQ(Lookup("kept"), "before");
    ASSERT_TRUE(state->Close());
    ASSERT_TRUE(state->Open(kLua5LibAll));
    EXPECT_EQ(Lookup("kept"), "nil");
    ASSERT_EQ(Run("kept = 'after'"), kLua5StatusOK);
    EXPECT_EQ(Lookup("kept"), "after");
}

TEST_F(Lua5GlobalNamesTest, ReferencesTheGameTakesStayApartFromTheWrappersSlots) {
    // References the game holds in the registry are never the slots of the cache's strings or of
    // the protected calls' error function.
    std::vector<int32> refs;
    for (int i = 0; i < 40; ++i) {
        main->PushNumber(1000 + i);
        refs.push_back(main->Ref());
    }
    ASSERT_EQ(Run("g0 = 0 g1 = 1 g2 = 2 g3 = 3 g4 = 4 g5 = 5 g6 = 6 g7 = 7 g8 = 8 g9 = 9"), kLua5StatusOK);
    const char* names[] = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9",
                           "h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
    for (const char* name : names)
        Lookup(name);
    for (size_t i = 0; i < refs.size(); ++i) {
        main->GetRef(refs[i]);
        EXPECT_EQ(main->ToNumber(-1), 1000.0 + double(i)) << "reference " << refs[i];
        main->Pop(1);
    }
    for (int32 ref : refs)
        main->Unref(ref);
    luatest::Reports().clear();
    ASSERT_EQ(Run("function fails() error('deep') end"), kLua5StatusOK);
    main->GetGlobal("fails");
    EXPECT_EQ(main->CallProtected(0, 0, 0, true), kLua5StatusRunTime);
    ASSERT_EQ(luatest::Reports().size(), 1u);
    EXPECT_NE(luatest::Reports()[0].message.find("stack traceback"), std::string::npos);
    EXPECT_EQ(Lookup("g3"), "3");
}

} // namespace
