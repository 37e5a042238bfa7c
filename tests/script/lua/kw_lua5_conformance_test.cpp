// The wrapper on Debian's Lua 5.1: statuses in the wrapper's numbering, pseudo-indices, reports
// through "_ALERT" and "_TRACEBACK", compiled chunks, conversions and the stack helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../lua_test_support.h"
#include "framework/commands/log/kw_log_file_stream.h"
#include "framework/commands/log/kw_log_service.h"
#include "framework/core/kw_framework.h"
#include "util/text/jn_cmd_line.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_support.h"
#include "util/text/jn_string.h"

namespace {

using luatest::LuaStateTest;
using luatest::Reports;

class Lua5ConformanceTest : public LuaStateTest {};

TEST_F(Lua5ConformanceTest, StatusCodesAreMappedToTheWrappersNumbering) {
    const struct {
        const char* text;
        int32 status;
    } cases[] = {
        {"x = 1", kLua5StatusOK},
        {"error('boom')", kLua5StatusRunTime},
        {"local t = nil; t.x = 1", kLua5StatusRunTime},
        {"x = = 1", kLua5StatusSyntax},
        {"for", kLua5StatusSyntax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.text), c.status) << c.text;
    EXPECT_EQ(main->DoFile("/nonexistent/veldrane/script.lua"), kLua5StatusFile);
    EXPECT_EQ(main->LoadFile("/nonexistent/veldrane/script.lua"), kLua5StatusFile);
    main->Pop(1);
    // The raw mapping, one row per interpreter status.
    EXPECT_EQ(KWLua5MapStatus(0), 0);
    EXPECT_EQ(KWLua5MapStatus(LUA_YIELD), 0);
    EXPECT_EQ(KWLua5MapStatus(LUA_ERRRUN), 1);
    EXPECT_EQ(KWLua5MapStatus(LUA_ERRFILE), 2);
    EXPECT_EQ(KWLua5MapStatus(LUA_ERRSYNTAX), 3);
    EXPECT_EQ(KWLua5MapStatus(LUA_ERRMEM), 4);
    EXPECT_EQ(KWLua5MapStatus(LUA_ERRERR), 5);
}

TEST_F(Lua5ConformanceTest, AFailingErrorHandlerGivesStatusFive) {
    ASSERT_EQ(main->LoadStringA("error('inner')"), kLua5StatusOK);
    ASSERT_EQ(Run("handler = function() error('handler fails too') end"), kLua5StatusOK);
    main->GetGlobal("handler");
    main->Insert(-2);
    EXPECT_EQ(main->CallProtected(0, 0, main->GetTop() - 1, true), kLua5StatusErrorHandler);
}

TEST_F(Lua5ConformanceTest, MemoryExhaustionGivesStatusFour) {
    struct tBudget {
        size_t used = 0;
        size_t limit = 256 * 1024;
    } budget;
    auto capped = [](void* context, void* block, size_t oldSize, size_t newSize) -> void* {
        auto* b = static_cast<tBudget*>(context);
        if (newSize == 0) {
            std::free(block);
            b->used -= oldSize;
            return nullptr;
        }
        if (newSize > oldSize && b->used + (newSize - oldSize) > b->limit)
            return nullptr;
        void* fresh = std::realloc(block, newSize);
        if (fresh)
            b->used = b->used - oldSize + newSize;
        return fresh;
    };
    auto* small = new cKWLua5;
    small->AddRef();
    small->SetAllocator(capped, &budget);
    small->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(small->Open(kLua5LibAll));
    EXPECT_EQ(small->AsIKWLua5Thread()->DoString("local t = {} for i = 1, 1e7 do t[i] = i end"), kLua5StatusMemory);
    EXPECT_EQ(small->AsIKWLua5Thread()->DoString("x = 1"), kLua5StatusOK) << "the state survives";
    small->Close();
    small->Release();
}

TEST_F(Lua5ConformanceTest, PseudoIndicesComeFromTheInterpreter) {
    EXPECT_EQ(main->GetUpValueIndex(1), lua_upvalueindex(1));
    EXPECT_EQ(main->GetUpValueIndex(3), lua_upvalueindex(3));
    EXPECT_NE(main->GetUpValueIndex(1), -10002) << "upvalue 1 is not the old literal";

    // A closure reads its upvalues through the wrapper found from the bare state.
    main->PushString("first");
    main->PushNumber(2);
    main->PushCClosure(
        [](lua_State* L) -> int {
            cIKWLua5Thread* w = KWLua5ThreadOf(L);
            w->PushValue(w->GetUpValueIndex(1));
            w->PushValue(w->GetUpValueIndex(2));
            w->Concat(2);
            return 1;
        },
        2);
    main->SetGlobal("joined");
    EXPECT_EQ(Eval("joined()"), "first2");

    main->GetGlobalTable();
    main->GetGlobal("_G");
    EXPECT_TRUE(main->RawEqual(-1, -2));
    main->Pop(2);
    main->GetRegistryTable();
    EXPECT_TRUE(main->IsTable(-1));
    main->Pop(1);
}

TEST_F(Lua5ConformanceTest, DoStringReportsThroughAlertWithItsOwnStatus) {
    EXPECT_EQ(Run("error('run-time trouble')"), kLua5StatusRunTime);
    EXPECT_EQ(Run("x = = 2"), kLua5StatusSyntax);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].status, kLua5StatusRunTime);
    EXPECT_NE(Reports()[0].message.find("run-time trouble"), std::string::npos);
    EXPECT_EQ(Reports()[0].threadId, 0);
    EXPECT_EQ(Reports()[1].status, kLua5StatusSyntax) << "a syntax error is reported as one";

    // A script's own "_ALERT" receives the message.
    ASSERT_EQ(Run("function _ALERT(m) seen = m end"), kLua5StatusOK);
    Reports().clear();
    EXPECT_EQ(Run("error('to the script', 0)"), kLua5StatusRunTime);
    EXPECT_EQ(Global("seen"), "to the script");
    EXPECT_TRUE(Reports().empty());
}

