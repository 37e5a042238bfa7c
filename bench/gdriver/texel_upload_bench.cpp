// Texture uploads through the 3D driver on Mesa (SDL's offscreen video driver): a 1024 x 1024
// texture of each source layout converted by the driver's converter and uploaded into its GL texture
// (the upload happens at the first draw that samples it), against glTexImage2D of the same texels
// already in the GL's native 32-bit layout; and the conversion alone, in texels a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdriver/offscreen_gl_driver.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/texel_conversion.h"
#include "gdriver/gl/gl_functions.h"
#include "gfx2d/texture/dxt_row_decoder.h"
#include "platform/desktop/display.h"

namespace texel_bench {

using namespace nKGLDX7;

constexpr uint32 kSide = 1024;
constexpr uint64 kTexels = uint64(kSide) * kSide;

struct Layout {
    const char* name;
    eSupportedSourceFormat source;
    eGDTextureFormat format;
    eGDType type;
    eGDInternalTextureFormat internal; // the texture it is uploaded into
};

constexpr Layout kLayouts[] = {
    {"ARGB8888", kSource8888ARGB, kGDTexFormatBGRA, kGDTypeUnsignedByte, kGDInternalRGBA8},
    {"ABGR8888", kSource8888ABGR, kGDTexFormatRGBA, kGDTypeUnsignedByte, kGDInternalRGBA8},
    {"RGB888 (B, G, R)", kSource888RGB, kGDTexFormatBGR, kGDTypeUnsignedByte, kGDInternalRGBA8},
    {"BGR888 (R, G, B)", kSource888BGR, kGDTexFormatRGB, kGDTypeUnsignedByte, kGDInternalRGBA8},
    {"ARGB4444", kSource4444ARGB, kGDTexFormatBGRA, kGDTypeUnsignedShort4444Rev, kGDInternalRGBA8},
    {"ABGR4444", kSource4444ABGR, kGDTexFormatRGBA, kGDTypeUnsignedShort4444Rev, kGDInternalRGBA8},
    {"ARGB1555", kSource1555ARGB, kGDTexFormatBGRA, kGDTypeUnsignedShort1555Rev, kGDInternalRGBA8},
    {"ABGR1555", kSource1555ABGR, kGDTexFormatRGBA, kGDTypeUnsignedShort1555Rev, kGDInternalRGBA8},
    {"RGB565", kSource565RGB, kGDTexFormatBGR, kGDTypeUnsignedShort565Rev, kGDInternalRGBA8},
    {"BGR565", kSource565BGR, kGDTexFormatRGB, kGDTypeUnsignedShort565Rev, kGDInternalRGBA8},
    {"DXT1 as blocks", kSourceDXT1, kGDTexFormatDXT1, kGDTypeUnsignedByte, kGDInternalDXT1},
    {"DXT3 as blocks", kSourceDXT3, kGDTexFormatDXT3, kGDTypeUnsignedByte, kGDInternalDXT3},
    {"DXT5 as blocks", kSourceDXT5, kGDTexFormatDXT5, kGDTypeUnsignedByte, kGDInternalDXT5},
    {"DXT1 decoded", kSourceDXT1, kGDTexFormatDXT1, kGDTypeUnsignedByte, kGDInternalRGBA8},
    {"DXT5 decoded", kSourceDXT5, kGDTexFormatDXT5, kGDTypeUnsignedByte, kGDInternalRGBA8},
    // What a context without S3TC does with DXT textures: the DXT1 preference falls back on 1-5-5-5,
    // the DXT3 and DXT5 ones on 4-4-4-4, and the blocks are decoded into those.
    {"DXT1 decoded into 1-5-5-5 (no S3TC)", kSourceDXT1, kGDTexFormatDXT1, kGDTypeUnsignedByte,
     kGDInternalRGB5A1},
    {"DXT5 decoded into 4-4-4-4 (no S3TC)", kSourceDXT5, kGDTexFormatDXT5, kGDTypeUnsignedByte,
     kGDInternalRGBA4},
};
constexpr int kLayoutCount = int(sizeof kLayouts / sizeof kLayouts[0]);

std::vector<uint8> SourceTexels(eSupportedSourceFormat source) {
    const uint64 bytes = IsCompressedSource(source) ? kTexels / 16 * GetSourceBlockBytes(source)
                                                    : kTexels * GetSourceFormatNumBits(source) / 8;
    std::vector<uint8> data(bytes);
    std::mt19937 random(1024);
    for (uint8& b : data)
        b = uint8(random());
    return data;
}

struct Uploads {
    Uploads() {
        driver = benchgl::StartOffscreenDriver(error);
        if (!error.empty())
            return;
        GL().GenTextures(1, &reference);
        driver->Flush();
    }
    ~Uploads() {
        if (driver) {
            driver->Shutdown();
            driver->Release();
        }
        platform::StopDisplay();
    }
    // One small triangle sampling the texture: the driver uploads a changed texture before it draws.
    void Sample(uint32 texture) {
        static const sVF_V3F_C4UB_T2F triangle[3] = {{0, 0, 0.5f, 0xffffffffu, 0, 0},
                                                     {2, 0, 0.5f, 0xffffffffu, 1, 0},
                                                     {0, 2, 0.5f, 0xffffffffu, 0, 1}};
        driver->TexStage(0);
        driver->BindTexture(kGDTexture2D, texture);
        driver->Enable(kGDStateTexturing);
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, triangle);
        driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        driver->ColorMask(true);
        GL().Finish();
    }

