// Decoding pictures through the image library against the bare libraries, in the same run, on the
// same files: a 2048 x 2048 photo-like picture written by our own PNG and JPEG writers, decoded
// through the image reader (file, module, rows of ARGB) and by libpng and libjpeg-turbo alone to
// the same ARGB layout. The goal is a library time within 1.1 times the bare one. BMP and Targa
// files of the same picture (32 and 24 bits, uncompressed) are decoded through the reader; their
// throughput is in file bytes (goal: 1 GB/s). The factory rows go on into a 32-bit pixel buffer.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "scratch_folder.h"
#include "util/io/jn_file.h"

namespace {

constexpr int32 kPictureSide = 2048;

// The picture: smooth shapes with a little grain, the kind photographs and rendered art have.
std::vector<uint8> PicturePhoto(bool alpha) {
    std::vector<uint8> argb(size_t(kPictureSide) * kPictureSide * 4);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grain(-3, 3);
    for (int32 y = 0; y < kPictureSide; ++y)
        for (int32 x = 0; x < kPictureSide; ++x) {
            uint8* p = argb.data() + (size_t(y) * kPictureSide + x) * 4;
            const double a = std::sin(x * 0.004) * std::cos(y * 0.003);
            const double b = std::sin((x + y) * 0.0021) + 0.3 * std::cos(x * 0.013 - y * 0.007);
            auto clamp = [](double v) { return uint8(v < 0 ? 0 : (v > 255 ? 255 : v)); };
            p[0] = alpha ? clamp(200 + 55 * a) : 255;
            p[1] = clamp(128 + 100 * a + grain(rng));
            p[2] = clamp(128 + 90 * b + grain(rng));
            p[3] = clamp(100 + 80 * (a - b) + grain(rng));
        }
    return argb;
}

// Writes the picture with one of the library's modules to a file in the run's own folder.
std::string PictureWrite(int32 format, const char* name, bool alpha, int32 storedBits, int32 quality) {
    const std::string path = benchscratch::PathOf(name);
    static const std::vector<uint8> opaque = PicturePhoto(false);
    static const std::vector<uint8> clear = PicturePhoto(true);
    GINFO info{};
    info.size = kDravoInfoSize;
    info.width = info.height = kPictureSide;
    info.bitsPerPixel = 32;
    info.storedBits = storedBits;
    info.alphaBits = alpha ? 8 : 0;
    info.redBits = info.greenBits = info.blueBits = 8;
    info.packing = quality > 0 ? 1 : 0;
    info.quality = quality;
    cJNFile file(path.c_str());
    file.Open(cIKWFile::kAccessWrite, cIKWFile::kCreateAlways, cIKWFile::kShareRead);
    DRAVO_setmodule(format);
    GINSTANCE* instance = nullptr;
    DRAVO_wopen(&instance, &file, nullptr, 1);
    DRAVO_write(instance, &info, (alpha ? clear : opaque).data(), kPictureSide * 4);
    DRAVO_wclose(instance);
    file.Close();
    return path;
}

const std::string& PicturePngPath() {
    static const std::string path = PictureWrite(kDravoFormatPNG, "veldrane_bench.png", false, 32, 0);
    return path;
}
const std::string& PictureJpegPath() {
    static const std::string path = PictureWrite(kDravoFormatJPEG, "veldrane_bench.jpg", false, 24, 90);
    return path;
}

int64 PictureFileSize(const std::string& path) {
    return int64(std::filesystem::file_size(path));
}

// Through the image reader, as the factory reads a file: open it, choose the module, read frame 0
// as ARGB rows.
void PictureReadThroughLibrary(const std::string& path, uint32 format, std::vector<uint8>& pixels) {
    cJNFile* file = new cJNFile(path.c_str());
    file->AddRef();
    file->Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead);
    file->SetBuffering(kDravoFileBuffering, 0); // as the factory opens its files
    auto* reader = new cKWDravoReader;
    reader->AddRef();
    reader->SetInput(file);
    uint32 frames = 0;
    if (!reader->BeginRead(format, frames))
        std::abort();
    cKWDravoInfo* info = reader->GetFrameInfo(0);
    const int64 rowBytes = DravoRowBytes(*info);
    pixels.resize(size_t(rowBytes * info->height));
    if (!reader->GetFramePixels(info, pixels.data(), uint32(rowBytes)))
        std::abort();
    reader->FreeGInfo(info);
    reader->EndRead();
    reader->Release();
    file->Release();
}

