// Shape files and their codecs: DXT1 and DXT5 decoding (goal: 500 Mpixel/s), the two DXT encoders
// on the same three textures made here (a photo-like, a UI-like and a gradient picture), with the
// PSNR of each as a counter (goal: the principal-axis encoder within 0.5 dB of the exhaustive one
// or better), and reading a 2048 x 2048 8888 shape file from memory through the module (goal:
// 1 GB/s of file).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_dxt_encoders.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/memory_file.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_writer.h"
#include "scratch_folder.h"
#include "util/io/jn_file.h"

namespace {

enum eTexture { kPhoto, kUi, kGradient };

std::vector<ARGB> Texture(eTexture kind, int32 side) {
    std::vector<ARGB> p(size_t(side) * side);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grain(-6, 6);
    const auto clamp = [](double v) { return uint8(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int32 y = 0; y < side; ++y)
        for (int32 x = 0; x < side; ++x) {
            ARGB& q = p[size_t(y) * side + x];
            switch (kind) {
            case kPhoto: {
                const double a = std::sin(x * 0.05) * std::cos(y * 0.04), b = std::sin((x + y) * 0.031);
                q = ARGB{255, clamp(120 + 90 * a + grain(rng)), clamp(110 + 70 * b + grain(rng)),
                         clamp(90 + 60 * (a - b) + grain(rng))};
                break;
            }
            case kUi: {
                // Panels, borders and a few flat colours, as window art has.
                const bool border = x % 64 < 2 || y % 48 < 2;
                const bool button = (x / 32 + y / 24) % 5 == 0;
                q = border   ? ARGB{255, 30, 30, 40}
                    : button ? ARGB{255, 200, 160, 40}
                             : ARGB{255, uint8(180 + (y % 48)), uint8(180 + (y % 48)), 210};
                break;
            }
            case kGradient:
                q = ARGB{uint8(x * 255 / side), uint8(x * 255 / side), uint8(y * 255 / side),
                         uint8((x + y) * 127 / side)};
                break;
            }
        }
    return p;
}

// The picture cut into consecutive 4 x 4 blocks, as the writer hands it to the encoders.
std::vector<ARGB> Blocked(const std::vector<ARGB>& p, int32 side) {
    std::vector<ARGB> b(p.size());
    for (int32 y = 0; y < side; ++y)
        for (int32 x = 0; x < side; ++x)
            b[size_t(((y / 4) * (side / 4) + x / 4) * 16 + (y % 4) * 4 + x % 4)] = p[size_t(y) * side + x];
    return b;
}

double Psnr(const std::vector<ARGB>& a, const std::vector<ARGB>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int d : {a[i].r - b[i].r, a[i].g - b[i].g, a[i].b - b[i].b})
            sum += double(d) * d;
    const double mse = sum / (3.0 * double(a.size()));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

constexpr int32 kDecodeSide = 1024;

std::vector<uint8> Stream(uint32 flags) {
    const std::vector<ARGB> blocks = Blocked(Texture(kPhoto, kDecodeSide), kDecodeSide);
    std::vector<uint8> s(size_t(DXT_streambytes(int64(blocks.size()) / 16, flags)));
    s.resize(size_t(S3TC_writestream(s.data(), blocks.data(), int64(blocks.size()) * 4, flags)));
    return s;
}

void DecodeBlocks(benchmark::State& state, uint32 flags) {
    const std::vector<uint8> s = Stream(flags);
    std::vector<ARGB> out(size_t(kDecodeSide) * kDecodeSide);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DXT_decode(out.data(), int64(out.size()) * 4, s.data(), int64(s.size())));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64(out.size()));
}

void DecodeRows(benchmark::State& state, uint32 flags) {
    const std::vector<uint8> s = Stream(flags);
    std::vector<ARGB> out(size_t(kDecodeSide) * kDecodeSide);
    const uint32 kind = uint32(s[0]) << 8 | s[1];
    for (auto _ : state) {
        benchmark::DoNotOptimize(DXT_decoderows(kind, 0, s.data() + 8, int64(s.size()) - 8, kDecodeSide, kDecodeSide,
                                                false, out.data(), kDecodeSide * 4));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64(out.size()));
}

