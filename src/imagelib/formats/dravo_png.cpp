// libpng recovers from errors with longjmp: the functions that call setjmp below hold no object with
// a destructor, and every value they read after a jump lives in memory that outlives the jump.
#include "imagelib/formats/dravo_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"

namespace dravo_png {

constexpr char kModule[] = "PNG";
// The pHYs chunk counts pixels per metre.
constexpr double kMetresPerInch = 0.0254;
constexpr uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The most an ancillary chunk may take in memory, and the most libpng is given in one block (its
// rows and chunk buffers; the image itself goes straight into the caller's rows). libpng only
// warns about a chunk over the first limit and then asks for memory for it anyway, clearing what it
// gets, so the second limit is what keeps a chunk that claims a gigabyte from costing one.
constexpr png_alloc_size_t kPngChunkMostBytes = png_alloc_size_t(8) << 20;
constexpr png_alloc_size_t kPngMostAllocation = png_alloc_size_t(16) << 20;

const tDravoModuleFacts kFacts = {{'G', 'N', 'P', '\0'},
                                  0xD7C50000,
                                  0,
                                  100,
                                  {"GNP"},
                                  {".png"},
                                  "1.10",
                                  "PNG",
                                  "PNG",
                                  "Portable Network Graphics",
                                  {0, 0, 0, 0}};

// libpng's objects of an open read instance.
struct ReadState {
    png_structp png;
    png_infop info;
};

void ErrorFn(png_structp png, png_const_charp message) {
    DravoFail(kModule, message != nullptr ? message : "libpng error");
    png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp) {}

png_voidp MallocFn(png_structp, png_alloc_size_t size) {
    return size <= kPngMostAllocation ? galloc(int64(size)) : nullptr;
}

void FreeFn(png_structp, png_voidp pointer) {
    gfree(pointer);
}

void ReadData(png_structp png, png_bytep buffer, size_t length) {
    auto stream = static_cast<GSTREAM>(png_get_io_ptr(png));
    if (!greadall(stream, buffer, int64(length)))
        png_error(png, "Read Error");
}

void WriteData(png_structp png, png_bytep buffer, size_t length) {
    auto stream = static_cast<GSTREAM>(png_get_io_ptr(png));
    if (!gwriteall(stream, buffer, int64(length)))
        png_error(png, "Write Error");
}

void FlushData(png_structp) {}

png_structp NewReader(GSTREAM stream) {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &ErrorFn, &WarningFn, nullptr,
                                               &MallocFn, &FreeFn);
    if (png == nullptr)
        return nullptr;
    png_set_read_fn(png, stream, &ReadData);
    png_set_user_limits(png, uint32(kDravoMaxSide), uint32(kDravoMaxSide));
    // Ancillary chunks (profiles, text, suggested palettes) are read whole into memory, which
    // libpng clears first: a chunk that claims a gigabyte must not cost one.
    png_set_chunk_malloc_max(png, kPngChunkMostBytes);
    return png;
}

// Reads the signature and the chunks up to the image data. Returns false after a libpng error.
bool ReadInfo(GSTREAM stream, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (!gseek(stream, 0))
        png_error(png, "cannot seek to the start");
    png_read_info(png, info);
    return true;
}

// What the frame looks like: delivered bits, stored bits and channel bits.
struct Shape {
    uint32 width;
    uint32 height;
    int32 colourType;
    int32 bitDepth;
    int32 stored;
    int32 delivered;
    bool transparency;
};

Shape ShapeOf(png_structp png, png_infop info) {
    Shape s{};
    s.width = png_get_image_width(png, info);
    s.height = png_get_image_height(png, info);
    s.colourType = png_get_color_type(png, info);
    s.bitDepth = png_get_bit_depth(png, info);
    s.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (s.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        // A 16-bit grey named transparent is one of 65,536 levels: a 256-entry palette cannot tell
        // it from its neighbours, so such a file is delivered with an alpha channel instead.
        s.stored = s.bitDepth > 8 ? (s.transparency ? 32 : 8) : s.bitDepth;
        break;
    case PNG_COLOR_TYPE_PALETTE: s.stored = s.bitDepth > 8 ? 8 : s.bitDepth; break;
    case PNG_COLOR_TYPE_RGB: s.stored = 24; break;
    default: s.stored = 32; break;
    }
    s.delivered = s.stored > 8 ? 32 : 8;
    return s;
}

// Fills the frame description; false when the file's frame cannot be delivered.
bool FillInfo(png_structp png, png_infop pngInfo, GINFO& info) {
    const Shape s = ShapeOf(png, pngInfo);
    if (!DravoCheckFrameSize(kModule, s.width, s.height))
        return false;
    info.width = int32(s.width);
    info.height = int32(s.height);
    info.bitsPerPixel = s.delivered;
    info.storedBits = s.stored;
    info.quality = 100;
    const int32 channel = s.colourType == PNG_COLOR_TYPE_PALETTE ? 8 : (s.bitDepth > 8 ? 8 : s.bitDepth);
    info.redBits = info.greenBits = info.blueBits = channel;
    if ((s.colourType & PNG_COLOR_MASK_ALPHA) != 0)
        info.alphaBits = channel;
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int unit = 0;
    if (png_get_pHYs(png, pngInfo, &xPerUnit, &yPerUnit, &unit) != 0 && unit == PNG_RESOLUTION_METER)
        info.dotsPerInch = float(xPerUnit * kMetresPerInch);
    if (s.delivered == 32) {
        if (s.transparency)
            info.alphaBits = 8;
        return true;
    }
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(png, pngInfo, &palette, &count) == 0 || count <= 0)
            return DravoFail(kModule, "a palette image without a palette") != 0;
        info.paletteCount = count > 256 ? 256 : count;
        DravoBlackPalette(info);
        for (int32 i = 0; i < info.paletteCount; ++i)
            info.palette[i] = ARGB{255, palette[i].red, palette[i].green, palette[i].blue};
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        if (s.transparency && png_get_tRNS(png, pngInfo, &alphas, &alphaCount, &unused) != 0) {
            info.alphaBits = 8;
            for (int32 i = 0; i < alphaCount && i < info.paletteCount; ++i)
                info.palette[i].a = alphas[i];
        }
    } else {
        const int32 count = 1 << s.stored;
        info.paletteCount = count;
        for (int32 i = 0; i < count; ++i) {
            const uint8 level = uint8(i * 255 / (count - 1));
            info.palette[i] = ARGB{255, level, level, level};
        }
        png_bytep unusedAlphas = nullptr;
        int unusedCount = 0;
        png_color_16p grey = nullptr;
        if (s.transparency && png_get_tRNS(png, pngInfo, &unusedAlphas, &unusedCount, &grey) != 0 && grey != nullptr) {
            // Only depths up to 8 come here: the transparent grey is an index of the ramp.
            const uint32 index = uint32(grey->gray);
            if (index < uint32(count)) {
                info.palette[index].a = 0;
                info.alphaBits = 8;
            }
        }
    }
    return true;
}

