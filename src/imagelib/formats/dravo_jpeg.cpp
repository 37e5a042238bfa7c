// libjpeg recovers from errors with longjmp: the functions that call setjmp below hold no object
// with a destructor, and libjpeg's own objects (its pools hold every row buffer made here) are
// destroyed after the jump.
#include "imagelib/formats/dravo_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"

namespace dravo_jpeg {

constexpr char kModule[] = "JPEG";
constexpr int32 kBufferSize = 4096;

const tDravoModuleFacts kFacts = {{'J', 'P', 'E', 'G'},
                                  0xD7CD0000,
                                  0,
                                  80,
                                  {"JPEG"},
                                  {".jpg", ".jpeg", ".jfif"},
                                  "1.12",
                                  "JPG",
                                  "JPeg",
                                  "JPeg",
                                  {0, 0, 0, 0}};

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool entropyCutShort; // the entropy decoder ran out of data inside a scan
};

// The components the scans read so far have named (bit c for component c), and the blocks those
// scans cover: libjpeg calls the monitor before it reads each piece of input, with the current
// scan's number and components set.
struct ScanProgress {
    jpeg_progress_mgr pub;
    uint32 componentsScanned;
    int32 scanCounted; // the last scan whose blocks are in blocksScanned
    uint64 blocksScanned;
};

// What one decompression or compression keeps beside libjpeg's object.
struct Context {
    bool sawMarker;
};

struct Source {
    jpeg_source_mgr pub;
    GSTREAM stream;
    JOCTET* buffer;
    bool startOfFile;
    bool ended; // the stream gave out and an end-of-image marker was put in its place
};

struct Destination {
    jpeg_destination_mgr pub;
    GSTREAM stream;
    JOCTET* buffer;
};

void ErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    DravoFail(kModule, message);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}

// Warnings are counted as libjpeg counts them; the one that says a scan's data ran out is noted, so
// that a stream cut inside the picture is told from one that only lacks its end marker.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<ErrorManager*>(cinfo->err)->entropyCutShort = true;
}

void NoteScanComponents(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* progress = reinterpret_cast<ScanProgress*>(cinfo->progress);
    const bool newScan = cinfo->input_scan_number != progress->scanCounted;
    progress->scanCounted = cinfo->input_scan_number;
    for (int32 i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* component = cinfo->cur_comp_info[i]) {
            if (component->component_index >= 0 && component->component_index < 32)
                progress->componentsScanned |= 1u << component->component_index;
            if (newScan)
                progress->blocksScanned += uint64(component->width_in_blocks) * component->height_in_blocks;
        }
    // Every scan walks all the blocks of its components, however few bytes it holds: a scan of a
    // large picture is a header of ten bytes and a pass over millions of blocks.
    if (progress->blocksScanned > kDravoJPEGMostBlocksScanned) {
        DravoFail(kModule, "the scans cover more blocks than one stream may", int64(kDravoJPEGMostBlocksScanned));
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
}

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<Source*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    int64 got = gread(src->stream, src->buffer, kBufferSize);
    if (got <= 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->ended = true;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(got);
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void UseStreamSource(j_decompress_ptr cinfo, GSTREAM stream) {
    auto* src = static_cast<Source*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Source)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferSize));
    src->stream = stream;
    src->startOfFile = true;
    src->ended = false;
    src->pub.init_source = &InitSource;
    src->pub.fill_input_buffer = &FillInputBuffer;
    src->pub.skip_input_data = &SkipInputData;
    src->pub.resync_to_restart = &jpeg_resync_to_restart;
    src->pub.term_source = &TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

