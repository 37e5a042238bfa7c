// REF block compression against zlib on the shapes of data the game stores (the CRC-32 of stored
// blocks has its own bench). Throughput is in input (uncompressed) bytes; the counter "ratio" is
// uncompressed size / compressed size. The encoder runs on one thread, as zlib does, except in
// BM_RefEncodeAllThreads and BM_RefEncodeAllThreadsOverOne (one per processor, as the game
// encodes). The inputs are two spans long (height8 one span: one job, which one thread encodes
// whatever the threads), so two threads can at best halve the time.
//
// The process keeps the memory it frees, as the game sets its heap up at start-up: otherwise the
// C library gives a helper thread's heap back to the system after every encoding, and each one
// faults its span's work memory (some megabytes) in afresh, which the game never pays.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "os/heap.h"
#include "util/data/jn_crc.h"
#include "util/data/ref_compression.h"
#include "util/system/threads/jn_parallel_jobs.h"

namespace {

[[maybe_unused]] const bool gHeapKept = JNKeepFreedHeapMemory();

using Bytes = std::vector<uint8>;

enum Shape { kHeight8, kHeight16, kText, kExemplar, kRandom, kShapeCount };
const char* const kShapeNames[] = {"height8", "height16", "text", "exemplar", "random"};

constexpr int kGrid = 512; // cells on a side

// Rolling terrain in [0, 1) scaled to `top`, with a little noise of about `noise` units.
double Terrain(int x, int z, double top, double noise, std::mt19937& rng) {
    std::normal_distribution<double> jitter(0.0, noise);
    const double h = 0.5 + 0.25 * std::sin(x * 0.021) * std::cos(z * 0.017) +
                     0.15 * std::sin((x + 2 * z) * 0.053) + 0.05 * std::cos(x * 0.11 - z * 0.07);
    return std::clamp(h * top + jitter(rng), 0.0, top);
}

Bytes MakeCorpus(Shape shape) {
    std::mt19937 rng(1234 + shape);
    Bytes out;
    switch (shape) {
    case kHeight8:
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x)
                out.push_back(uint8(Terrain(x, z, 255, 0.6, rng)));
        break;
    case kHeight16:
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                const auto h = uint16(Terrain(x, z, 4000, 2.0, rng));
                out.push_back(uint8(h));
                out.push_back(uint8(h >> 8));
            }
        break;
    case kText: {
        const char* const words[] = {"the",      "city",      "power",  "plant",    "residential", "zone",
                                     "demand",   "traffic",   "water",  "pipe",     "budget",      "mayor",
                                     "low",      "medium",    "high",   "density",  "commercial",  "office",
                                     "industry", "pollution", "school", "hospital", "police",      "fire"};
        const char* const endings[] = {".\n", ", ", " ", " ", " ", ": "};
        while (out.size() < 512 * 1024) {
            std::string w = words[rng() % 24];
            if (rng() % 9 == 0)
                w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
            w += endings[rng() % 6];
            if (rng() % 17 == 0)
                w += std::to_string(rng() % 10000) + " ";
            out.insert(out.end(), w.begin(), w.end());
        }
        break;
    }
    case kExemplar:
        // Records of (property id, type, count, values); ids drawn from a few dozen, values mostly
        // small integers and floats that repeat between exemplars.
        while (out.size() < 512 * 1024) {
            const uint32 group = 0x27812800 + uint32(rng() % 8) * 0x10;
            const int properties = 8 + int(rng() % 24);
            for (int p = 0; p < properties; ++p) {
                uint8 rec[24];
                const uint32 id = group + uint32(rng() % 48) * 0x1000 + 0x21;
                const uint8 type = uint8(rng() % 3 == 0 ? 0x09 : 0x03);
                const uint32 count = rng() % 5 == 0 ? 3 : 1;
                store_le32(rec, id);
                rec[4] = type;
                rec[5] = uint8(count > 1 ? 0x80 : 0x00);
                size_t n = 6;
                for (uint32 i = 0; i < count; ++i) {
                    uint32 v;
                    if (type == 0x09) {
                        const float f = float(rng() % 40) * 0.25f;
                        std::memcpy(&v, &f, 4);
                    } else {
                        v = rng() % 4 == 0 ? uint32(rng()) : rng() % 100;
                    }
                    store_le32(rec + n, v);
                    n += 4;
                }
                out.insert(out.end(), rec, rec + n);
            }
        }
        break;
    case kRandom:
        out.resize(512 * 1024);
        for (auto& b : out)
            b = uint8(rng());
        break;
    default:
        break;
    }
    return out;
}