// A chunk that fails with an error object that is not text is reported all the same, as an error
// of unknown description (the words the state's own reports use for such a value): a script that
// stops at error() or error({...}) must not fail without a word. An "_ALERT" call of a script's own
// with such a value says nothing.
TEST_F(Lua5ConformanceTest, ChunksFailingWithErrorObjectsThatAreNotTextAreReported) {
    for (const char* text : {"error()", "error({code = 1})", "error(true)", "error(print)",
                             "error(setmetatable({}, {__tostring = function() error('again') end}))"}) {
        Reports().clear();
        EXPECT_EQ(Run(text), kLua5StatusRunTime) << text;
        ASSERT_EQ(Reports().size(), 1u) << text;
        EXPECT_EQ(Reports()[0].status, kLua5StatusRunTime) << text;
        EXPECT_EQ(Reports()[0].threadId, 0) << text;
        EXPECT_EQ(Reports()[0].message, "<unknown description>") << text;
    }
    Reports().clear();
    EXPECT_EQ(Run("_ALERT(nil) _ALERT({})"), kLua5StatusOK);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(Lua5ConformanceTest, ProtectedCallsReportWithATraceback) {
    EXPECT_EQ(Eval("_TRACEBACK == debug.traceback"), "true");
    ASSERT_EQ(Run("function fails() error('deep') end"), kLua5StatusOK);
    main->GetGlobal("fails");
    EXPECT_EQ(main->CallProtected(0, 0, 0, true), kLua5StatusRunTime);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].message.find("deep"), std::string::npos);
    EXPECT_NE(Reports()[0].message.find("stack traceback"), std::string::npos);
    EXPECT_EQ(main->GetTop(), 0) << "the traceback function and the message are gone";

    // Silenced: the given error-function index is used unchanged and nothing is reported.
    Reports().clear();
    state->SetErrorReporter(nullptr, false);
    main->GetGlobal("fails");
    EXPECT_EQ(main->CallProtected(0, 0, 0, false), kLua5StatusRunTime);
    EXPECT_EQ(std::string(main->ToString(-1)).find("stack traceback"), std::string::npos);
    main->Pop(1);
    EXPECT_TRUE(Reports().empty());
    state->SetErrorReporter(nullptr, true);
    EXPECT_EQ(state->GetErrorReporter(), &cKWLua5::default_error_reporter);
}

TEST_F(Lua5ConformanceTest, ProtectedCallsLeaveTheirResultsInTheFunctionsPlace) {
    ASSERT_EQ(Run("function three(...) return 'r1', 'r2', select('#', ...) end\n"
                  "function fails(...) error('failed with ' .. select('#', ...)) end"),
              kLua5StatusOK);
    const struct {
        const char* function;
        int32 nargs;
        int32 nresults;
        bool popError;
        int32 status;
        std::vector<std::string> left; // above the value beneath the function; "message" for the error
    } cases[] = {
        {"three", 0, 0, true, kLua5StatusOK, {}},
        {"three", 2, 1, true, kLua5StatusOK, {"r1"}},
        {"three", 1, 2, true, kLua5StatusOK, {"r1", "r2"}},
        {"three", 3, 5, true, kLua5StatusOK, {"r1", "r2", "3", "nil", "nil"}},
        {"three", 2, LUA_MULTRET, true, kLua5StatusOK, {"r1", "r2", "2"}},
        {"three", 0, LUA_MULTRET, true, kLua5StatusOK, {"r1", "r2", "0"}},
        {"fails", 1, 1, true, kLua5StatusRunTime, {}},
        {"fails", 2, 0, false, kLua5StatusRunTime, {"message"}},
        {"fails", 3, 3, false, kLua5StatusRunTime, {"message"}},
        {"fails", 0, LUA_MULTRET, false, kLua5StatusRunTime, {"message"}},
        {"fails", 1, LUA_MULTRET, true, kLua5StatusRunTime, {}},
    };
    lua_State* L = main->GetContext();
    for (const auto& c : cases) {
        const std::string label = std::string(c.function) + " with " + std::to_string(c.nargs) + " for " +
                                  std::to_string(c.nresults);
        Reports().clear();
        main->SetTop(0);
        main->PushString("beneath");
        main->GetGlobal(c.function);
        for (int32 i = 0; i < c.nargs; ++i)
            main->PushNumber(i);
        EXPECT_EQ(main->CallProtected(c.nargs, c.nresults, 0, c.popError), c.status) << label;
        ASSERT_EQ(main->GetTop(), 1 + int32(c.left.size())) << label;
        EXPECT_STREQ(main->ToString(1), "beneath") << label;
        for (size_t i = 0; i < c.left.size(); ++i) {
            const int index = 2 + int(i);
            const std::string value = lua_isnil(L, index) ? "nil" : lua_tostring(L, index);
            if (c.left[i] == "message") {
                EXPECT_NE(value.find("failed with " + std::to_string(c.nargs)), std::string::npos) << label;
                EXPECT_NE(value.find("stack traceback"), std::string::npos) << label;
            } else {
                EXPECT_EQ(value, c.left[i]) << label << ", result " << i + 1;
            }
        }
        EXPECT_EQ(Reports().size(), c.status == kLua5StatusOK ? 0u : 1u) << label;
    }
    main->SetTop(0);
}