uint8 NextByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0)
        (*src->fill_input_buffer)(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

// APP13: the four-channel form's mark is the marker data starting with the nine letters.
boolean MarkerParser(j_decompress_ptr cinfo) {
    int32 length = int32(NextByte(cinfo)) << 8;
    length |= NextByte(cinfo);
    int32 data = length - 2;
    if (data > 8) {
        char text[9];
        for (char& c : text)
            c = char(NextByte(cinfo));
        data -= 9;
        if (std::memcmp(text, kDravoJPEGAlphaMarker, 9) == 0)
            static_cast<Context*>(cinfo->client_data)->sawMarker = true;
    }
    if (data > 0)
        (*cinfo->src->skip_input_data)(cinfo, data);
    return TRUE;
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    if (!gwriteall(dest->stream, dest->buffer, kBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const int64 filled = kBufferSize - int64(dest->pub.free_in_buffer);
    if (filled > 0 && !gwriteall(dest->stream, dest->buffer, filled))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void UseStreamDestination(j_compress_ptr cinfo, GSTREAM stream) {
    auto* dest = static_cast<Destination*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Destination)));
    dest->stream = stream;
    dest->buffer = nullptr;
    dest->pub.init_destination = &InitDestination;
    dest->pub.empty_output_buffer = &EmptyOutputBuffer;
    dest->pub.term_destination = &TermDestination;
    cinfo->dest = &dest->pub;
}

// The decompressor's set-up after its creation: source, marker processor, headers, output colour
// space. Called under the caller's jump point.
void StartHeaders(j_decompress_ptr cinfo, GSTREAM stream, Context* context) {
    cinfo->client_data = context;
    context->sawMarker = false;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 13, &MarkerParser);
    if (!gseek(stream, 0))
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    UseStreamSource(cinfo, stream);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->jpeg_color_space == JCS_YCbCr)
        cinfo->out_color_space = JCS_RGB;
    else if (cinfo->jpeg_color_space == JCS_YCCK)
        cinfo->out_color_space = JCS_CMYK;
}

void PrepareErrors(j_common_ptr cinfo, ErrorManager& errors) {
    cinfo->err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = &ErrorExit;
    errors.pub.output_message = &OutputMessage;
    errors.pub.emit_message = &EmitMessage;
    errors.entropyCutShort = false;
}

// Whether the stream ended before the picture's data did: a scan's data ran out, a progressive
// picture lacks scans (coefficients not refined to their last bit), or a sequential picture of a
// scan for each component (or some) lacks the scans of the later ones. A stream that lacks only
// its end-of-image marker holds the whole picture. (An arithmetic-coded scan reads zeros past its
// data by rule, so a cut inside one is not told from its end.)
bool PictureCutShort(j_decompress_ptr cinfo, const ErrorManager& errors, const ScanProgress& progress) {
    if (!reinterpret_cast<const Source*>(cinfo->src)->ended)
        return false;
    if (errors.entropyCutShort)
        return true;
    if (cinfo->progressive_mode && cinfo->coef_bits != nullptr)
        for (int32 c = 0; c < cinfo->num_components; ++c)
            for (int32 k = 0; k < DCTSIZE2; ++k)
                if (cinfo->coef_bits[c][k] != 0)
                    return true;
    for (int32 c = 0; c < cinfo->num_components && c < 32; ++c)
        if ((progress.componentsScanned & (1u << c)) == 0)
            return true;
    return false;
}

// Fills the frame description from the headers alone.
bool ReadHeaders(GSTREAM stream, GINFO* info) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    Context context{};
    PrepareErrors(reinterpret_cast<j_common_ptr>(&cinfo), errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    StartHeaders(&cinfo, stream, &context);
    jpeg_calc_output_dimensions(&cinfo);
    const int32 components = cinfo.out_color_components;
    const uint32 width = cinfo.output_width;
    const uint32 height = cinfo.output_height;
    info->formatFlags = context.sawMarker ? 1 : 0;
    if (cinfo.saw_JFIF_marker) {
        if (cinfo.density_unit == 1)
            info->dotsPerInch = float(cinfo.X_density);
        else if (cinfo.density_unit == 2)
            info->dotsPerInch = float(cinfo.X_density * 2.54);
    }
    jpeg_destroy_decompress(&cinfo);
    if (components != 1 && components != 3 && components != 4)
        return DravoFail(kModule, "unsupported number of colour components", components) != 0;
    if (!DravoCheckFrameSize(kModule, width, height))
        return false;
    info->width = int32(width);
    info->height = int32(height);
    info->packing = 1;
    info->quality = 70;
    info->redBits = info->greenBits = info->blueBits = 8;
    if (components == 1) {
        info->storedBits = 8;
        info->bitsPerPixel = 8;
        info->paletteCount = 256;
        for (int32 i = 0; i < 256; ++i)
            info->palette[i] = ARGB{255, uint8(i), uint8(i), uint8(i)};
    } else {
        info->storedBits = 24;
        info->bitsPerPixel = 32;
    }
    return true;
}