    cIKWGDriver* driver = nullptr;
    GLuint reference = 0;
    std::string error;
};

Uploads& TheUploads() {
    static Uploads uploads;
    return uploads;
}

void BM_ConvertAndUpload(benchmark::State& state) {
    Uploads& uploads = TheUploads();
    if (!uploads.error.empty()) {
        state.SkipWithError(uploads.error.c_str());
        return;
    }
    const Layout& layout = kLayouts[state.range(0)];
    state.SetLabel(layout.name);
    const std::vector<uint8> data = SourceTexels(layout.source);
    cIKWGDriver& driver = *uploads.driver;
    const uint32 texture = driver.CreateTexture(layout.internal, kSide, kSide, 1, kGDTextureHintNone);
    if (!driver.LoadTextureLevel(texture, 0, 0, 0, kSide, kSide, layout.format, layout.type, 0,
                                 data.data())) {
        state.SkipWithError("the driver refused the upload");
        return;
    }
    uploads.Sample(texture);
    for (auto _ : state) {
        driver.LoadTextureLevel(texture, 0, 0, 0, kSide, kSide, layout.format, layout.type, 0, data.data());
        uploads.Sample(texture);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTexels));
    driver.DeleteTextures(1, &texture);
}
BENCHMARK(BM_ConvertAndUpload)->DenseRange(0, kLayoutCount - 1)->Unit(benchmark::kMillisecond);

// Native 0xAARRGGBB texels into a GL texture of `internal` format: each round a whole image
// (glTexImage2D) or, with `replace`, the level replaced in place once the texture exists. A texture
// of its own (`own`) is made and deleted around the rounds; otherwise the shared reference is used.
void TimeNativeUploads(benchmark::State& state, GLint internal, bool replace, bool own) {
    Uploads& uploads = TheUploads();
    if (!uploads.error.empty()) {
        state.SkipWithError(uploads.error.c_str());
        return;
    }
    const std::vector<uint8> data = SourceTexels(kSource8888ARGB);
    const sGLFunctions& gl = GL();
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = uploads.reference;
    if (own)
        gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    if (replace)
        gl.TexImage2D(GL_TEXTURE_2D, 0, internal, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, data.data());
    for (auto _ : state) {
        if (replace)
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, data.data());
        else
            gl.TexImage2D(GL_TEXTURE_2D, 0, internal, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                          data.data());
        gl.Finish();
    }
    gl.BindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (own)
        gl.DeleteTextures(1, &texture);
    state.SetItemsProcessed(int64_t(state.iterations() * kTexels));
}

// The reference: native texels straight into a GL texture.
void BM_NativeTexImage2D(benchmark::State& state) {
    TimeNativeUploads(state, GL_RGBA8, false, false);
}
BENCHMARK(BM_NativeTexImage2D)->Unit(benchmark::kMillisecond);

// The same native texels replacing the texture's level in place, as the driver does once the
// texture exists.
void BM_NativeTexSubImage2D(benchmark::State& state) {
    TimeNativeUploads(state, GL_RGBA8, true, false);
}
BENCHMARK(BM_NativeTexSubImage2D)->Unit(benchmark::kMillisecond);

// The same native texels into a texture made as plain GL_RGBA, as the driver makes its 32-bit
// textures with alpha: the GL keeps the layout it is given and the upload is a copy. Asked for as
// GL_RGBA8 (the reference above), Mesa swaps the bytes of every texel.
void BM_NativeTexSubImage2DUnsized(benchmark::State& state) {
    TimeNativeUploads(state, GL_RGBA, true, true);
}
BENCHMARK(BM_NativeTexSubImage2DUnsized)->Unit(benchmark::kMillisecond);