void BM_Dxt1DecodeBlocks(benchmark::State& s) {
    DecodeBlocks(s, 0);
}
void BM_Dxt5DecodeBlocks(benchmark::State& s) {
    DecodeBlocks(s, kDXTEncodeDXT5);
}
void BM_Dxt1DecodeRows(benchmark::State& s) {
    DecodeRows(s, 0);
}
void BM_Dxt5DecodeRows(benchmark::State& s) {
    DecodeRows(s, kDXTEncodeDXT5);
}
BENCHMARK(BM_Dxt1DecodeBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5DecodeBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1DecodeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5DecodeRows)->Unit(benchmark::kMillisecond);

constexpr int32 kEncodeSide = 256;

// Encodes one of the textures as DXT1 with one encoder; the PSNR of the decoded picture is a
// counter, so both encoders' quality stands beside their speed.
void Encode(benchmark::State& state, bool exhaustive) {
    const eTexture kind = eTexture(state.range(0));
    const std::vector<ARGB> picture = Texture(kind, kEncodeSide);
    const std::vector<ARGB> blocks = Blocked(picture, kEncodeSide);
    std::vector<uint8> s(size_t(DXT_streambytes(int64(blocks.size()) / 16, 0)));
    for (auto _ : state) {
        const int64 n = exhaustive ? DXT_writestream(s.data(), blocks.data(), int64(blocks.size()) * 4, 0)
                                   : S3TC_writestream(s.data(), blocks.data(), int64(blocks.size()) * 4, 0);
        benchmark::DoNotOptimize(n);
    }
    std::vector<ARGB> back(blocks.size());
    DXT_decode(back.data(), int64(back.size()) * 4, s.data(), int64(s.size()));
    state.counters["PSNR"] = Psnr(blocks, back);
    state.SetItemsProcessed(state.iterations() * int64(picture.size()));
    state.SetLabel(kind == kPhoto ? "photo" : kind == kUi ? "ui" : "gradient");
}

void BM_EncodeExhaustivePairs(benchmark::State& s) {
    Encode(s, true);
}
void BM_EncodePrincipalAxis(benchmark::State& s) {
    Encode(s, false);
}
BENCHMARK(BM_EncodeExhaustivePairs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePrincipalAxis)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 8888 shape file read through the module: open, info, read; from memory (the
// goal's figure), or from a file in the temporary folder (the system's page cache copy included).
void ShapeRead8888(benchmark::State& state, bool fromDisk) {
    constexpr int32 side = 2048;
    const std::vector<ARGB> picture = Texture(kPhoto, side);
    GINFO info{};
    info.size = kDravoInfoSize;
    info.width = info.height = side;
    info.bitsPerPixel = 32;
    info.storedBits = 32;
    info.alphaBits = info.redBits = info.greenBits = info.blueBits = 8;
    ShapeList list(1);
    SHPWSetFrame(list, &info, picture.data(), side * 4, 0);
    std::vector<uint8> file;
    SHPWWriteBytes(list, file);
    const std::string path = benchscratch::PathOf("bench-8888.fsh");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::vector<ARGB> out(picture.size());
    cJNFile onDisk(path.c_str());
    onDisk.AddRef();
    onDisk.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead);
    cMemoryFile inMemory(file, cIKWFile::kAccessRead);
    cIKWFile& stream = fromDisk ? static_cast<cIKWFile&>(onDisk) : inMemory;
    DRAVO_setmodule(kDravoFormatFSH);
    for (auto _ : state) {
        GINSTANCE* instance = nullptr;
        if (DRAVO_open(&instance, &stream, nullptr, 0) != 1) {
            state.SkipWithError("the file did not open");
            break;
        }
        GINFO* frame = DRAVO_info(instance, 0);
        const int32 read = frame != nullptr ? DRAVO_read(instance, frame, out.data(), side * 4) : 0;
        gfree(frame);
        DRAVO_close(instance);
        if (read != 1) {
            state.SkipWithError("the frame was not read");
            break;
        }
    }
    if (std::memcmp(out.data(), picture.data(), out.size() * 4) != 0)
        state.SkipWithError("the frame read is not the picture written");
    onDisk.Close();
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * int64(file.size()));
}
void BM_ShapeRead8888FromMemory(benchmark::State& state) {
    ShapeRead8888(state, false);
}
void BM_ShapeRead8888FromFile(benchmark::State& state) {
    ShapeRead8888(state, true);
}
BENCHMARK(BM_ShapeRead8888FromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeRead8888FromFile)->Unit(benchmark::kMillisecond);

} // namespace
