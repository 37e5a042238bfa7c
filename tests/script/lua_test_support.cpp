#include "lua_test_support.h"

#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_support.h"

#include <cstdlib>
#include <filesystem>

namespace luatest {

std::string TempFolder() {
    const char* fromBuild = std::getenv("VELDRANE_TEST_TMP");
    std::string folder = fromBuild && *fromBuild ? fromBuild : testing::TempDir();
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
}

void RecordingReporter(cIKWLua5Thread* thread, int32 status, const char* message) {
    Reports().push_back({thread ? thread->GetID() : -2, status, message ? message : ""});
}

LuaStateTest::LuaStateTest(uint32 libraries, bool trusted) {
    Reports().clear();
    state = new cKWLua5;
    state->AddRef();
    state->SetTrusted(trusted);
    state->SetErrorReporter(&RecordingReporter, false);
    EXPECT_TRUE(state->Open(libraries));
    main = state->AsIKWLua5Thread();
}

LuaStateTest::~LuaStateTest() {
    state->Close();
    state->Release();
}

int32 LuaStateTest::Run(const char* text) {
    const int32 top = main->GetTop();
    const int32 status = main->DoString(text);
    main->SetTop(top);
    return status;
}

std::string LuaStateTest::Global(const char* name) {
    main->GetGlobal(name);
    lua_State* L = main->GetContext();
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    const bool ok = lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1);
    std::string value = ok ? lua_tostring(L, -1) : "<error>";
    main->Pop(1);
    return value;
}

std::string LuaStateTest::Eval(const char* expression) {
    std::string text = "__eval = (" + std::string(expression) + ")";
    if (Run(text.c_str()) != kLua5StatusOK)
        return "<error>";
    return Global("__eval");
}

void LuaStateTest::HandToPlayers(std::initializer_list<const char*> names) {
    lua_State* L = main->GetContext();
    ASSERT_TRUE(KWLua5PushPlayerEnvironment(L));
    for (const char* name : names) {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

void LuaStateTest::RunLoadedAsPlayersScript() {
    cIKWLua5Thread* thread = nullptr;
    const int32 id = state->CreateThread(&thread, 0, 0x2B2810F7);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(state->SetThreadTrusted(id));
    EXPECT_TRUE(state->ResumeThread(id, 0, nullptr));
    if (thread != nullptr)
        thread->Release();
}

} // namespace luatest