// How scanlines reach the caller's rows.
// CMYK under an Adobe marker holds inverted samples (255 for no ink), as Photoshop writes them.
enum eRowMode { kRowDirect, kRowCMYK, kRowInvertedCMYK, kRowThreeSamples };

// Converts one scanline of samples through the row buffer.
void ConvertScanline(eRowMode mode, const JSAMPLE* samples, uint8* out, int32 width) {
    if (mode == kRowCMYK || mode == kRowInvertedCMYK) {
        const uint32 flip = mode == kRowInvertedCMYK ? 255 : 0;
        for (int32 x = 0; x < width; ++x) {
            const uint32 c = samples[x * 4] ^ flip, m = samples[x * 4 + 1] ^ flip,
                         y = samples[x * 4 + 2] ^ flip, k = samples[x * 4 + 3] ^ flip;
            out[x * 4] = 255;
            out[x * 4 + 1] = uint8(255 - (c + k > 255 ? 255 : c + k));
            out[x * 4 + 2] = uint8(255 - (m + k > 255 ? 255 : m + k));
            out[x * 4 + 3] = uint8(255 - (y + k > 255 ? 255 : y + k));
        }
    } else {
        for (int32 x = 0; x < width; ++x) {
            out[x * 4] = 255;
            out[x * 4 + 1] = samples[x * 3];
            out[x * 4 + 2] = samples[x * 3 + 1];
            out[x * 4 + 3] = samples[x * 3 + 2];
        }
    }
}

