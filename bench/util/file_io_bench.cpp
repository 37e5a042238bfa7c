// Sequential file reading and writing through cJNFile at several buffer sizes against stdio, and
// wildcard matching on patterns with many stars.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"

namespace {

constexpr uint32 kFileSize = 8 << 20;
constexpr uint32 kChunk = 64; // the size of a typical record field write

std::string BenchFolder() {
    static std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/jnfile_bench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    return folder;
}

void BM_JNFileWrite(benchmark::State& state) {
    const std::string path = BenchFolder() + "write.bin";
    const std::vector<char> chunk(kChunk, 'x');
    for (auto _ : state) {
        cJNFile file(path.c_str());
        file.SetBuffering(static_cast<uint32>(state.range(0)), static_cast<uint32>(state.range(0)));
        file.Open(cJNFile::kAccessWrite, cJNFile::kCreateAlways, cJNFile::kShareNone);
        for (uint32 done = 0; done < kFileSize; done += kChunk)
            file.Write(chunk.data(), kChunk);
        file.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    unlink(path.c_str());
}
BENCHMARK(BM_JNFileWrite)->Arg(512)->Arg(65536)->Arg(2048000)->Unit(benchmark::kMillisecond);

void BM_StdioWrite(benchmark::State& state) {
    const std::string path = BenchFolder() + "fwrite.bin";
    const std::vector<char> chunk(kChunk, 'x');
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        for (uint32 done = 0; done < kFileSize; done += kChunk)
            std::fwrite(chunk.data(), 1, kChunk, f);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    unlink(path.c_str());
}
BENCHMARK(BM_StdioWrite)->Unit(benchmark::kMillisecond);

void MakeReadFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::vector<char> block(1 << 20, 'r');
    for (uint32 done = 0; done < kFileSize; done += block.size())
        std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
}

void BM_JNFileRead(benchmark::State& state) {
    const std::string path = BenchFolder() + "read.bin";
    MakeReadFile(path);
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        cJNFile file(path.c_str());
        file.SetBuffering(static_cast<uint32>(state.range(0)), static_cast<uint32>(state.range(0)));
        file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead);
        for (uint32 done = 0; done < kFileSize; done += kChunk)
            file.Read(chunk.data(), kChunk);
        file.Close();
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    unlink(path.c_str());
}
BENCHMARK(BM_JNFileRead)->Arg(512)->Arg(65536)->Arg(2048000)->Unit(benchmark::kMillisecond);

void BM_StdioRead(benchmark::State& state) {
    const std::string path = BenchFolder() + "fread.bin";
    MakeReadFile(path);
    std::vector<char> chunk(kChunk);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        for (uint32 done = 0; done < kFileSize; done += kChunk)
            benchmark::DoNotOptimize(std::fread(chunk.data(), 1, kChunk, f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    unlink(path.c_str());
}
BENCHMARK(BM_StdioRead)->Unit(benchmark::kMillisecond);

// n stars before a final byte that never matches: plain backtracking would need exponential time.
void BM_MatchPatternManyStars(benchmark::State& state) {
    std::string pattern;
    for (int64_t i = 0; i < state.range(0); ++i)
        pattern += "*a";
    pattern += "b";
    const std::string text(256, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchPattern(text.c_str(), pattern.c_str()));
}
BENCHMARK(BM_MatchPatternManyStars)->Arg(2)->Arg(16)->Arg(64);

void BM_MatchPatternTypical(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchPattern("residential_lot_highwealth_04.dat", "*_lot_*.dat"));
}
BENCHMARK(BM_MatchPatternTypical);

} // namespace
