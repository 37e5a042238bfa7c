// A script that calls library functions by their global names (string.len, math.floor, type,
// pairs) in a sandboxed state, where a script from a packed file reads the libraries through
// read-only stand-ins, against the same script in a state the player's scripts run in, where it
// reads the tables themselves. The sandboxed state also runs the instruction budget's count hook:
// the Plain pair runs a loop of the same length that reads no global, so that the hook's share of
// the difference shows on its own. One iteration is one run of the script (200,000 turns).
#include <benchmark/benchmark.h>

#include "script/lua/kw_lua5_state.h"
#include "script/lua/lua5_limits.h"

namespace {

constexpr const char* kGlobalsScript =
    "local n = 0 for i = 1, 200000 do n = n + string.len('abc') + math.floor(i / 3) "
    "if type(n) ~= 'number' then break end end return n";
constexpr const char* kPlainScript =
    "local n = 0 for i = 1, 200000 do n = n + 3 + (i - i % 3) / 3 if n ~= n then break end end return n";

void RunScript(benchmark::State& st, bool trusted, const char* script) {
    auto* lua = new cKWLua5;
    lua->AddRef();
    lua->SetTrusted(trusted);
    tKWLua5Limits limits = lua->GetLimits();
    limits.instructions = 0;
    lua->SetLimits(limits);
    lua->Open(kLua5LibAll);
    cIKWLua5Thread* main = lua->AsIKWLua5Thread();
    main->LoadStringA(script);
    const int32 ref = main->Ref();
    double sum = 0;
    for (auto _ : st) {
        main->GetRef(ref);
        main->CallProtected(0, 1, 0, true);
        sum += main->ToNumber(-1);
        main->Pop(1);
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * 200000);
    main->Unref(ref);
    lua->Close();
    lua->Release();
}

void BM_LibraryGlobals_Player(benchmark::State& st) {
    RunScript(st, true, kGlobalsScript);
}
void BM_LibraryGlobals_Sandboxed(benchmark::State& st) {
    RunScript(st, false, kGlobalsScript);
}
void BM_Plain_Player(benchmark::State& st) {
    RunScript(st, true, kPlainScript);
}
void BM_Plain_Sandboxed(benchmark::State& st) {
    RunScript(st, false, kPlainScript);
}
BENCHMARK(BM_LibraryGlobals_Player)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibraryGlobals_Sandboxed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Plain_Player)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Plain_Sandboxed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
