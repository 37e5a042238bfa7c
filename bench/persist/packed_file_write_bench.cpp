// Writing a packed database file: 100,000 records of mixed sizes (16 bytes to 16 KiB, most of them
// small) written one by one and flushed, against writing the same bytes with plain write calls and
// one fsync. Compression is off in both, so the figure is the store's own cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/object/auto_ref_count.h"
#include "persist/packed/packed_file_segment.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRecords = 100000;

std::string PackedWriteBenchFolder() {
    static std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/packed_write_bench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    return folder;
}

// Sizes with many small records and a tail of large ones, the same every run.
const std::vector<uint32>& Sizes() {
    static const std::vector<uint32> sizes = [] {
        std::mt19937 random(12345);
        std::vector<uint32> out(kRecords);
        for (uint32& size : out) {
            const uint32 pick = random() % 100;
            size = pick < 70 ? 16 + random() % 240 : pick < 95 ? 256 + random() % 3840 : 4096 + random() % 12288;
        }
        return out;
    }();
    return sizes;
}

uint64 TotalBytes() {
    uint64 total = 0;
    for (uint32 size : Sizes())
        total += size;
    return total;
}

void BM_PackedFileWrite(benchmark::State& state) {
    const std::string path = PackedWriteBenchFolder() + "records.dat";
    std::vector<uint8> data(16384, 0xA5);
    for (auto _ : state) {
        unlink(path.c_str());
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cJNString(path.c_str()));
        segment->Open(true, true);
        segment->EnableCompressionForAllRecords(false);
        const auto& sizes = Sizes();
        for (uint32 i = 0; i < kRecords; ++i) {
            if (!segment->WriteRecord(cKWPersistResourceKey(0x1000 + i % 7, i / 7, i), data.data(), sizes[i]))
                state.SkipWithError("write failed");
        }
        if (!segment->Flush() || !segment->Close())
            state.SkipWithError("flush failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * TotalBytes()));
    unlink(path.c_str());
}
BENCHMARK(BM_PackedFileWrite)->Unit(benchmark::kMillisecond);

void BM_PlainWrites(benchmark::State& state) {
    const std::string path = PackedWriteBenchFolder() + "plain.bin";
    std::vector<uint8> data(16384, 0xA5);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (uint32 size : Sizes()) {
            if (write(fd, data.data(), size) != ssize_t(size))
                state.SkipWithError("write failed");
        }
        fsync(fd);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * TotalBytes()));
    unlink(path.c_str());
}
BENCHMARK(BM_PlainWrites)->Unit(benchmark::kMillisecond);

} // namespace