const Bytes& Corpus(int shape) {
    static std::vector<Bytes> corpora = [] {
        std::vector<Bytes> all;
        for (int s = 0; s < kShapeCount; ++s)
            all.push_back(MakeCorpus(Shape(s)));
        return all;
    }();
    return corpora[size_t(shape)];
}

void SetResult(benchmark::State& state, size_t input, size_t compressed) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input));
    state.counters["ratio"] = double(input) / double(compressed);
    state.SetLabel(kShapeNames[state.range(0)]);
}

// The CRC-32 of each mode's stream of each shape (normal, quick, fast): a change that is meant to
// make the encoder faster keeps its streams byte for byte.
constexpr uint32 kStreamCrcs[3][kShapeCount] = {
    {1404902784u, 3878914837u, 296894637u, 886010578u, 1744153570u},
    {550931696u, 1254448731u, 1365831642u, 4057377106u, 602142617u},
    {4079483388u, 642198411u, 2223916519u, 3901426692u, 1722317945u},
};

void RefEncode(benchmark::State& state, int quick, uint32 threads) {
    const Bytes& in = Corpus(int(state.range(0)));
    std::vector<char> out(in.size() * 15 / 10 + 1024);
    int32 n = 0;
    JNSetRefEncoderThreads(threads);
    for (auto _ : state) {
        n = encoderef(reinterpret_cast<const char*>(in.data()), int32(in.size()), out.data(), &quick);
        benchmark::DoNotOptimize(n);
    }
    JNSetRefEncoderThreads(0);
    const uint32 crc = nJNHash::CRC32(reinterpret_cast<const uint8*>(out.data()), uint32(n));
    if (crc != kStreamCrcs[quick][state.range(0)])
        state.SkipWithError("the stream is not the one this encoder has made so far");
    SetResult(state, in.size(), size_t(n));
}
void BM_RefEncode(benchmark::State& state) {
    RefEncode(state, 0, 1);
}
void BM_RefEncodeQuick(benchmark::State& state) {
    RefEncode(state, 1, 1);
}
// Fast mode, as saves compress their class records.
void BM_RefEncodeFast(benchmark::State& state) {
    RefEncode(state, kJNRefFast, 1);
}
void BM_RefEncodeAllThreads(benchmark::State& state) {
    RefEncode(state, 0, 0);
}

// All threads against one in the same run: batches of one encoding each, taken one after the other
// (which goes first alternating), so that both see the machine as it is at that moment. Counters:
// "x_one_thread", the median of one thread's time over all threads'; "threads", how many there
// were. Both make the same stream, checked. Run it on a given set of processors (taskset -c 0,1
// for two) to see what that many give.
void BM_RefEncodeAllThreadsOverOne(benchmark::State& state) {
    const Bytes& in = Corpus(int(state.range(0)));
    const int quick = 0;
    std::vector<char> one(in.size() * 15 / 10 + 1024), all(one.size());
    int32 oneLength = 0;
    int32 allLength = 0;
    auto encode = [&](uint32 threads, std::vector<char>& out, int32& length) {
        JNSetRefEncoderThreads(threads);
        length = encoderef(reinterpret_cast<const char*>(in.data()), int32(in.size()), out.data(), &quick);
        benchmark::DoNotOptimize(out.data());
    };
    std::vector<double> ratios;
    std::vector<double> alls;
    bool oneFirst = true;
    for (auto _ : state) {
        double oneSeconds = 0;
        if (oneFirst)
            oneSeconds = benchtiming::Seconds([&] { encode(1, one, oneLength); });
        const double allSeconds = benchtiming::Seconds([&] { encode(0, all, allLength); });
        if (!oneFirst)
            oneSeconds = benchtiming::Seconds([&] { encode(1, one, oneLength); });
        oneFirst = !oneFirst;
        ratios.push_back(oneSeconds / allSeconds);
        alls.push_back(allSeconds);
        state.SetIterationTime(allSeconds);
    }
    JNSetRefEncoderThreads(0);
    if (oneLength == 0 || oneLength != allLength ||
        std::memcmp(one.data(), all.data(), size_t(oneLength)) != 0)
        state.SkipWithError("all threads made another stream than one");
    state.counters["x_one_thread"] = benchtiming::Median(ratios);
    state.counters["threads"] = double(JNProcessorCount());
    state.SetLabel(kShapeNames[state.range(0)]);
}