GMODULEDESC* About() {
    return DravoMakeModuleDesc(kFacts);
}

int32 Is(GSTREAM stream) {
    uint8 bytes[8];
    if (!gseek(stream, 0) || !greadall(stream, bytes, 8))
        return 0;
    if (std::memcmp(bytes, kSignature, 8) == 0)
        return 100;
    return std::memcmp(bytes, kSignature, 4) == 0 ? 50 : 0;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    auto* state = static_cast<ReadState*>(galloc(sizeof(ReadState)));
    if (state == nullptr)
        return 0;
    state->png = NewReader(stream);
    state->info = state->png != nullptr ? png_create_info_struct(state->png) : nullptr;
    GINSTANCE* made = state->info != nullptr ? DravoNewInstance(kDravoCodePNG, stream, 1, 0) : nullptr;
    if (made == nullptr || !ReadInfo(stream, state->png, state->info)) {
        if (state->png != nullptr)
            png_destroy_read_struct(&state->png, state->info != nullptr ? &state->info : nullptr, nullptr);
        gfree(state);
        gfree(made);
        return 0;
    }
    made->moduleData = state;
    *instance = made;
    return 1;
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    if (frame != 0) {
        DravoFail(kModule, "a PNG file has one frame; asked for frame", frame);
        return nullptr;
    }
    auto* state = static_cast<ReadState*>(instance->moduleData);
    GINFO* info = DravoNewInfo(kDravoCodePNG);
    if (info == nullptr)
        return nullptr;
    if (!FillInfo(state->png, state->info, *info)) {
        gfree(info);
        return nullptr;
    }
    return info;
}

