// Writing a packed database file: 100,000 records of mixed sizes (16 bytes to 16 KiB, most of them
// small) written one by one and flushed, against writing the same bytes with plain write calls and
// one fsync. Compression is off in both, so the figure is the store's own cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/packed_record_sizes.h"
#include "scratch_folder.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

using packedbench::kRecords;
using packedbench::Sizes;
using packedbench::TotalBytes;

void BM_PackedFileWrite(benchmark::State& state) {
    const std::string path = benchscratch::PathOf("records.dat");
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
    const std::string path = benchscratch::PathOf("plain.bin");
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
