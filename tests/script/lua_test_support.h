// A bare interpreter state for the wrapper's tests, with a reporter that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "script/lua/kw_lua5_state.h"

namespace luatest {

struct Report {
    int32 threadId; // -2 for a null thread
    int32 status;
    std::string message;
};

// A folder for the test's files: the build's test folder when CTest names one, else the system's.
std::string TempFolder();

// What the recording reporter was told since the last Clear.
std::vector<Report>& Reports();
void RecordingReporter(cIKWLua5Thread* thread, int32 status, const char* message);

// Owns one open state for a test; the reporter records.
class LuaStateTest : public ::testing::Test {
protected:
    explicit LuaStateTest(uint32 libraries = kLua5LibAll, bool trusted = true);
    ~LuaStateTest() override;

    // Runs text on the main thread; the wrapper's status.
    int32 Run(const char* text);
    // The global `name` as tostring gives it.
    std::string Global(const char* name);
    // Evaluates an expression and returns its value as text (tostring).
    std::string Eval(const char* expression);
    // Runs the chunk loaded on top of the main thread as a player's script runs (on a thread of its
    // own, trusted as the command line's scripts are) to its end.
    void RunLoadedAsPlayersScript();
    // Puts the globals of the sandboxed scripts of these names into the player's environment, as a
    // player's script that fetches a plug-in's functions and tables on purpose would have them (it
    // reads no name of theirs by itself).
    void HandToPlayers(std::initializer_list<const char*> names);

    cKWLua5* state;
    cIKWLua5Thread* main;
};

} // namespace luatest