bool Decode(GSTREAM stream, const GINFO* frame, uint8* pixels, int32 rowBytes) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    Context context{};
    PrepareErrors(reinterpret_cast<j_common_ptr>(&cinfo), errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    StartHeaders(&cinfo, stream, &context);
    eRowMode mode = kRowDirect;
    if (!context.sawMarker) {
        if (cinfo.num_components == 3 &&
            (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB))
            cinfo.out_color_space = JCS_EXT_ARGB;
        else if (cinfo.out_color_space == JCS_CMYK)
            mode = cinfo.saw_Adobe_marker ? kRowInvertedCMYK : kRowCMYK;
        else if (cinfo.num_components == 3)
            mode = kRowThreeSamples;
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int32 components = cinfo.out_color_components;
    const int32 delivered = components == 1 ? 8 : 32;
    const bool componentsFit = components == 1 || (components == 4 && mode != kRowThreeSamples) ||
                               (components == 3 && mode == kRowThreeSamples);
    if (!componentsFit || !DravoFrameMatches(kModule, frame, int32(cinfo.output_width),
                                             int32(cinfo.output_height), delivered)) {
        if (!componentsFit)
            DravoFail(kModule, "unsupported number of colour components", components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    ScanProgress progress{};
    progress.pub.progress_monitor = &NoteScanComponents;
    cinfo.progress = &progress.pub;
    NoteScanComponents(reinterpret_cast<j_common_ptr>(&cinfo)); // the first scan, whose header is read
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY buffer = nullptr;
    if (mode != kRowDirect)
        buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                            cinfo.output_width * JDIMENSION(components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8* out = pixels + int64(cinfo.output_scanline) * rowBytes;
        if (mode == kRowDirect) {
            JSAMPROW row = out;
            jpeg_read_scanlines(&cinfo, &row, 1);
        } else {
            jpeg_read_scanlines(&cinfo, buffer, 1);
            ConvertScanline(mode, buffer[0], out, int32(cinfo.output_width));
        }
    }
    // libjpeg fills what a cut stream lacks and calls it a warning; the rows are not the picture.
    if (PictureCutShort(&cinfo, errors, progress)) {
        jpeg_destroy_decompress(&cinfo);
        return DravoFail(kModule, "the stream ends before the picture's data does") != 0;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

GMODULEDESC* About() {
    return DravoMakeModuleDesc(kFacts);
}

int32 Is(GSTREAM stream) {
    uint8 bytes[4];
    if (!gseek(stream, 0) || !greadall(stream, bytes, 4))
        return 0;
    // Start of image, then any marker: APP0, APP1 and APP13 are the usual, but quantisation tables,
    // other application markers or a frame header may come first.
    return bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] >= 0xC0 && bytes[3] != 0xFF ? 100
                                                                                                            : 0;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    *instance = DravoNewInstance(kDravoCodeJPEG, stream, 1, 0);
    return *instance != nullptr ? 1 : 0;
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    if (frame != 0) {
        DravoFail(kModule, "a JPEG file has one frame; asked for frame", frame);
        return nullptr;
    }
    GINFO* info = DravoNewInfo(kDravoCodeJPEG);
    if (info == nullptr)
        return nullptr;
    if (!ReadHeaders(instance->stream, info)) {
        gfree(info);
        return nullptr;
    }
    return info;
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    return Decode(instance->stream, info, static_cast<uint8*>(pixels), rowBytes) ? 1 : 0;
}

enum eWriteMode { kWriteFourChannel, kWriteGrey, kWriteRGB };

bool Encode(GSTREAM stream, const GINFO* info, const uint8* pixels, int32 rowBytes) {
    const bool paletted = info->bitsPerPixel == 8;
    const int32 count = info->paletteCount < 0 ? 0 : (info->paletteCount > 256 ? 256 : info->paletteCount);
    eWriteMode mode = kWriteRGB;
    if ((info->formatFlags & 1) != 0)
        mode = kWriteFourChannel;
    else if (paletted && DravoPaletteIsGrey(*info, count))
        mode = kWriteGrey;
    const int32 components = mode == kWriteFourChannel ? 4 : (mode == kWriteGrey ? 1 : 3);
    const int32 quality = info->packing != 0 ? (info->quality < 0 ? 0 : (info->quality > 100 ? 100 : info->quality))
                                             : 100;
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    PrepareErrors(reinterpret_cast<j_common_ptr>(&cinfo), errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    UseStreamDestination(&cinfo, stream);
    cinfo.image_width = JDIMENSION(info->width);
    cinfo.image_height = JDIMENSION(info->height);
    // 32-bit RGB rows go to libjpeg as they are (alpha, red, green, blue); it skips the alpha.
    const bool direct = !paletted && mode != kWriteGrey;
    if (mode == kWriteFourChannel) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_UNKNOWN;
    } else if (mode == kWriteGrey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (direct) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_ARGB;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    const int64 dpi = DravoClampedInt(double(info->dotsPerInch), 0, 65535);
    cinfo.density_unit = dpi == 0 ? 0 : 1;
    cinfo.X_density = cinfo.Y_density = UINT16(dpi == 0 ? 1 : dpi);
    jpeg_start_compress(&cinfo, TRUE);
    if (mode == kWriteFourChannel)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 13, reinterpret_cast<const JOCTET*>(kDravoJPEGAlphaMarker), 9);
    JSAMPARRAY buffer = nullptr;
    if (!direct)
        buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                            JDIMENSION(info->width) * JDIMENSION(components), 1);
    const int32 width = info->width;
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8* src = pixels + int64(cinfo.next_scanline) * rowBytes;
        JSAMPROW row = nullptr;
        if (direct) {
            row = const_cast<JSAMPROW>(src);
        } else {
            row = buffer[0];
            for (int32 x = 0; x < width; ++x) {
                const ARGB p = paletted ? info->palette[src[x]] : reinterpret_cast<const ARGB*>(src)[x];
                if (mode == kWriteGrey) {
                    row[x] = p.g;
                } else if (mode == kWriteFourChannel) {
                    row[x * 4] = p.a;
                    row[x * 4 + 1] = p.r;
                    row[x * 4 + 2] = p.g;
                    row[x * 4 + 3] = p.b;
                } else {
                    row[x * 3] = p.r;
                    row[x * 3 + 1] = p.g;
                    row[x * 3 + 2] = p.b;
                }
            }
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

int32 WriteFrame(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    return Encode(instance->stream, info, static_cast<const uint8*>(pixels), rowBytes) ? 1 : 0;
}

// The file holds one picture.
int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    return DravoWriteOnlyFrame(instance, info, pixels, rowBytes, kModule, "a JPEG file holds one frame",
                               &WriteFrame);
}

} // namespace dravo_jpeg

const GMODULE kDravoJPEGModule = {&dravo_jpeg::About,
                                  &dravo_jpeg::Is,
                                  &dravo_jpeg::Open,
                                  &dravo_jpeg::Info,
                                  &dravo_jpeg::Read,
                                  &DravoFreeInstance,
                                  &DravoOpenPlainWriteInstance,
                                  &dravo_jpeg::Write,
                                  &DravoCloseOnePictureWriteInstance};