// Game code called from a script calls a script function in its turn: the inner call has its own
// handler and report, and the outer call goes on with its stack as it was.
int CallInnerFromTheGame(lua_State* L) {
    cIKWLua5Thread* thread = KWLua5ThreadOf(L);
    const int top = thread->GetTop();
    thread->GetGlobal("inner");
    thread->PushValue(1);
    const int32 status = thread->CallProtected(1, 1, 0, true);
    if (status != kLua5StatusOK)
        thread->PushString("inner failed");
    if (thread->GetTop() != top + 1)
        return luaL_error(L, "the inner call left %d values", thread->GetTop() - top);
    return 1;
}

TEST_F(Lua5ConformanceTest, AProtectedCallInsideAProtectedCallHasItsOwnHandlerAndReport) {
    main->Register(&CallInnerFromTheGame, "game");
    ASSERT_EQ(Run("function inner(x) if x == 'fail' then error('inner ' .. x) end return 'inner ' .. x end\n"
                  "function outer(x) local r = game(x) if x == 'both' then error('outer after ' .. r) end "
                  "return r .. ' in outer' end"),
              kLua5StatusOK);
    const struct {
        const char* argument;
        int32 status;
        const char* result;                // when the outer call succeeded
        std::vector<std::string> reported; // in order
    } cases[] = {
        {"ok", kLua5StatusOK, "inner ok in outer", {}},
        {"fail", kLua5StatusOK, "inner failed in outer", {"inner fail"}},
        {"both", kLua5StatusRunTime, nullptr, {"outer after inner both"}},
    };
    for (const auto& c : cases) {
        Reports().clear();
        main->SetTop(0);
        main->PushString("beneath");
        main->GetGlobal("outer");
        main->PushString(c.argument);
        EXPECT_EQ(main->CallProtected(1, 1, 0, true), c.status) << c.argument;
        ASSERT_EQ(main->GetTop(), c.result ? 2 : 1) << c.argument;
        EXPECT_STREQ(main->ToString(1), "beneath") << c.argument;
        if (c.result)
            EXPECT_STREQ(main->ToString(2), c.result) << c.argument;
        ASSERT_EQ(Reports().size(), c.reported.size()) << c.argument;
        for (size_t i = 0; i < c.reported.size(); ++i) {
            EXPECT_NE(Reports()[i].message.find(c.reported[i]), std::string::npos) << Reports()[i].message;
            EXPECT_NE(Reports()[i].message.find("stack traceback"), std::string::npos) << Reports()[i].message;
        }
    }
    main->SetTop(0);
}

// Game code called from a script (on the main thread or a script thread) calls the global the
// script names, protected, and answers whether it succeeded.
int CallNamedFromTheGame(lua_State* L) {
    cIKWLua5Thread* thread = KWLua5ThreadOf(L);
    thread->GetGlobal(lua_tostring(L, 1));
    lua_pushboolean(L, thread->CallProtected(0, 0, 0, true) == kLua5StatusOK);
    return 1;
}