void BM_RefDecode(benchmark::State& state) {
    const Bytes& in = Corpus(int(state.range(0)));
    std::vector<char> stream(in.size() * 15 / 10 + 1024);
    const int quick = 0;
    const int32 n =
        encoderef(reinterpret_cast<const char*>(in.data()), int32(in.size()), stream.data(), &quick);
    std::vector<char> out(in.size());
    for (auto _ : state) {
        const uint32 got = decoderef(stream.data(), uint32(n), nullptr, out.data(), uint32(out.size()));
        if (got != in.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetResult(state, in.size(), size_t(n));
}

// The decoder's slower roads: the one with byte arithmetic but no permutes (processors with AVX2
// but without AVX-512 VBMI), the one with byte shuffles alone (processors without AVX2), and the
// plain one (processors without SSSE3).
void RefDecodeOnRoad(benchmark::State& state, eJNRefDecodeRoad road) {
    if (!JNRefDecoderHasRoad(road)) {
        state.SkipWithError("the processor lacks this road");
        return;
    }
    JNRefDecoderLimitRoad(road);
    BM_RefDecode(state);
    JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPermutes);
}
void BM_RefDecodeStepsRoad(benchmark::State& state) {
    RefDecodeOnRoad(state, eJNRefDecodeRoad::kSteps);
}
void BM_RefDecodeShuffleRoad(benchmark::State& state) {
    RefDecodeOnRoad(state, eJNRefDecodeRoad::kShuffles);
}
void BM_RefDecodePlainRoad(benchmark::State& state) {
    RefDecodeOnRoad(state, eJNRefDecodeRoad::kPlain);
}

void Deflate(benchmark::State& state, int level) {
    const Bytes& in = Corpus(int(state.range(0)));
    std::vector<Bytef> out(compressBound(uLong(in.size())));
    uLongf n = 0;
    for (auto _ : state) {
        n = uLongf(out.size());
        if (compress2(out.data(), &n, in.data(), uLong(in.size()), level) != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetResult(state, in.size(), size_t(n));
}

// One class record of a saved city of a million objects, as the saved-city bench makes them (a few
// fields and two references, the next object's and one far away, ten classes): 100,000 entries,
// each its size, its CRC and its object id first (ids here follow the objects' order, not the order
// a save first meets them in); compressed in fast mode, as saves compress class records. About
// eight commands an entry, most of them short copies from the entry before. Range 0 is the road.
const Bytes& ClassRecord() {
    static const Bytes record = [] {
        constexpr uint32 kObjects = 100000;
        constexpr uint32 kClasses = 10;
        constexpr uint32 kCityObjects = kObjects * kClasses;
        Bytes out;
        for (uint32 k = 0; k < kObjects; ++k) {
            const uint32 index = k * kClasses;
            const uint32 next = (index + 1) % kCityObjects;
            const uint32 far = uint32((uint64(index) * 7919 + 1) % kCityObjects);
            uint8 entry[46] = {};
            store_le32(entry, sizeof entry);
            store_le32(entry + 8, index + 1);
            store_le16(entry + 12, 1);
            store_le32(entry + 14, index);
            const float x = float(index) * 0.25f;
            std::memcpy(entry + 18, &x, 4);
            store_le32(entry + 26, index * 2654435761u);
            store_le32(entry + 30, next + 1);
            store_le32(entry + 34, 0x7E5B0000 + next % kClasses);
            store_le32(entry + 38, far + 1);
            store_le32(entry + 42, 0x7E5B0000 + far % kClasses);
            store_le32(entry + 4, nJNHash::CRC32(entry + 8, sizeof entry - 8));
            out.insert(out.end(), entry, entry + sizeof entry);
        }
        return out;
    }();
    return record;
}

void BM_RefDecodeClassRecord(benchmark::State& state) {
    const auto road = eJNRefDecodeRoad(state.range(0));
    if (!JNRefDecoderHasRoad(road)) {
        state.SkipWithError("the processor lacks this road");
        return;
    }
    const Bytes& in = ClassRecord();
    std::vector<char> stream(in.size() * 15 / 10 + 1024);
    const int fast = kJNRefFast;
    const int32 n =
        encoderef(reinterpret_cast<const char*>(in.data()), int32(in.size()), stream.data(), &fast);
    std::vector<char> out(in.size());
    JNRefDecoderLimitRoad(road);
    for (auto _ : state) {
        const uint32 got = decoderef(stream.data(), uint32(n), nullptr, out.data(), uint32(out.size()));
        if (got != in.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPermutes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["ratio"] = double(in.size()) / double(n);
    const char* const roads[] = {"plain", "shuffles", "steps", "permutes"};
    state.SetLabel(roads[state.range(0)]);
}

void BM_Deflate1(benchmark::State& state) {
    Deflate(state, 1);
}
void BM_Deflate6(benchmark::State& state) {
    Deflate(state, 6);
}

void BM_Inflate(benchmark::State& state) {
    const Bytes& in = Corpus(int(state.range(0)));
    std::vector<Bytef> packed(compressBound(uLong(in.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, in.data(), uLong(in.size()), 6);
    std::vector<Bytef> out(in.size());
    for (auto _ : state) {
        uLongf got = uLongf(out.size());
        if (uncompress(out.data(), &got, packed.data(), n) != Z_OK || got != in.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetResult(state, in.size(), size_t(n));
}

// The AVX2 road against zlib's inflate in the same run: batches of one decode each, taken one
// after the other (which goes first alternating), so that both see the machine as it is at that
// moment. Counters: "x_inflate", the median of inflate's time over the road's; "road_GiBps", the
// road's speed at the median of its batches (input bytes). The ratio holds up on a loaded machine,
// where runs of either alone can differ by a quarter from one minute to the next.
void BM_RefDecodeStepsOverInflate(benchmark::State& state) {
    if (!JNRefDecoderHasRoad(eJNRefDecodeRoad::kSteps)) {
        state.SkipWithError("the processor lacks the road");
        return;
    }
    const Bytes& in = Corpus(int(state.range(0)));
    std::vector<char> stream(in.size() * 15 / 10 + 1024);
    const int quick = 0;
    const int32 n =
        encoderef(reinterpret_cast<const char*>(in.data()), int32(in.size()), stream.data(), &quick);
    std::vector<Bytef> packed(compressBound(uLong(in.size())));
    uLongf packedLength = uLongf(packed.size());
    compress2(packed.data(), &packedLength, in.data(), uLong(in.size()), 6);
    std::vector<char> out(in.size());
    bool failed = false;
    auto viaRoad = [&] {
        failed |= decoderef(stream.data(), uint32(n), nullptr, out.data(), uint32(out.size())) != in.size();
        benchmark::DoNotOptimize(out.data());
    };
    auto viaInflate = [&] {
        uLongf got = uLongf(out.size());
        failed |=
            uncompress(reinterpret_cast<Bytef*>(out.data()), &got, packed.data(), packedLength) != Z_OK ||
            got != in.size();
        benchmark::DoNotOptimize(out.data());
    };
    JNRefDecoderLimitRoad(eJNRefDecodeRoad::kSteps);
    std::vector<double> ratios;
    std::vector<double> roads;
    bool roadFirst = true;
    for (auto _ : state) {
        double road = 0;
        double inflate = 0;
        if (roadFirst)
            road = benchtiming::Seconds(viaRoad);
        inflate = benchtiming::Seconds(viaInflate);
        if (!roadFirst)
            road = benchtiming::Seconds(viaRoad);
        roadFirst = !roadFirst;
        ratios.push_back(inflate / road);
        roads.push_back(road);
        state.SetIterationTime(road);
    }
    JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPermutes);
    if (failed)
        state.SkipWithError("decode failed");
    state.counters["x_inflate"] = benchtiming::Median(ratios);
    state.counters["road_GiBps"] = double(in.size()) / benchtiming::Median(roads) / double(1u << 30);
    state.SetLabel(kShapeNames[state.range(0)]);
}

} // namespace

BENCHMARK(BM_RefEncode)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefEncodeQuick)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefEncodeFast)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefEncodeAllThreads)
    ->DenseRange(0, kShapeCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RefEncodeAllThreadsOverOne)
    ->DenseRange(0, kShapeCount - 1)
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate1)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate6)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefDecode)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefDecodeStepsRoad)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefDecodeShuffleRoad)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefDecodePlainRoad)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefDecodeClassRecord)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inflate)->DenseRange(0, kShapeCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefDecodeStepsOverInflate)
    ->DenseRange(0, kShapeCount - 1)
    ->Iterations(301)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
