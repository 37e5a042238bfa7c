// Reading a packed database file: a file of 100,000 records of mixed sizes (16 bytes to 16 KiB,
// most of them small) opened and every record read in the order of its index, against opening a
// plain file that holds the same record bytes one after the other and reading it with one read call
// per record. Both files sit in the page cache, so the figure is the store's own cost: the index
// read and checked at the open, the lookup of each key and the positioned read.
//
//   BM_PackedFileOpenAndRead/0: records stored plain; /1: the same records stored compressed
//   BM_PlainOpenAndReads:       the reference
//   BM_PackedOverPlain/0 and /1: the two in pairs, one right after the other and in turn which goes
//                               first, so that both see the machine as it is at that moment; the
//                               figure to read is `ratio`, the median of the pairs' ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "paired_timing.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/packed_record_sizes.h"
#include "util/text/jn_string.h"

namespace packedreadbench {
namespace {

using packedbench::kRecords;
using packedbench::Sizes;
using packedbench::TotalBytes;
constexpr uint32 kLargest = 16384;

cKWPersistResourceKey KeyOf(uint32 i) {
    return {0x1000 + i % 7, i / 7, i};
}

// Record bytes that compress about as the game's records do: short runs of words from a small
// vocabulary, with a record's own number among them.
std::vector<uint8> RecordBytes(uint32 i, uint32 size) {
    static const char* const kWords[] = {"zone ", "lot ", "road ", "tree ", "wealth ", "0x1000 ", "height "};
    std::vector<uint8> bytes;
    bytes.reserve(size);
    uint32 state = i * 2654435761u + 1;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        const std::string word = (state >> 16) % 5 == 0 ? std::to_string(i) + " " : kWords[(state >> 16) % 7];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(size);
    return bytes;
}

struct Files {
    Files() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veldrane_packed_read_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        packed[0] = folder + "/plain_records.dat";
        packed[1] = folder + "/compressed_records.dat";
        plain = folder + "/plain.bin";
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        cJNAutoRefCount<cKWDBSegmentPackedFile> segments[2] = {
            cJNAutoRefCount<cKWDBSegmentPackedFile>(new cKWDBSegmentPackedFile),
            cJNAutoRefCount<cKWDBSegmentPackedFile>(new cKWDBSegmentPackedFile)};
        for (int c = 0; c < 2 && ok; ++c) {
            const cJNString name(packed[c].c_str());
            ok = segments[c]->Init(1, &name, false) && segments[c]->Open(true, true) &&
                 segments[c]->EnableCompressionForAllRecords(c == 1);
        }
        for (uint32 i = 0; ok && i < kRecords; ++i) {
            const std::vector<uint8> bytes = RecordBytes(i, Sizes()[i]);
            ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                 segments[0]->WriteRecord(KeyOf(i), bytes.data(), uint32(bytes.size())) &&
                 segments[1]->WriteRecord(KeyOf(i), bytes.data(), uint32(bytes.size()));
            checksum += Checksum(bytes.data(), uint32(bytes.size()));
        }
        ok = ok && segments[0]->Close() && segments[1]->Close();
        if (fd >= 0)
            ok = ::close(fd) == 0 && ok;
        if (!ok) {
            std::fprintf(stderr, "cannot write the files under %s\n", folder.c_str());
            std::exit(1);
        }
        compressedBytes = std::filesystem::file_size(packed[1]);
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Every record must have been read whole: a sum over the bytes that a short or wrong read misses.
    static uint64 Checksum(const uint8* bytes, uint32 size) {
        return uint64(size) * 131 + bytes[0] + uint64(bytes[size / 2]) * 7 + uint64(bytes[size - 1]) * 13;
    }

    std::string folder;
    std::string packed[2];
    std::string plain;
    uint64 checksum = 0;
    uint64 compressedBytes = 0;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Opens the packed file read-only, as the game opens its data files, and reads every record.
uint64 OpenAndReadPacked(const std::string& path, std::vector<uint8>& buffer) {
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    const cJNString name(path.c_str());
    if (!segment->Init(1, &name, false) || !segment->Open(true, false))
        return 0;
    uint64 sum = 0;
    for (uint32 i = 0; i < kRecords; ++i) {
        uint32 size = kLargest;
        if (segment->ReadRecord(KeyOf(i), buffer.data(), size) == kJNInvalidSize || size == 0)
            return 0;
        sum += Files::Checksum(buffer.data(), size);
    }
    segment->Close();
    return sum;
}

uint64 OpenAndReadPlain(const std::string& path, std::vector<uint8>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint64 sum = 0;
    for (uint32 size : Sizes()) {
        if (::read(fd, buffer.data(), size) != ssize_t(size)) {
            sum = 0;
            break;
        }
        sum += Files::Checksum(buffer.data(), size);
    }
    ::close(fd);
    return sum;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations() * TotalBytes()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void BM_PackedFileOpenAndRead(benchmark::State& state) {
    Files& files = TheFiles();
    std::vector<uint8> buffer(kLargest);
    const std::string& path = files.packed[state.range(0)];
    for (auto _ : state) {
        if (OpenAndReadPacked(path, buffer) != files.checksum)
            state.SkipWithError("a record did not read back whole");
    }
    Report(state);
    if (state.range(0) == 1)
        state.counters["file_over_data"] = double(files.compressedBytes) / double(TotalBytes());
}
BENCHMARK(BM_PackedFileOpenAndRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainOpenAndReads(benchmark::State& state) {
    Files& files = TheFiles();
    std::vector<uint8> buffer(kLargest);
    for (auto _ : state) {
        if (OpenAndReadPlain(files.plain, buffer) != files.checksum)
            state.SkipWithError("a plain read came short");
    }
    Report(state);
}
BENCHMARK(BM_PlainOpenAndReads)->Unit(benchmark::kMillisecond);

void BM_PackedOverPlain(benchmark::State& state) {
    Files& files = TheFiles();
    std::vector<uint8> buffer(kLargest);
    const std::string& path = files.packed[state.range(0)];
    std::vector<double> ratios;
    bool packedFirst = true;
    for (auto _ : state) {
        uint64 packedSum = 0, plainSum = 0;
        double packed = 0, plain = 0;
        if (packedFirst)
            packed = benchtiming::Seconds([&] { packedSum = OpenAndReadPacked(path, buffer); });
        plain = benchtiming::Seconds([&] { plainSum = OpenAndReadPlain(files.plain, buffer); });
        if (!packedFirst)
            packed = benchtiming::Seconds([&] { packedSum = OpenAndReadPacked(path, buffer); });
        packedFirst = !packedFirst;
        if (packedSum != files.checksum || plainSum != files.checksum) {
            state.SkipWithError("a read came short");
            return;
        }
        ratios.push_back(packed / plain);
        state.SetIterationTime(packed);
    }
    state.counters["ratio"] = benchtiming::Median(ratios);
    Report(state);
}
BENCHMARK(BM_PackedOverPlain)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace packedreadbench
