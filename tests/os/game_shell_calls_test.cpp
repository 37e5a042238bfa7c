#include "at_scope_end.h"
#include "os/game_shell_calls.h"

#include <gtest/gtest.h>

#include <string>

// The resource key is opaque to the platform layer; a stand-in is enough to pass one through.
class cKWPersistResourceKey {};

namespace {

TEST(GameShellCalls, AnswerNotAvailableUntilTheShellInstallsThem) {
    platform::SetGameShellCalls({});
    cKWPersistResourceKey key;
    EXPECT_EQ(VX9CreateWindowFromScript(key, nullptr, 5), nullptr);
    VX9GameDelay(10, true);
    VX9GamePause(true, true, false, false, false);

    std::string log;
    platform::GameShellCalls calls;
    calls.gameDelay = [&](uint32 n, bool inTime) {
        log += "delay " + std::to_string(n) + (inTime ? "ms;" : "f;");
    };
    calls.gamePause = [&](bool pause, bool drawing, bool animation, bool sim, bool clock24) {
        log += std::string("pause ") + char('0' + pause) + char('0' + drawing) + char('0' + animation) +
               char('0' + sim) + char('0' + clock24) + ";";
    };
    calls.createWindowFromScript = [&](const cKWPersistResourceKey& k, cIKWWin* parent, uint32 id) {
        log += "window " + std::to_string(id) + (&k == &key ? " same key;" : " other key;");
        return reinterpret_cast<cIKWWin*>(&log);
    };
    platform::SetGameShellCalls(calls);
    const AtScopeEnd undoGameShellCalls([] { platform::SetGameShellCalls({}); });
    VX9GameDelay(100, true);
    VX9GameDelay(3, false);
    VX9GamePause(false, true, false, true, false);
    EXPECT_EQ(VX9CreateWindowFromScript(key, nullptr, 9), reinterpret_cast<cIKWWin*>(&log));
    EXPECT_EQ(log, "delay 100ms;delay 3f;pause 01010;window 9 same key;");
}

} // namespace
