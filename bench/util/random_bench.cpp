// Draw rates of the system's generators against the standard engines of the same kind.
#include <benchmark/benchmark.h>

#include <random>

#include "util/system/random/jn_random.h"
#include "util/system/random/jn_random_super.h"

namespace {

constexpr int kBatch = 1024;

// Sums batches of draws, so that no draw can be optimised away; a draw's type is the sum's.
template <typename tDraw> void Draws(benchmark::State& state, tDraw draw) {
    for (auto _ : state) {
        decltype(draw()) sum = 0;
        for (int i = 0; i < kBatch; ++i)
            sum += draw();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_RandomSuperUint32(benchmark::State& state) {
    cJNRandomSuper r(4357);
    Draws(state, [&] { return r.RandomUint32Uniform(); });
}
BENCHMARK(BM_RandomSuperUint32);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 r(4357);
    Draws(state, [&] { return static_cast<uint32>(r()); });
}
BENCHMARK(BM_StdMt19937);

void BM_RandomSuperRange(benchmark::State& state) {
    cJNRandomSuper r(4357);
    Draws(state, [&] { return r.RandomUint32Uniform(1000); });
}
BENCHMARK(BM_RandomSuperRange);

void BM_StdMt19937Range(benchmark::State& state) {
    std::mt19937 r(4357);
    std::uniform_int_distribution<uint32> dist(0, 999);
    Draws(state, [&] { return dist(r); });
}
BENCHMARK(BM_StdMt19937Range);

void BM_RandomSuperDouble(benchmark::State& state) {
    cJNRandomSuper r(4357);
    Draws(state, [&] { return r.RandomDoubleUniform(); });
}
BENCHMARK(BM_RandomSuperDouble);

void BM_StdMt19937Double(benchmark::State& state) {
    std::mt19937 r(4357);
    std::uniform_real_distribution<double> dist(0.0, 1.0);
    Draws(state, [&] { return dist(r); });
}
BENCHMARK(BM_StdMt19937Double);

void BM_RandomLcgUint32(benchmark::State& state) {
    cJNRandom r(1);
    Draws(state, [&] { return r.RandomUint32Uniform(); });
}
BENCHMARK(BM_RandomLcgUint32);

void BM_StdMinstdRand(benchmark::State& state) {
    std::minstd_rand r(1);
    Draws(state, [&] { return static_cast<uint32>(r()); });
}
BENCHMARK(BM_StdMinstdRand);

void BM_RandomLcgDouble(benchmark::State& state) {
    cJNRandom r(1);
    Draws(state, [&] { return r.RandomDoubleUniform(); });
}
BENCHMARK(BM_RandomLcgDouble);

void BM_RandomLcgGaussian(benchmark::State& state) {
    cJNRandom r(1);
    Draws(state, [&] { return r.RandomDoubleGaussian(); });
}
BENCHMARK(BM_RandomLcgGaussian);

void BM_StdNormalMinstd(benchmark::State& state) {
    std::minstd_rand r(1);
    std::normal_distribution<double> dist;
    Draws(state, [&] { return dist(r); });
}
BENCHMARK(BM_StdNormalMinstd);

} // namespace
