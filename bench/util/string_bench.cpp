// The string formatter against the C library's snprintf, and UTF-8 to UTF-16 conversion against a
// plain decoding loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

// Values that change from one iteration to the next, so that nothing is folded away.
struct sValues {
    int i = 0;
    unsigned u = 0x1234u;
    double d = 1.0;
    unsigned k = 0;
    void Next() {
        i = i * 1103515245 + 12345;
        u += 0x9E3779B9u;
        d += 0.37;
        ++k;
    }
};

const char* const kWords[] = {"render", "simulation", "network", "caf\xC3\xA9", "audio"};

// A log line: time stamp, group, level, message with a few values.
constexpr const char* kLogLine = "%02d:%02d:%02d [%-10s] %3d: tile %d,%d cost %.2f id %08x %s";

// ---- Sprintf against snprintf: each case formats the same values into a string kept across
// iterations, or into a char buffer. ----

template <class tFormat> void RunSprintf(benchmark::State& state, tFormat format) {
    cJNString s;
    sValues v;
    for (auto _ : state) {
        v.Next();
        format(s, v);
        benchmark::DoNotOptimize(s.Data());
    }
}

template <class tFormat> void RunSnprintf(benchmark::State& state, tFormat format) {
    char buf[1024];
    sValues v;
    for (auto _ : state) {
        v.Next();
        format(buf, sizeof buf, v);
        benchmark::DoNotOptimize(buf);
    }
}

BENCHMARK_CAPTURE(RunSprintf, d, [](cJNString& s, const sValues& v) { s.Sprintf("%d", v.i); });
BENCHMARK_CAPTURE(RunSnprintf, d,
                  [](char* b, size_t n, const sValues& v) { std::snprintf(b, n, "%d", v.i); });
BENCHMARK_CAPTURE(RunSprintf, s, [](cJNString& s, const sValues& v) { s.Sprintf("%s", kWords[v.k % 5]); });
BENCHMARK_CAPTURE(RunSnprintf, s,
                  [](char* b, size_t n, const sValues& v) { std::snprintf(b, n, "%s", kWords[v.k % 5]); });
BENCHMARK_CAPTURE(RunSprintf, 08x, [](cJNString& s, const sValues& v) { s.Sprintf("%08x", v.u); });
BENCHMARK_CAPTURE(RunSnprintf, 08x,
                  [](char* b, size_t n, const sValues& v) { std::snprintf(b, n, "%08x", v.u); });
BENCHMARK_CAPTURE(RunSprintf, 2f, [](cJNString& s, const sValues& v) { s.Sprintf("%.2f", v.d); });
BENCHMARK_CAPTURE(RunSnprintf, 2f,
                  [](char* b, size_t n, const sValues& v) { std::snprintf(b, n, "%.2f", v.d); });
BENCHMARK_CAPTURE(RunSprintf, log_line, [](cJNString& s, const sValues& v) {
    s.Sprintf(kLogLine, 12, 34, 56, kWords[v.k % 5], 3, v.i & 255, (v.i >> 8) & 255, v.d, v.u,
              "placed road segment");
});
BENCHMARK_CAPTURE(RunSnprintf, log_line, [](char* b, size_t n, const sValues& v) {
    std::snprintf(b, n, kLogLine, 12, 34, 56, kWords[v.k % 5], 3, v.i & 255, (v.i >> 8) & 255, v.d, v.u,
                  "placed road segment");
});

// ---- UTF-8 to UTF-16 ----

std::string AsciiText() {
    std::string t;
    while (t.size() < 4096)
        t += "The quick brown fox jumps over the lazy dog; road 42 costs 1,250. ";
    return t;
}

// Mixed text: Latin letters with accents, Greek, CJK and a few characters above U+FFFF.
std::string MixedText() {
    std::string t;
    while (t.size() < 4096)
        t += "Caf\xC3\xA9 Stra\xC3\x9F"
             "e \xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x9D\xB1\xE4\xBA\xAC "
             "\xE2\x82\xAC 12 \xF0\x9F\x98\x80 road ";
    return t;
}

// A plain decoding loop: no overlong or range checks, one unit per character.
uint32 PlainDecode(const uint8* s, uint32 n, char16_t* out) {
    uint32 i = 0;
    uint32 o = 0;
    while (i < n) {
        const uint8 b = s[i];
        uint32 v;
        uint32 len;
        if (b < 0x80) {
            v = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            v = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            v = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            v = b & 0x07;
            len = 4;
        } else {
            break;
        }
        if (i + len > n)
            break;
        for (uint32 k = 1; k < len; ++k)
            v = (v << 6) | (s[i + k] & 0x3F);
        out[o++] = static_cast<char16_t>(v);
        i += len;
    }
    return o;
}

void RunConvert(benchmark::State& state, const std::string& text) {
    std::vector<char16_t> out(text.size());
    for (auto _ : state) {
        uint32 dstLen = static_cast<uint32>(out.size());
        benchmark::DoNotOptimize(ConvertStringEncoding(text.data(), static_cast<uint32>(text.size()),
                                                       kJNCodePageUTF8, out.data(), dstLen,
                                                       kJNCodePageUTF16));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void RunPlain(benchmark::State& state, const std::string& text) {
    std::vector<char16_t> out(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainDecode(reinterpret_cast<const uint8*>(text.data()),
                                             static_cast<uint32>(text.size()), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Convert_UTF8ToUTF16_Ascii(benchmark::State& state) {
    RunConvert(state, AsciiText());
}
void BM_PlainDecode_Ascii(benchmark::State& state) {
    RunPlain(state, AsciiText());
}
void BM_Convert_UTF8ToUTF16_Mixed(benchmark::State& state) {
    RunConvert(state, MixedText());
}
void BM_PlainDecode_Mixed(benchmark::State& state) {
    RunPlain(state, MixedText());
}

BENCHMARK(BM_Convert_UTF8ToUTF16_Ascii);
BENCHMARK(BM_PlainDecode_Ascii);
BENCHMARK(BM_Convert_UTF8ToUTF16_Mixed);
BENCHMARK(BM_PlainDecode_Mixed);

} // namespace