// Decodes the image into the caller's rows. Every pointer it frees after a jump lives in `rows`,
// which the caller owns.
bool DecodeInto(GSTREAM stream, png_structp png, png_infop info, const GINFO* frame, uint8* pixels,
                int32 rowBytes, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (!gseek(stream, 0))
        png_error(png, "cannot seek to the start");
    png_read_info(png, info);
    const Shape s = ShapeOf(png, info);
    if (!DravoFrameMatches(kModule, frame, int32(s.width), int32(s.height), s.delivered))
        return false;
    if (s.bitDepth == 16)
        png_set_strip_16(png);
    if (s.delivered == 8) {
        if (s.bitDepth < 8)
            png_set_packing(png);
    } else {
        if (s.transparency)
            png_set_tRNS_to_alpha(png);
        if (s.colourType == PNG_COLOR_TYPE_GRAY || s.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if ((s.colourType & PNG_COLOR_MASK_ALPHA) != 0 || s.transparency)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t needed = png_get_rowbytes(png, info);
    if (needed != size_t(s.width) * size_t(s.delivered / 8))
        png_error(png, "unexpected row layout after the transformations");
    for (uint32 y = 0; y < s.height; ++y)
        rows[y] = pixels + int64(y) * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    GSTREAM stream = instance->stream;
    auto rows = static_cast<png_bytepp>(galloc(int64(sizeof(png_bytep)) * info->height));
    png_structp png = rows != nullptr ? NewReader(stream) : nullptr;
    png_infop pngInfo = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (pngInfo != nullptr)
        ok = DecodeInto(stream, png, pngInfo, info, static_cast<uint8*>(pixels), rowBytes, rows);
    if (png != nullptr)
        png_destroy_read_struct(&png, pngInfo != nullptr ? &pngInfo : nullptr, nullptr);
    gfree(rows);
    return ok ? 1 : 0;
}

int32 Close(GINSTANCE* instance) {
    auto* state = static_cast<ReadState*>(instance->moduleData);
    if (state != nullptr) {
        png_destroy_read_struct(&state->png, &state->info, nullptr);
        gfree(state);
    }
    return gfree(instance);
}

// The bit depth of the stored bits of an 8-bit frame: 1 and 2 stay, below 5 gives 4, else 8.
int32 DepthForStoredBits(int32 stored) {
    if (stored == 1 || stored == 2)
        return stored;
    return stored < 5 ? 4 : 8;
}

// Whether every grey level of the palette below `count` has an exact sample at `depth` bits.
bool GreysFit(const GINFO& info, int32 count, int32 depth) {
    const uint32 max = (1u << depth) - 1;
    for (int32 i = 0; i < count; ++i) {
        const uint32 level = info.palette[i].r;
        const uint32 sample = (level * max + 127) / 255;
        if (sample * 255 / max != level || (sample * 255) % max != 0)
            return false;
    }
    return true;
}

// The buffers a write frees after a jump: the converted rows and their pointers.
struct WriteScratch {
    png_bytepp rows;
    uint8* samples;
};

bool EncodeFrom(GSTREAM stream, png_structp png, png_infop pngInfo, const GINFO* info, const uint8* pixels,
                int32 rowBytes, WriteScratch* scratch) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, stream, &WriteData, &FlushData);
    const uint32 w = uint32(info->width);
    const uint32 h = uint32(info->height);
    int32 count = info->paletteCount < 0 ? 0 : (info->paletteCount > 256 ? 256 : info->paletteCount);
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool greyFrame = false;
    if (info->bitsPerPixel == 32) {
        colourType = info->alphaBits != 0 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    } else {
        depth = DepthForStoredBits(info->storedBits);
        greyFrame = count == 0 || DravoPaletteIsGrey(*info, count);
        if (greyFrame) {
            // Alpha comes from the palette's entries: a frame without a palette has none to write
            // (its indexes are the grey levels), and is written opaque rather than all transparent.
            colourType = info->alphaBits != 0 && count > 0 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
            // A grey that the depth cannot hold exactly is written with 8-bit samples.
            if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || (count > 0 && !GreysFit(*info, count, depth)))
                depth = 8;
        } else {
            colourType = PNG_COLOR_TYPE_PALETTE;
            while (depth < 8 && count > (1 << depth))
                depth = depth == 1 ? 2 : depth * 2;
        }
    }
    png_set_IHDR(png, pngInfo, w, h, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        png_byte alphas[256];
        for (int32 i = 0; i < count; ++i) {
            palette[i] = png_color{info->palette[i].r, info->palette[i].g, info->palette[i].b};
            alphas[i] = info->palette[i].a;
        }
        png_set_PLTE(png, pngInfo, palette, count);
        if (info->alphaBits > 0)
            png_set_tRNS(png, pngInfo, alphas, count, nullptr);
    }
    const int64 ppm = DravoClampedInt(double(info->dotsPerInch) / kMetresPerInch + 0.5, 0, 0x7FFFFFFF);
    if (ppm > 0)
        png_set_pHYs(png, pngInfo, uint32(ppm), uint32(ppm), PNG_RESOLUTION_METER);
    png_write_info(png, pngInfo);
    if (depth < 8)
        png_set_packing(png);
    if (info->bitsPerPixel == 32) {
        if (colourType == PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0, PNG_FILLER_BEFORE);
        for (uint32 y = 0; y < h; ++y)
            scratch->rows[y] = const_cast<uint8*>(pixels + int64(y) * rowBytes);
    } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32 y = 0; y < h; ++y)
            scratch->rows[y] = const_cast<uint8*>(pixels + int64(y) * rowBytes);
    } else {
        // Grey samples are the palette's grey levels (or the indexes when there is no palette),
        // scaled to the depth; with alpha each is followed by the entry's alpha.
        const int32 channels = colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        const uint32 max = (1u << depth) - 1;
        uint8 sample[256];
        for (int32 v = 0; v < 256; ++v) {
            const uint32 level = count == 0 ? uint32(v) : info->palette[v].r;
            sample[v] = count == 0 ? uint8(v & max) : uint8((level * max + 127) / 255);
        }
        const int64 stride = int64(w) * channels;
        scratch->samples = static_cast<uint8*>(galloc(stride * h));
        if (scratch->samples == nullptr)
            png_error(png, "out of memory");
        for (uint32 y = 0; y < h; ++y) {
            const uint8* src = pixels + int64(y) * rowBytes;
            uint8* out = scratch->samples + int64(y) * stride;
            for (uint32 x = 0; x < w; ++x) {
                out[x * channels] = sample[src[x]];
                if (channels == 2)
                    out[x * 2 + 1] = info->palette[src[x]].a;
            }
            scratch->rows[y] = out;
        }
    }
    png_write_image(png, scratch->rows);
    png_write_end(png, pngInfo);
    return true;
}

