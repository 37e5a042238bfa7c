// A host call of a Lua function through the wrapper (GetGlobal, PushNumber, CallProtected, Pop)
// against the same call through the interpreter alone (lua_getglobal, lua_pushnumber, lua_pcall,
// lua_pop), on one state, in one run. The wrapper's call is timed in a state the player's scripts
// run in (no instruction budget) and in a sandboxed one (scripts from packed files: the budget's
// count hook runs). The function is called "f"; the LongName pair calls the same function by a
// name of 20 characters, which costs the interpreter's lookup more hashing and the wrapper's more
// comparing. In the plain benchmarks one iteration is 100,000 calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_support.h"

namespace {

constexpr int kWrapperCalls = 100000;
constexpr const char* kCalledScript = "function f(x) return x + 1 end";
constexpr const char* kLongName = "advisor_tick_handler";

cKWLua5* OpenCalledState(bool trusted) {
    auto* lua = new cKWLua5;
    lua->AddRef();
    lua->SetTrusted(trusted);
    lua->Open(kLua5LibAll);
    lua->AsIKWLua5Thread()->DoString(kCalledScript);
    return lua;
}

void CloseCalledState(cKWLua5* lua) {
    lua->Close();
    lua->Release();
}

void ReferenceCalls(benchmark::State& st, bool trusted) {
    cKWLua5* lua = OpenCalledState(trusted);
    lua_State* L = lua->AsIKWLua5Thread()->GetContext();
    double sum = 0;
    for (auto _ : st) {
        for (int i = 0; i < kWrapperCalls; ++i) {
            lua_getglobal(L, "f");
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 1, 0);
            sum += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kWrapperCalls);
    CloseCalledState(lua);
}

void WrapperCalls(benchmark::State& st, bool trusted) {
    cKWLua5* lua = OpenCalledState(trusted);
    // Through the interface, as game code holds it.
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    double sum = 0;
    for (auto _ : st) {
        for (int i = 0; i < kWrapperCalls; ++i) {
            main->GetGlobal("f");
            main->PushNumber(i);
            main->CallProtected(1, 1, 0, true);
            sum += main->ToNumber(-1);
            main->Pop(1);
        }
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kWrapperCalls);
    CloseCalledState(lua);
}

// The machine is shared, so the two are also timed side by side: blocks of 2,000 calls each,
// alternating, on the thread's own CPU clock. The counters give nanoseconds per call of the
// fastest block of each and their ratio, and the median of the ratios of the pairs of blocks
// (each pair timed within a millisecond).
double ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

void SideBySide(benchmark::State& st, bool trusted, const char* name) {
    constexpr int kBlock = 2000;
    cKWLua5* lua = OpenCalledState(trusted);
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    lua_State* L = main->GetContext();
    if (name == kLongName)
        main->DoString("advisor_tick_handler = f");
    double sum = 0;
    double bestReference = 1e300;
    double bestWrapper = 1e300;
    std::vector<double> ratios;
    ratios.reserve(static_cast<size_t>(st.max_iterations));
    for (auto _ : st) {
        double start = ThreadNanoseconds();
        for (int i = 0; i < kBlock; ++i) {
            lua_getglobal(L, name);
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 1, 0);
            sum += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        double middle = ThreadNanoseconds();
        for (int i = 0; i < kBlock; ++i) {
            main->GetGlobal(name);
            main->PushNumber(i);
            main->CallProtected(1, 1, 0, true);
            sum += main->ToNumber(-1);
            main->Pop(1);
        }
        double end = ThreadNanoseconds();
        bestReference = std::min(bestReference, (middle - start) / kBlock);
        bestWrapper = std::min(bestWrapper, (end - middle) / kBlock);
        ratios.push_back((end - middle) / (middle - start));
    }
    benchmark::DoNotOptimize(sum);
    st.counters["reference_ns"] = bestReference;
    st.counters["wrapper_ns"] = bestWrapper;
    st.counters["ratio"] = bestWrapper / bestReference;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    st.counters["median_ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    CloseCalledState(lua);
}

void BM_SideBySide_Player(benchmark::State& st) {
    SideBySide(st, true, "f");
}
void BM_SideBySide_Sandboxed(benchmark::State& st) {
    SideBySide(st, false, "f");
}
void BM_SideBySide_PlayerLongName(benchmark::State& st) {
    SideBySide(st, true, kLongName);
}
BENCHMARK(BM_SideBySide_Player)->Iterations(2000);
BENCHMARK(BM_SideBySide_Sandboxed)->Iterations(2000);
BENCHMARK(BM_SideBySide_PlayerLongName)->Iterations(2000);

void BM_ReferenceCall_Player(benchmark::State& st) {
    ReferenceCalls(st, true);
}
void BM_WrapperCall_Player(benchmark::State& st) {
    WrapperCalls(st, true);
}
void BM_ReferenceCall_Sandboxed(benchmark::State& st) {
    ReferenceCalls(st, false);
}
void BM_WrapperCall_Sandboxed(benchmark::State& st) {
    WrapperCalls(st, false);
}

BENCHMARK(BM_ReferenceCall_Player)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WrapperCall_Player)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceCall_Sandboxed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WrapperCall_Sandboxed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
