// What a player repeats for hours leaves no memory behind: a city founded, saved, loaded and closed
// again and again, and a city run for many days, leave as many heap blocks alive as the first
// rounds did, and the cities opened and closed as many descriptors and threads.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/city_life/city_app_fixture.h"
#include "gdriver/gl/gl_functions.h"
#include "ground/auto_ref_count.h"
#include "live_heap.h"
#include "script/lua/lua5_support.h"
#include "script/server/kw_lua_script_server.h"
#include "util/system/threads/jn_worker_pool.h"

using namespace citylife;

namespace {

class CityMemory : public CityAppTest {
protected:
    // The GL finishes its queued work, as a window's swap waits for it: the offscreen display's swap
    // does not, and the GL holds the pixels of each copy put back into the frame until it has drawn
    // them.
    static void FinishDrawing() {
        if (GL().Finish)
            GL().Finish();
    }
    // What may lawfully wait goes: the game's script state collects its garbage, and the GL's work.
    void Settle() {
        cJNAutoRefCount<cIKWLuaScriptServer> scripts;
        if (fw->GetSystemService(kKWLuaScriptServerServiceID, kIKWLuaScriptServerIID, scripts.AsPPVoidParam()) &&
            scripts->GetLua() != nullptr)
            lua_gc(scripts->GetLua()->AsIKWLua5Thread()->GetContext(), LUA_GCCOLLECT, 0);
        FinishDrawing();
    }
};

// Entries of a folder of /proc/self: the open descriptors ("fd") or the threads ("task").
size_t EntriesOf(const char* folder) {
    std::error_code error;
    const std::filesystem::directory_iterator entries(std::string("/proc/self/") + folder, error);
    return error ? 0 : size_t(std::distance(entries, std::filesystem::directory_iterator()));
}

void Report(const char* what, int64_t blocks, int times) {
    std::printf("[ memory ] %s: %lld blocks over %d rounds\n", what, static_cast<long long>(blocks), times);
}

TEST_F(CityMemory, FoundingSavingLoadingAndClosingKeepsNothing) {
    std::string saved;
    const auto round = [&] {
        ASSERT_NE(MakeCity(), nullptr);
        RunDays(2);
        ASSERT_TRUE(app->SaveCity(false));
        saved = SavePathOfCity();
        ASSERT_TRUE(app->CloseCity());
        Run(2);
        ASSERT_TRUE(app->LoadCity(cJNString(saved.c_str()), nullptr));
        Run(2);
        ASSERT_TRUE(app->SaveCity(false));
        ASSERT_TRUE(app->CloseCity());
        Run(2);
        std::remove(saved.c_str());
    };
    const int times = 8;
    size_t descriptors = 0;
    size_t threads = 0;
    // The process's save and load workers are kept once started, and a busy machine may start one
    // more in a later round (a task finds every worker still busy): they are not counted.
    const auto threadsBesideWorkers = [] { return EntriesOf("task") - JNWorkerCount(); };
    const int64_t growth = LiveBlocksAddedBy(round, 2, times, [&] {
        Settle();
        if (descriptors == 0) {
            descriptors = EntriesOf("fd");
            threads = threadsBesideWorkers();
        }
    });
    Report("found, save, close, load, save, close", growth, times);
    if (growth >= 0)
        EXPECT_LT(growth, 2 * times);
    EXPECT_EQ(EntriesOf("fd"), descriptors) << "open descriptors";
    EXPECT_EQ(threadsBesideWorkers(), threads) << "threads other than the kept workers";
}

TEST_F(CityMemory, DaysOfARunningCityKeepNothing) {
    ASSERT_NE(MakeCity(), nullptr);
    const int times = 200;
    const int64_t growth = LiveBlocksAddedBy(
        [&] {
            RunDays(1);
            FinishDrawing();
        },
        30, times, [&] { Settle(); });
    Report("a city day", growth, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 4);
}

} // namespace
