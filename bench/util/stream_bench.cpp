// 32-bit values written to and read from the memory streams, against a plain memcpy loop over the
// same buffer and the same loop checking the room before each value (goal: within 1.5 times). The "Interface" cases call through cIKWOStream/cIKWIStream
// as serialisable objects do; the others hold the concrete stream type, whose inline operations the
// compiler can see; the "Array" cases move all the values with one call.
//
// The reference loops copy one value at a time, as a stream does. They copy with the compiler's
// own memcpy: with the checked C library memcpy, which the build's fortified headers choose where
// the compiler cannot tell the destination's size (a vector's buffer), every four-byte copy was a
// call, and the "plain" loop measured that call rather than the copy. The write loop is also kept
// from being turned into one C library memcpy of the block: on processors where the library moves
// blocks of a few KiB with its string-move instruction that took thirty times as long as the loop,
// which would make a yardstick of the library rather than of copying values.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/io/jn_mem_stream.h"

namespace {

constexpr uint32 kValues = 4096;

std::vector<uint32> Values() {
    std::vector<uint32> values(kValues);
    uint32 x = 12345;
    for (uint32& v : values) {
        x = x * 1664525u + 1013904223u;
        v = x;
    }
    return values;
}

void Count(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * 4);
}

#if defined(__clang__)
__attribute__((no_builtin("memcpy")))
#endif
void BM_Write32_Memcpy(benchmark::State& state) {
    const std::vector<uint32> values = Values();
    std::vector<uint8> buffer(kValues * 4);
    for (auto _ : state) {
        uint8* out = buffer.data();
        for (const uint32 v : values) {
            __builtin_memcpy(out, &v, 4);
            out += 4;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Write32_Memcpy);

// The same copy with the room check any growable writer needs before each value: the loop can no
// longer be turned into one block copy. A yardstick for the per-value cost of checking.
void BM_Write32_CheckedMemcpy(benchmark::State& state) {
    const std::vector<uint32> values = Values();
    std::vector<uint8> buffer(kValues * 4);
    uint8* limit = buffer.data() + buffer.size();
    benchmark::DoNotOptimize(limit);
    for (auto _ : state) {
        uint8* out = buffer.data();
        for (const uint32 v : values) {
            if (limit - out < 4)
                break;
            __builtin_memcpy(out, &v, 4);
            out += 4;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Write32_CheckedMemcpy);

void BM_Write32_MemOStream(benchmark::State& state) {
    const std::vector<uint32> values = Values();
    cJNMemOStream out;
    out.Reserve(kValues * 4);
    for (auto _ : state) {
        out.Clear();
        for (const uint32 v : values)
            out.SetUint32(v);
        benchmark::DoNotOptimize(out.GetData());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Write32_MemOStream);

void BM_Write32_MemOStreamArray(benchmark::State& state) {
    const std::vector<uint32> values = Values();
    cJNMemOStream out;
    out.Reserve(kValues * 4);
    for (auto _ : state) {
        out.Clear();
        out.SetUint32Array(values.data(), kValues);
        benchmark::DoNotOptimize(out.GetData());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Write32_MemOStreamArray);

void BM_Write32_MemOStreamInterface(benchmark::State& state) {
    const std::vector<uint32> values = Values();
    cJNMemOStream out;
    out.Reserve(kValues * 4);
    cIKWOStream* stream = &out;
    benchmark::DoNotOptimize(stream);
    for (auto _ : state) {
        out.Clear();
        for (const uint32 v : values)
            stream->SetUint32(v);
        benchmark::DoNotOptimize(out.GetData());
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_Write32_MemOStreamInterface);

std::vector<uint8> Encoded() {
    cJNMemOStream out;
    for (const uint32 v : Values())
        out.SetUint32(v);
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void BM_Read32_Memcpy(benchmark::State& state) {
    const std::vector<uint8> buffer = Encoded();
    for (auto _ : state) {
        uint32 sum = 0;
        const uint8* in = buffer.data();
        for (uint32 i = 0; i < kValues; ++i, in += 4) {
            uint32 v;
            __builtin_memcpy(&v, in, 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}
BENCHMARK(BM_Read32_Memcpy);

// The same read with the check any reader of stored bytes needs before each value (the bytes may
// end early): the yardstick for the per-value cost of reading one value at a time, as the write
// case has one. The unchecked loop above is summed in vector registers, which no per-value reader
// of untrusted bytes can do.
void BM_Read32_CheckedMemcpy(benchmark::State& state) {
    const std::vector<uint8> buffer = Encoded();
    const uint8* end = buffer.data() + buffer.size();
    benchmark::DoNotOptimize(end);
    for (auto _ : state) {
        uint32 sum = 0;
        const uint8* in = buffer.data();
        for (uint32 i = 0; i < kValues; ++i, in += 4) {
            if (end - in < 4)
                break;
            uint32 v;
            __builtin_memcpy(&v, in, 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}
BENCHMARK(BM_Read32_CheckedMemcpy);

void BM_Read32_MemIStream(benchmark::State& state) {
    const std::vector<uint8> buffer = Encoded();
    cJNMemIStream in(buffer.data(), static_cast<uint32>(buffer.size()));
    for (auto _ : state) {
        in.Attach(buffer.data(), static_cast<uint32>(buffer.size()));
        uint32 sum = 0;
        for (uint32 i = 0; i < kValues; ++i) {
            uint32 v = 0;
            in.GetUint32(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}
BENCHMARK(BM_Read32_MemIStream);

// All the values with one read into an array, then summed as the other cases sum them.
void BM_Read32_MemIStreamArray(benchmark::State& state) {
    const std::vector<uint8> buffer = Encoded();
    cJNMemIStream in(buffer.data(), static_cast<uint32>(buffer.size()));
    std::vector<uint32> values(kValues);
    for (auto _ : state) {
        in.Attach(buffer.data(), static_cast<uint32>(buffer.size()));
        in.GetUint32Array(values.data(), kValues);
        uint32 sum = 0;
        for (const uint32 v : values)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}
BENCHMARK(BM_Read32_MemIStreamArray);

void BM_Read32_MemIStreamInterface(benchmark::State& state) {
    const std::vector<uint8> buffer = Encoded();
    cJNMemIStream in(buffer.data(), static_cast<uint32>(buffer.size()));
    cIKWIStream* stream = &in;
    benchmark::DoNotOptimize(stream);
    for (auto _ : state) {
        in.Attach(buffer.data(), static_cast<uint32>(buffer.size()));
        uint32 sum = 0;
        for (uint32 i = 0; i < kValues; ++i) {
            uint32 v = 0;
            stream->GetUint32(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}
BENCHMARK(BM_Read32_MemIStreamInterface);

} // namespace