void BM_PngLibrary(benchmark::State& state) {
    std::vector<uint8> pixels;
    const std::string& path = PicturePngPath();
    for (auto _ : state) {
        PictureReadThroughLibrary(path, kDravoFormatPNG, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * PictureFileSize(PicturePngPath()));
}
BENCHMARK(BM_PngLibrary)->Unit(benchmark::kMillisecond);

// libpng alone, from a FILE, to the same ARGB rows.
void BM_PngBare(benchmark::State& state) {
    std::vector<uint8> pixels(size_t(kPictureSide) * kPictureSide * 4);
    std::vector<png_bytep> rows(kPictureSide);
    const std::string& path = PicturePngPath();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            std::abort();
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_read_update_info(png, info);
        for (int32 y = 0; y < kPictureSide; ++y)
            rows[size_t(y)] = pixels.data() + size_t(y) * kPictureSide * 4;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * PictureFileSize(PicturePngPath()));
}
BENCHMARK(BM_PngBare)->Unit(benchmark::kMillisecond);

void BM_JpegLibrary(benchmark::State& state) {
    std::vector<uint8> pixels;
    const std::string& path = PictureJpegPath();
    for (auto _ : state) {
        PictureReadThroughLibrary(path, kDravoFormatJPEG, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * PictureFileSize(PictureJpegPath()));
}
BENCHMARK(BM_JpegLibrary)->Unit(benchmark::kMillisecond);

// libjpeg-turbo alone, from a FILE, to the same ARGB rows.
void BM_JpegBare(benchmark::State& state) {
    std::vector<uint8> pixels(size_t(kPictureSide) * kPictureSide * 4);
    const std::string& path = PictureJpegPath();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_ARGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * kPictureSide * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * PictureFileSize(PictureJpegPath()));
}
BENCHMARK(BM_JpegBare)->Unit(benchmark::kMillisecond);

// Uncompressed BMP and Targa, 32 and 24 bits, through the reader.
void BM_Uncompressed(benchmark::State& state) {
    const int32 format = int32(state.range(0));
    const int32 bits = int32(state.range(1));
    const std::string name = std::string("veldrane_bench_") + std::to_string(bits) + (format == kDravoFormatBMP ? ".bmp" : ".tga");
    const std::string path = PictureWrite(format, name.c_str(), bits == 32, 32, 0);
    std::vector<uint8> pixels;
    for (auto _ : state) {
        PictureReadThroughLibrary(path, uint32(format), pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::string(format == kDravoFormatBMP ? "BMP " : "Targa ") + std::to_string(bits) + " bits");
    state.SetBytesProcessed(state.iterations() * PictureFileSize(path));
}
BENCHMARK(BM_Uncompressed)
    ->Args({kDravoFormatBMP, 32})
    ->Args({kDravoFormatBMP, 24})
    ->Args({kDravoFormatTGA, 32})
    ->Args({kDravoFormatTGA, 24})
    ->Unit(benchmark::kMillisecond);

// The whole load of the factory: the reader's rows converted into a 32-bit pixel buffer.
void BM_FactoryLoad(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? PicturePngPath() : PictureJpegPath();
    auto* factory = new cKWDravoFactory;
    factory->AddRef();
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    for (auto _ : state) {
        if (!factory->LoadFromFile(cJNString(path.c_str()), buffer, 9))
            std::abort();
        benchmark::DoNotOptimize(buffer->GetColorSurfaceBits());
    }
    state.SetLabel(state.range(0) == 0 ? "PNG into ARGB8888" : "JPEG into ARGB8888");
    buffer->Release();
    factory->Release();
}
BENCHMARK(BM_FactoryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