// The report of a failed call is the traceback from where the error was raised, the same text
// wherever the game makes the call: at the main thread's top level, from a native function a
// script called, on a script thread, after the stack has grown, for all results, and through a
// "_TRACEBACK" of the script's own.
TEST_F(Lua5ConformanceTest, AFailedCallReportsTheSameTracebackWhereverTheCallIsMade) {
    main->Register(&CallNamedFromTheGame, "game");
    const char* script = "function fails() error('deep') end\n"
                         "function viaGame() return game('fails') end\n"
                         "function inThread() coroutine.yield(game('fails')) end\n";
    ASSERT_EQ(main->DoBuffer(script, std::strlen(script), "=calls"), kLua5StatusOK);
    const std::string atTop = "calls:1: deep\n"
                              "stack traceback:\n"
                              "\t[C]: in function 'error'\n"
                              "\tcalls:1: in function <calls:1>";
    const std::string viaGame = "calls:1: deep\n"
                                "stack traceback:\n"
                                "\t[C]: in function 'error'\n"
                                "\tcalls:1: in function <calls:1>\n"
                                "\t[C]: in function 'game'\n"
                                "\tcalls:2: in function <calls:2>";
    const std::string inThread = "calls:1: deep\n"
                                 "stack traceback:\n"
                                 "\t[C]: in function 'error'\n"
                                 "\tcalls:1: in function <calls:1>\n"
                                 "\t[C]: in function 'game'\n"
                                 "\tcalls:3: in function <calls:3>";
    enum class tWhere { kTop, kGrown, kAllResults, kViaGame, kThreadTop, kInThread };
    const struct {
        const char* label;
        tWhere where;
        const char* handler; // "_TRACEBACK" for the call
        std::string reported;
    } cases[] = {
        {"top", tWhere::kTop, "debug.traceback", atTop},
        {"grown", tWhere::kGrown, "debug.traceback", atTop},
        {"all results", tWhere::kAllResults, "debug.traceback", atTop},
        {"via game", tWhere::kViaGame, "debug.traceback", viaGame},
        {"thread before it starts", tWhere::kThreadTop, "debug.traceback", atTop},
        {"in a thread", tWhere::kInThread, "debug.traceback", inThread},
        {"own handler", tWhere::kTop, "function(m) return 'seen: ' .. m end", "seen: calls:1: deep"},
        {"own handler via game", tWhere::kViaGame, "function(m) return 'seen: ' .. m end",
         "seen: calls:1: deep"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run((std::string("_TRACEBACK = ") + c.handler).c_str()), kLua5StatusOK) << c.label;
        Reports().clear();
        main->SetTop(0);
        switch (c.where) {
        case tWhere::kTop:
        case tWhere::kGrown:
        case tWhere::kAllResults: {
            const int32 below = c.where == tWhere::kGrown ? 5000 : 1;
            ASSERT_TRUE(main->GrowStack(below + 10)) << c.label;
            for (int32 i = 0; i < below; ++i)
                main->PushNumber(i);
            main->GetGlobal("fails");
            EXPECT_EQ(main->CallProtected(0, c.where == tWhere::kAllResults ? LUA_MULTRET : 0, 0, true),
                      kLua5StatusRunTime)
                << c.label;
            EXPECT_EQ(main->GetTop(), below) << c.label;
            EXPECT_EQ(main->ToNumber(below), below - 1) << c.label;
            break;
        }
        case tWhere::kViaGame:
            main->GetGlobal("viaGame");
            EXPECT_EQ(main->CallProtected(0, 1, 0, true), kLua5StatusOK) << c.label;
            EXPECT_EQ(main->GetTop(), 1) << c.label;
            EXPECT_FALSE(main->ToBoolean(1)) << c.label << ": the inner call failed";
            break;
        case tWhere::kThreadTop:
        case tWhere::kInThread: {
            main->GetGlobal("inThread");
            cIKWLua5Thread* thread = nullptr;
            const int32 id = state->CreateThread(&thread, 0, kKWLua5ThreadCLSID);
            ASSERT_GT(id, 0) << c.label;
            if (c.where == tWhere::kThreadTop) {
                const int32 top = thread->GetTop();
                thread->GetGlobal("fails");
                EXPECT_EQ(thread->CallProtected(0, 0, 0, true), kLua5StatusRunTime) << c.label;
                EXPECT_EQ(thread->GetTop(), top) << c.label;
            } else {
                int32 results = 0;
                EXPECT_TRUE(state->ResumeThread(id, 0, &results)) << c.label;
                main->SetTop(0);
            }
            thread->Release();
            state->DestroyThread(id);
            break;
        }
        }
        ASSERT_EQ(Reports().size(), 1u) << c.label;
        EXPECT_EQ(Reports()[0].status, kLua5StatusRunTime) << c.label;
        EXPECT_EQ(Reports()[0].message, c.reported) << c.label;
    }
    main->SetTop(0);
}