// The sampling draw alone, the texture unchanged: what every ConvertAndUpload iteration adds to its
// upload.
void BM_SampleUnchanged(benchmark::State& state) {
    Uploads& uploads = TheUploads();
    if (!uploads.error.empty()) {
        state.SkipWithError(uploads.error.c_str());
        return;
    }
    const std::vector<uint8> data = SourceTexels(kSource8888ARGB);
    cIKWGDriver& driver = *uploads.driver;
    const uint32 texture = driver.CreateTexture(kGDInternalRGBA8, kSide, kSide, 1, kGDTextureHintNone);
    driver.LoadTextureLevel(texture, 0, 0, 0, kSide, kSide, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, data.data());
    uploads.Sample(texture);
    for (auto _ : state)
        uploads.Sample(texture);
    driver.DeleteTextures(1, &texture);
}
BENCHMARK(BM_SampleUnchanged)->Unit(benchmark::kMillisecond);

// The conversion alone, into the texture's device format (the same blocks for the compressed ones).
void BM_Convert(benchmark::State& state) {
    const Layout& layout = kLayouts[state.range(0)];
    state.SetLabel(layout.name);
    const uint32 dest = layout.internal == kGDInternalRGBA8    ? kDestARGB8
                        : layout.internal == kGDInternalRGB5A1 ? kDestARGB1555
                        : layout.internal == kGDInternalRGBA4  ? kDestARGB4444
                        : layout.internal == kGDInternalDXT1   ? kDestDXT1
                        : layout.internal == kGDInternalDXT3   ? kDestDXT3
                                                               : kDestDXT5;
    const tTexelConverter convert = Init_FindTextureConverter(layout.source, dest);
    const std::vector<uint8> data = SourceTexels(layout.source);
    std::vector<uint32> out(kTexels);
    const bool blocks = IsCompressedDest(dest);
    const int32 destPitch = int32(kSide * (dest == kDestARGB8 ? 4 : 2));
    const int32 sourcePitch = int32(kSide * GetSourceFormatNumBits(layout.source) / 8);
    for (auto _ : state) {
        if (blocks)
            convert(out.data(), data.data(), int32(data.size()), int32(data.size()), int32(data.size()), 1);
        else
            convert(out.data(), data.data(), destPitch, sourcePitch, int32(kSide), int32(kSide));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTexels));
}
BENCHMARK(BM_Convert)->DenseRange(0, kLayoutCount - 1)->Unit(benchmark::kMicrosecond);

// Whole DXT1 and DXT5 pictures decoded into 32-bit texels on one thread, by the decoder's two roads:
// SSE2 (range 1 = 0) and SSSE3 (range 1 = 1, the same as SSE2 where the processor lacks it).
void BM_DecodeOnOneThread(benchmark::State& state) {
    const bool dxt5 = state.range(0) == 1;
    DxtRowDecoderAllowSsse3(state.range(1) == 1);
    state.SetLabel(std::string(dxt5 ? "DXT5" : "DXT1") + (DxtRowDecoderUsesSsse3() ? ", SSSE3" : ", SSE2"));
    const std::vector<uint8> data = SourceTexels(dxt5 ? kSourceDXT5 : kSourceDXT1);
    std::vector<uint32> out(kTexels);
    const size_t blockBytes = dxt5 ? 16 : 8;
    for (auto _ : state) {
        const uint8* block = data.data();
        for (uint32 by = 0; by < kSide / 4; ++by)
            for (uint32 bx = 0; bx < kSide / 4; ++bx, block += blockBytes) {
                uint8* at = reinterpret_cast<uint8*>(out.data() + size_t(by) * 4 * kSide + bx * 4);
                if (dxt5)
                    DxtDecodeDxt5BlockToWords(block, at, kSide * 4);
                else
                    DxtDecodeDxt1BlockToWords(block, at, kSide * 4);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    DxtRowDecoderAllowSsse3(true);
    state.SetItemsProcessed(int64_t(state.iterations() * kTexels));
}
BENCHMARK(BM_DecodeOnOneThread)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A plain copy of the 32-bit texels: the bound the converters are held against.
void BM_MemcpyOf32BitTexels(benchmark::State& state) {
    const std::vector<uint8> data = SourceTexels(kSource8888ARGB);
    std::vector<uint8> out(data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTexels));
}
BENCHMARK(BM_MemcpyOf32BitTexels)->Unit(benchmark::kMicrosecond);

} // namespace texel_bench
