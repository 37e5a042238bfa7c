// Scripts from packed files and plug-in folders cannot reach outside the game; the player's own
// scripts can.
#include <gtest/gtest.h>

#include "../lua_test_support.h"

namespace {

using luatest::Reports;

class PluginScriptTest : public luatest::LuaStateTest {
protected:
    PluginScriptTest() : LuaStateTest(kLua5LibAll, false) {}

    std::string LastReport() { return Reports().empty() ? std::string() : Reports().back().message; }
};

TEST_F(PluginScriptTest, OutsideFunctionsFailWithAClearErrorAndTheGameGoesOn) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"os.execute('touch /tmp/veldrane-plugin-was-here')", "os.execute is not available"},
        {"io.open('/etc/passwd')", "io.open is not available"},
        {"io.write('x')", "io.write is not available"},
        {"os.remove('/tmp/x')", "os.remove is not available"},
        {"os.rename('/tmp/x', '/tmp/y')", "os.rename is not available"},
        {"os.exit(3)", "os.exit is not available"},
        {"dofile('/etc/passwd')", "dofile is not available"},
        {"loadfile('/etc/passwd')", "loadfile is not available"},
        {"execute('true')", "execute is not available"},
        {"readfrom('/etc/passwd')", "readfrom is not available"},
        {"openfile('/etc/passwd', 'r')", "openfile is not available"},
        {"writeto('/tmp/x')", "writeto is not available"},
        {"loadlib('/tmp/x.so', 'f')", "loadlib is not available"},
        {"debug.setupvalue(print, 1, 2)", "debug.setupvalue is not available"},
        {"debug.sethook()", "debug.sethook is not available"},
        {"debug.getregistry()", "debug.getregistry is not available"},
    };
    for (const auto& c : cases) {
        Reports().clear();
        EXPECT_EQ(Run(c.script), kLua5StatusRunTime) << c.script;
        EXPECT_NE(LastReport().find(c.message), std::string::npos) << c.script << ": " << LastReport();
    }
    EXPECT_EQ(Eval("require"), "nil");
    // The rest of the script world is intact.
    EXPECT_EQ(Eval("os.time() > 0"), "true");
    EXPECT_EQ(Eval("strupper('ok') .. getn({1, 2})"), "OK2");
    EXPECT_EQ(Eval("coroutine.id()"), "0");
    EXPECT_EQ(Eval("type(debug.traceback())"), "string");
}

class PlayerScriptTest : public luatest::LuaStateTest {};

TEST_F(PlayerScriptTest, KeepsTheLibrariesThatReachOutside) {
    EXPECT_EQ(Eval("type(io.open)"), "function");
    EXPECT_EQ(Eval("type(os.execute)"), "function");
    EXPECT_EQ(Eval("type(openfile)"), "function");
    EXPECT_EQ(Eval("type(dofile)"), "function");
    EXPECT_EQ(Eval("io.open('/nonexistent/veldrane') == nil"), "true");
}

} // namespace