TEST_F(Lua5ConformanceTest, ProtectedCallsThatCannotRunOrWhoseHandlerFailsLeaveTheStackAsBefore) {
    const struct {
        const char* setup;
        int32 status;
        const char* text; // in the report
    } cases[] = {
        {"f = nil", kLua5StatusRunTime, "attempt to call a nil value"},
        {"f = 42", kLua5StatusRunTime, "attempt to call a number value"},
        {"function f() coroutine.yield(1) end", kLua5StatusRunTime, "attempt to yield across"},
        {"function f() error('boom') end _TRACEBACK = 5", kLua5StatusErrorHandler, "error in error handling"},
        {"function f() error('boom') end _TRACEBACK = function() error('again') end", kLua5StatusErrorHandler,
         "error in error handling"},
        {"function f() error('boom') end _TRACEBACK = function(m) return 'seen: ' .. m end", kLua5StatusRunTime,
         "seen: "},
        {"function f() error({}) end", kLua5StatusRunTime, "<unknown description>"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run("_TRACEBACK = debug.traceback"), kLua5StatusOK);
        ASSERT_EQ(Run(c.setup), kLua5StatusOK) << c.setup;
        for (const int32 nresults : {0, 1, 3, LUA_MULTRET}) {
            for (const bool popError : {true, false}) {
                const std::string label = std::string(c.setup) + " for " + std::to_string(nresults);
                Reports().clear();
                main->SetTop(0);
                main->PushString("beneath");
                main->GetGlobal("f");
                main->PushNumber(7);
                EXPECT_EQ(main->CallProtected(1, nresults, 0, popError), c.status) << label;
                ASSERT_EQ(main->GetTop(), popError ? 1 : 2) << label;
                EXPECT_STREQ(main->ToString(1), "beneath") << label;
                ASSERT_EQ(Reports().size(), 1u) << label;
                EXPECT_EQ(Reports()[0].status, c.status) << label;
                EXPECT_NE(Reports()[0].message.find(c.text), std::string::npos) << label << ": " << Reports()[0].message;
            }
        }
    }
    main->SetTop(0);
}

TEST_F(Lua5ConformanceTest, LoadFailuresAreReportedAndLeftOnTheStack) {
    EXPECT_EQ(main->LoadBuffer("x = = 1", 7, "=broken"), kLua5StatusSyntax);
    EXPECT_TRUE(main->IsString(-1));
    main->Pop(1);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].status, kLua5StatusSyntax);
    EXPECT_NE(Reports()[0].message.find("broken"), std::string::npos);
}