int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    if (instance->state != 0)
        return DravoFail(kModule, "a PNG file holds one frame");
    WriteScratch scratch{static_cast<png_bytepp>(galloc(int64(sizeof(png_bytep)) * info->height)), nullptr};
    png_structp png = scratch.rows != nullptr
                          ? png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &ErrorFn, &WarningFn,
                                                      nullptr, &MallocFn, &FreeFn)
                          : nullptr;
    png_infop pngInfo = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (pngInfo != nullptr)
        ok = EncodeFrom(instance->stream, png, pngInfo, info, static_cast<const uint8*>(pixels), rowBytes,
                        &scratch);
    if (png != nullptr)
        png_destroy_write_struct(&png, pngInfo != nullptr ? &pngInfo : nullptr);
    gfree(scratch.samples);
    gfree(scratch.rows);
    if (ok)
        ++instance->state;
    return ok ? 1 : 0;
}

} // namespace dravo_png

const GMODULE kDravoPNGModule = {&dravo_png::About,
                                 &dravo_png::Is,
                                 &dravo_png::Open,
                                 &dravo_png::Info,
                                 &dravo_png::Read,
                                 &dravo_png::Close,
                                 &DravoOpenPlainWriteInstance,
                                 &dravo_png::Write,
                                 &DravoCloseOnePictureWriteInstance};