TEST_F(Lua5ConformanceTest, FileLoadsSkipAFirstLineThatStartsWithAHash) {
    const std::string folder = luatest::TempFolder();
    const std::string hashed = folder + "/veldrane_hashed.lua";
    const std::string only = folder + "/veldrane_hash_only.lua";
    {
        std::FILE* f = std::fopen(hashed.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("#!/usr/bin/env lua5.1 -- not Lua\nhashed = (hashed or 0) + 1\nerror('on line three')\n", f);
        std::fclose(f);
        f = std::fopen(only.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("# nothing but a comment line", f);
        std::fclose(f);
    }
    // DoFile runs the rest; the line numbers are the file's own.
    Reports().clear();
    EXPECT_EQ(main->DoFile(hashed.c_str()), kLua5StatusRunTime);
    EXPECT_EQ(Global("hashed"), "1");
    ASSERT_FALSE(Reports().empty());
    EXPECT_NE(Reports().back().message.find(":3: on line three"), std::string::npos) << Reports().back().message;
    EXPECT_EQ(main->DoFile(only.c_str()), kLua5StatusOK);

    EXPECT_EQ(main->LoadFile(hashed.c_str()), kLua5StatusOK);
    main->Pop(1);
    const std::string viaLua = "pcall(dofile, '" + hashed + "') kind = type(loadfile('" + only + "'))";
    ASSERT_EQ(Run(viaLua.c_str()), kLua5StatusOK);
    EXPECT_EQ(Global("kind"), "function");
    EXPECT_EQ(Global("hashed"), "2") << "the script's own dofile skips the line too";
}

// A script saved by an editor that starts it with a UTF-8 byte-order mark runs, with its "#" line
// after the mark skipped too; the texts in it and its line numbers are the file's own.
TEST_F(Lua5ConformanceTest, FileLoadsSkipAByteOrderMark) {
    const std::string path = luatest::TempFolder() + "/veldrane_marked.lua";
    for (const std::string& first : {std::string(), std::string("#!/usr/bin/env lua5.1\n")}) {
        SCOPED_TRACE(first);
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            const std::string text =
                "\xEF\xBB\xBF" + first + "town = 'caf\xC3\xA9'\nerror('on the next line')\n";
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
        Reports().clear();
        EXPECT_EQ(main->DoFile(path.c_str()), kLua5StatusRunTime);
        EXPECT_EQ(Global("town"), "caf\xC3\xA9");
        ASSERT_FALSE(Reports().empty());
        const std::string line = first.empty() ? ":2:" : ":3:";
        EXPECT_NE(Reports().back().message.find(line + " on the next line"), std::string::npos)
            << Reports().back().message;
    }
}

TEST_F(Lua5ConformanceTest, CompiledChunksAreRefusedEverywhere) {
    ASSERT_EQ(Run("bin = string.dump(function() return 42 end)"), kLua5StatusOK);
    main->GetGlobal("bin");
    size_t length = 0;
    const char* raw = lua_tolstring(main->GetContext(), -1, &length);
    const std::string bytes(raw, length);
    main->Pop(1);
    ASSERT_EQ(bytes[0], '\033');

    EXPECT_EQ(main->DoBuffer(bytes.data(), bytes.size(), "=bin"), kLua5StatusSyntax);
    EXPECT_EQ(main->LoadBuffer(bytes.data(), bytes.size(), "=bin"), kLua5StatusSyntax);
    EXPECT_NE(std::string(main->ToString(-1)).find("precompiled"), std::string::npos);
    main->Pop(1);
    struct tOnce {
        const std::string* bytes;
        bool done = false;
    } once{&bytes};
    EXPECT_EQ(main->Load(
                  [](lua_State*, void* data, size_t* size) -> const char* {
                      auto* o = static_cast<tOnce*>(data);
                      if (o->done) {
                          *size = 0;
                          return nullptr;
                      }
                      o->done = true;
                      *size = o->bytes->size();
                      return o->bytes->data();
                  },
                  &once, "=reader"),
              kLua5StatusSyntax);
    main->Pop(1);
    EXPECT_EQ(Eval("select(2, loadstring(bin, '=bin'))"), "bin: precompiled chunks are not accepted");
    EXPECT_EQ(Eval("select(2, loadstring(bin))"), "[string]: precompiled chunks are not accepted");
    EXPECT_EQ(Eval("loadstring(bin)"), "nil");
    EXPECT_EQ(Eval("loadstring('return 7')()"), "7") << "text still loads";
    EXPECT_EQ(Eval("load(function() local s = bin; bin = nil; return s end)"), "nil");
}

// Without the Lua-4 library, dofile is the interpreter's own: it hands back every result of the
// file's chunk and raises the loader's error, and a compiled file is refused as a string is.
class Lua5WithoutCompatTest : public LuaStateTest {
protected:
    Lua5WithoutCompatTest() : LuaStateTest(kLua5LibAll & ~kLua5LibCompat4) {}
};

TEST_F(Lua5WithoutCompatTest, DoFileGivesEveryResultAndRefusesCompiledFiles) {
    const std::string folder = luatest::TempFolder();
    const std::string text = folder + "/veldrane_dofile_text.lua";
    const std::string compiled = folder + "/veldrane_dofile_compiled.lua";
    {
        std::FILE* f = std::fopen(text.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("ran = (ran or 0) + 1\nreturn 'a', 2, nil, 'd'\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(Run("bin = string.dump(function() compiled_ran = true end)"), kLua5StatusOK);
    main->GetGlobal("bin");
    size_t length = 0;
    const char* raw = lua_tolstring(main->GetContext(), -1, &length);
    {
        std::FILE* f = std::fopen(compiled.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(raw, 1, length, f);
        std::fclose(f);
    }
    main->Pop(1);

    const std::string call = "(function(...) return select('#', ...) .. ':' .. table.concat({tostring((...)), "
                             "tostring(select(2, ...)), tostring(select(3, ...)), tostring(select(4, ...))}, ',') "
                             "end)(dofile('" + text + "'))";
    EXPECT_EQ(Eval(call.c_str()), "4:a,2,nil,d");
    EXPECT_EQ(Global("ran"), "1");

    const std::string refused = "select(2, pcall(dofile, '" + compiled + "'))";
    EXPECT_NE(Eval(refused.c_str()).find("precompiled chunks are not accepted"), std::string::npos)
        << Eval(refused.c_str());
    EXPECT_EQ(Global("compiled_ran"), "nil");
    const std::string missing = "(pcall(dofile, '" + folder + "/veldrane_no_such_file.lua'))";
    EXPECT_EQ(Eval(missing.c_str()), "false");
    std::remove(text.c_str());
    std::remove(compiled.c_str());
}

TEST_F(Lua5ConformanceTest, NumberConversionsTruncateAndSaturate) {
    const struct {
        double value;
        int32 sint;
        uint32 uint;
    } cases[] = {
        {3.9, 3, 3},
        {-3.9, -3, 0},
        {-1.0, -1, 0},
        {5e9, INT32_MAX, 0xFFFFFFFFu},
        {-5e9, INT32_MIN, 0},
        {4294967295.0, INT32_MAX, 0xFFFFFFFFu},
        {0.0 / 0.0, INT32_MIN, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        main->PushNumber(c.value);
        EXPECT_EQ(main->ToSint32(-1), c.sint) << c.value;
        EXPECT_EQ(main->ToUint32(-1), c.uint) << c.value;
        main->Pop(1);
    }
}

TEST_F(Lua5ConformanceTest, StackHelpers) {
    main->PushNumber(1);
    main->PushNumber(2);
    main->PushBoolean(false);
    main->Pop(0);
    EXPECT_EQ(main->GetTop(), 3);
    EXPECT_FALSE(main->IsNoneOrNil(-1)) << "false is neither none nor nil";
    EXPECT_TRUE(main->IsNoneOrNil(10));
    EXPECT_TRUE(main->IsNone(10));
    main->PushNil();
    EXPECT_TRUE(main->IsNoneOrNil(-1));
    main->Pop(2);
    EXPECT_EQ(main->GetTop(), 2);
    EXPECT_EQ(main->Type(1), kLua5TypeNumber);
    nsIKWLua5::cStackPosSaver saver(main);
    main->PushNewTable();
    main->PushString("x");
    EXPECT_EQ(main->GetTop(), 4);
}

TEST_F(Lua5ConformanceTest, StackPosSaverRestoresTheTop) {
    {
        nsIKWLua5::cStackPosSaver saver(main);
        main->PushNumber(1);
        main->PushNumber(2);
    }
    EXPECT_EQ(main->GetTop(), 0);
}

TEST_F(Lua5ConformanceTest, GarbageCollectorControls) {
    ASSERT_EQ(Run("garbage = {} for i = 1, 10000 do garbage[i] = {i} end garbage = nil"), kLua5StatusOK);
    const int32 before = state->GetGCCount();
    EXPECT_GT(before, 0);
    state->SetGCThreshold(0);
    EXPECT_LT(state->GetGCCount(), before);
}

// A player's script may give a userdata a "__gc" method that fails. A collection the game asks for
// reports it as a script error, and the state goes on.
constexpr const char* kFailingFinalizer =
    "local p = newproxy(true) getmetatable(p).__gc = function() error('finalizer trouble') end p = nil";

TEST_F(Lua5ConformanceTest, AFailingFinalizerInACollectionTheGameAsksForIsReported) {
    ASSERT_EQ(Run(kFailingFinalizer), kLua5StatusOK);
    Reports().clear();
    state->SetGCThreshold(0);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].status, kLua5StatusRunTime);
    EXPECT_NE(Reports()[0].message.find("finalizer trouble"), std::string::npos) << Reports()[0].message;
    EXPECT_EQ(main->GetTop(), 0);
    EXPECT_EQ(Run("after = 1"), kLua5StatusOK);
    EXPECT_EQ(Global("after"), "1");
}

// Where nothing can catch it (a collection step inside an allocation of the game's own), the
// interpreter ends the process; the player is told why first, on the console and in the log, whose
// buffered file gets the line too.
class Lua5PanicDeathTest : public luatest::LuaStateTest {};

TEST_F(Lua5PanicDeathTest, AnErrorNothingCanCatchIsNamedBeforeTheProcessEnds) {
    const std::string logPath = luatest::TempFolder() + "/veldrane_panic_log.txt";
    std::remove(logPath.c_str());
    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    cJNAutoRefCount<nKWLog::cService> service(new nKWLog::cService);
    fw->AddSystemService(service);
    fw->SetCommandLine(cJNCmdLine("game"));
    ASSERT_TRUE(service->Init());
    service->RemoveAllOutputBackEnds();
    {
        cJNAutoRefCount<cIKWOStream> file(new nKWLog::cFileStream(logPath, false, false));
        ASSERT_TRUE(service->AddOutputStream("file", file, false, nullptr));
    }

    ASSERT_EQ(Run(kFailingFinalizer), kLua5StatusOK);
    lua_State* L = main->GetContext();
    EXPECT_EXIT(
        {
            lua_gc(L, LUA_GCCOLLECT, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "A script error that nothing could catch ends the game: .*finalizer trouble");
    std::string logged;
    std::getline(std::ifstream(logPath), logged);
    EXPECT_TRUE(logged.starts_with("Lua: A script error that nothing could catch ends the game: ")) << logged;
    EXPECT_NE(logged.find("finalizer trouble"), std::string::npos) << logged;

    service->Shutdown();
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
}

TEST_F(Lua5ConformanceTest, UserTagsHoldAWholePointer) {
    int value = 0;
    const int32 tag = main->NewTag();
    ASSERT_GT(tag, 0);
    main->PushUserTag(&value, tag);
    EXPECT_EQ(lua_objlen(main->GetContext(), -1), sizeof(void*));
    EXPECT_EQ(main->ToUserTag(-1), &value);
    EXPECT_EQ(main->Tag(-1), tag);
    main->Pop(1);
}

TEST_F(Lua5ConformanceTest, FailingMetamethodsNeverEndTheProgram) {
    ASSERT_EQ(Run("setmetatable(_G, {__index = function(t, k) error('no ' .. k) end, "
                  "__newindex = function(t, k) error('refused ' .. k) end}) _ALERT = nil"),
              kLua5StatusOK);
    // Game code outside any protected call: the failure is reported and reads as nil.
    Reports().clear();
    main->GetGlobal("missing");
    EXPECT_TRUE(main->IsNil(-1));
    main->Pop(1);
    main->PushNumber(1);
    main->SetGlobal("fresh");
    EXPECT_EQ(main->GetTop(), 0);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_NE(Reports()[0].message.find("no missing"), std::string::npos);
    EXPECT_NE(Reports()[1].message.find("refused fresh"), std::string::npos);
    // A failing chunk still fails cleanly although "_ALERT" is gone and indexing the globals fails.
    EXPECT_EQ(main->DoString("error('x')"), kLua5StatusRunTime);
    main->PushNewTable();
    EXPECT_EQ(main->Tag(-1), -1);
    main->Pop(1);
    EXPECT_EQ(main->GetTop(), 0);
}

// Comparing, joining and walking from game code, outside any protected call: a metamethod that
// fails, values that cannot be compared or joined, or a key the table never held are reported and
// give false, nil or the walk's end, where the interpreter's error would end the program.
TEST_F(Lua5ConformanceTest, FailingComparisonsJoinsAndWalksAreReported) {
    ASSERT_EQ(Run("local mt = {__eq = function() error('eq fails') end, __lt = function() error('lt fails') end, "
                  "__concat = function() error('concat fails') end} "
                  "a = setmetatable({}, mt) b = setmetatable({}, mt) t = {x = 1}"),
              kLua5StatusOK);
    Reports().clear();
    main->GetGlobal("a");
    main->GetGlobal("b");
    EXPECT_FALSE(main->Equal(1, 2));
    EXPECT_FALSE(main->LessThan(1, 2));
    main->PushString("text");
    EXPECT_FALSE(main->LessThan(1, 3)) << "a table and a string do not compare";
    main->Pop(1);
    main->Concat(2);
    EXPECT_EQ(main->GetTop(), 1);
    EXPECT_TRUE(main->IsNil(-1));
    main->Pop(1);
    main->PushBoolean(true);
    main->PushString("x");
    main->Concat(2);
    EXPECT_TRUE(main->IsNil(-1)) << "a boolean does not join";
    main->Pop(1);
    main->GetGlobal("t");
    main->PushString("never a key");
    EXPECT_EQ(main->Next(1), 0);
    EXPECT_EQ(main->GetTop(), 1);
    main->PushNumber(7);
    main->PushNil();
    EXPECT_EQ(main->Next(-2), 0) << "a number is not walked";
    EXPECT_EQ(main->GetTop(), 2);
    main->SetTop(0);
    const char* expected[] = {"eq fails", "lt fails", "attempt to compare", "concat fails", "attempt to concatenate",
                              "invalid key", "table expected"};
    ASSERT_EQ(Reports().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NE(Reports()[i].message.find(expected[i]), std::string::npos) << Reports()[i].message;
}

// The same calls on values they can work with give the interpreter's answers, metamethods that
// succeed included, and a walk goes on past keys cleared during it.
TEST_F(Lua5ConformanceTest, ComparisonsJoinsAndWalksThatSucceed) {
    ASSERT_EQ(Run("local mt = {__eq = function() return true end, __lt = function() return true end, "
                  "__concat = function() return 'joined' end} "
                  "a = setmetatable({}, mt) b = setmetatable({}, mt) t = {1, 2, 3, x = 4, y = 5, z = 6}"),
              kLua5StatusOK);
    Reports().clear();
    main->GetGlobal("a");
    main->GetGlobal("b");
    main->PushNumber(1);
    main->PushNumber(2);
    main->PushString("a");
    main->PushString("b");
    const struct {
        int32 x, y;
        bool equal, less;
    } cases[] = {{1, 2, true, true},  {1, 1, true, true},  {3, 4, false, true}, {4, 3, false, false},
                 {5, 6, false, true}, {6, 6, true, false}, {1, 9, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(main->Equal(c.x, c.y), c.equal) << c.x << " " << c.y;
        EXPECT_EQ(main->LessThan(c.x, c.y), c.less) << c.x << " " << c.y;
    }
    main->SetTop(2);
    main->Concat(2);
    EXPECT_STREQ(main->ToString(-1), "joined");
    main->PushNumber(3);
    main->PushString("x");
    main->Concat(3);
    EXPECT_STREQ(main->ToString(-1), "joined3x");
    main->Concat(0);
    EXPECT_STREQ(main->ToString(-1), "");
    main->SetTop(0);

    // Every key once, although each one is cleared as the walk passes it.
    main->GetGlobal("t");
    int32 keys = 0;
    main->PushNil();
    while (main->Next(1) != 0) {
        ++keys;
        main->Pop(1);
        main->PushValue(-1);
        main->PushNil();
        main->RawSet(1);
    }
    EXPECT_EQ(keys, 6);
    EXPECT_EQ(main->GetTop(), 1);
    main->PushNil();
    EXPECT_EQ(main->Next(1), 0);
    main->SetTop(0);
    EXPECT_TRUE(Reports().empty());
}

TEST(Lua5ReportTest, DefaultReportText) {
    cJNString text;
    cKWLua5::ComposeReport(nullptr, kLua5StatusSyntax, "bad line", text);
    const std::string rule(91, '=');
    EXPECT_EQ(std::string(text.ToChar()), "KWLua5 script error !\n\n  Thread ID :\tUnknown\n Error Type :\tSyntax\n\n" +
                                              rule + "\nbad line\n" + rule + "\n\n");
    cKWLua5::ComposeReport(nullptr, 5, "", text);
    EXPECT_NE(std::string(text.ToChar()).find("Unknown\n\n="), std::string::npos);
}

} // namespace
