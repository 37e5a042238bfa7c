#include "imagelib/formats/dravo_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"

namespace dravo_gif {

constexpr char kModule[] = "GIF";
constexpr int32 kDisposalBackground = 2;
constexpr int32 kDisposalPrevious = 3;
constexpr int32 kInterlaceStart[4] = {0, 4, 2, 1};
constexpr int32 kInterlaceStep[4] = {8, 8, 4, 2};

const tDravoModuleFacts kFacts = {{'.', 'G', 'I', 'F'},
                                  0xD72D8040,
                                  0,
                                  100,
                                  {"GIFf"},
                                  {".gif"},
                                  "1.20",
                                  "GIF",
                                  "GIF",
                                  "Compuserve GIF",
                                  {1, 8, 8, 8}};

int ReadFn(GifFileType* gif, GifByteType* buffer, int length) {
    return int(gread(static_cast<GSTREAM>(gif->UserData), buffer, length));
}

bool StampIsKnown(GSTREAM stream) {
    char stamp[6];
    if (!gseek(stream, 0) || !greadall(stream, stamp, 6))
        return false;
    return std::memcmp(stamp, "GIF87a", 6) == 0 || std::memcmp(stamp, "GIF89a", 6) == 0;
}

// An open decoder, closed when the pass ends however it ends.
class cDecoder {
public:
    explicit cDecoder(GSTREAM stream) {
        int error = 0;
        if (StampIsKnown(stream) && gseek(stream, 0))
            mGif = DGifOpen(stream, &ReadFn, &error);
        if (mGif == nullptr)
            DravoFail(kModule, error != 0 ? GifErrorString(error) : "not a GIF 87a or 89a stream");
    }
    ~cDecoder() {
        if (mGif != nullptr) {
            int error = 0;
            DGifCloseFile(mGif, &error);
        }
    }
    cDecoder(const cDecoder&) = delete;
    cDecoder& operator=(const cDecoder&) = delete;

    GifFileType* Get() const { return mGif; }
    bool Failed() const {
        return DravoFail(kModule, GifErrorString(mGif->Error)) != 0;
    }

private:
    GifFileType* mGif = nullptr;
};

// The graphic control extension that applies to the next image.
struct Control {
    int32 disposal = 0;
    int32 delay = 0;
    int32 transparent = -1;
};

// What a pass learns of the stream and of the requested frame.
struct PassFacts {
    int32 images = 0;
    int32 screenWidth = 0;
    int32 screenHeight = 0;
    int32 tableBits = 0;        // bits of the global colour table; 0 when there is none
    int32 background = 0;
    Control frame;              // the requested frame's control
    bool frameInterlaced = false;
    bool frameFound = false;
    bool indexed = true;        // frames up to the requested one can be given as indexes
    int32 sharedTransparent = -1;
};

// The screen being composed: indexes or ARGB pixels in the caller's rows.
struct Canvas {
    uint8* pixels = nullptr;
    int32 rowBytes = 0;
    bool argb = false;
};

ARGB ColourOf(const ColorMapObject* map, int32 index) {
    if (map == nullptr)
        return ARGB{255, uint8(index), uint8(index), uint8(index)};
    if (index < 0 || index >= map->ColorCount)
        return ARGB{255, 0, 0, 0};
    const GifColorType& c = map->Colors[index];
    return ARGB{255, c.Red, c.Green, c.Blue};
}

// The screen's empty value: the transparent index (ARGB: transparent) or the background index.
void FillRect(const Canvas& canvas, const GifFileType* gif, int32 transparent, int32 left, int32 top,
              int32 width, int32 height) {
    const int32 index = transparent >= 0 ? transparent : gif->SBackGroundColor;
    ARGB colour = ColourOf(gif->SColorMap, index);
    if (transparent >= 0)
        colour.a = 0;
    for (int32 y = top; y < top + height; ++y) {
        uint8* row = canvas.pixels + int64(y) * canvas.rowBytes;
        if (canvas.argb) {
            for (int32 x = left; x < left + width; ++x)
                std::memcpy(row + int64(x) * 4, &colour, 4);
        } else {
            std::memset(row + left, index, size_t(width));
        }
    }
}

void SkipImageData(GifFileType* gif, bool& ok) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
        ok = false;
        return;
    }
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
            ok = false;
            return;
        }
}

// Where an image is drawn: at its position, moved inside the screen where it would pass the
// screen's right or bottom edge. False when it is larger than the screen.
bool Placement(const GifImageDesc& image, int32 screenWidth, int32 screenHeight, int32& left, int32& top) {
    left = image.Left < 0 ? 0 : image.Left;
    top = image.Top < 0 ? 0 : image.Top;
    if (left + image.Width > screenWidth)
        left = screenWidth - image.Width;
    if (top + image.Height > screenHeight)
        top = screenHeight - image.Height;
    return left >= 0 && top >= 0;
}

// Decodes the current image onto the canvas, moved inside the screen; its transparent pixels are
// not drawn.
bool LoadImage(GifFileType* gif, const Canvas& canvas, int32 screenWidth, int32 screenHeight,
               int32 transparent) {
    const GifImageDesc& image = gif->Image;
    const int32 width = image.Width;
    const int32 height = image.Height;
    int32 left = 0, top = 0;
    if (!Placement(image, screenWidth, screenHeight, left, top))
        return DravoFail(kModule, "an image is larger than the logical screen") != 0;
    const ColorMapObject* map = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    int32 pass = 0;
    int32 next = 0;
    for (int32 i = 0; i < height; ++i) {
        int32 row = i;
        if (image.Interlace) {
            while (pass < 4 && kInterlaceStart[pass] + next * kInterlaceStep[pass] >= height) {
                ++pass;
                next = 0;
            }
            row = kInterlaceStart[pass] + next * kInterlaceStep[pass];
            ++next;
        }
        if (DGifGetLine(gif, line.data(), width) == GIF_ERROR)
            return DravoFail(kModule, GifErrorString(gif->Error)) != 0;
        uint8* out = canvas.pixels + int64(top + row) * canvas.rowBytes;
        for (int32 x = 0; x < width; ++x) {
            const int32 index = line[size_t(x)];
            if (index == transparent)
                continue;
            if (canvas.argb) {
                const ARGB colour = ColourOf(map, index);
                std::memcpy(out + int64(left + x) * 4, &colour, 4);
            } else {
                out[left + x] = uint8(index);
            }
        }
    }
    return true;
}

// One pass over the stream. Without a canvas it counts the images and learns the requested frame's
// facts (stopping after that frame's descriptor when `frame` is not negative); with one it composes
// frames 0 to `frame` onto it.
bool Pass(GSTREAM stream, int32 frame, const Canvas* canvas, PassFacts& facts) {
    cDecoder decoder(stream);
    GifFileType* gif = decoder.Get();
    if (gif == nullptr)
        return false;
    facts.screenWidth = gif->SWidth;
    facts.screenHeight = gif->SHeight;
    facts.tableBits = gif->SColorMap != nullptr ? gif->SColorMap->BitsPerPixel : 0;
    facts.background = gif->SBackGroundColor;
    Control control;
    bool ok = true;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return decoder.Failed();
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return decoder.Failed();
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                control.disposal = (block[1] >> 2) & 7;
                control.delay = block[2] | (block[3] << 8);
                control.transparent = (block[1] & 1) != 0 ? block[4] : -1;
            }
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return decoder.Failed();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return decoder.Failed();
        const int32 k = facts.images;
        if (k >= kDravoGIFMaxImages)
            return DravoFail(kModule, "too many images in one stream; the most is", kDravoGIFMaxImages) != 0;
        ++facts.images;
        if (frame < 0 || k <= frame) {
            if (gif->Image.ColorMap != nullptr)
                facts.indexed = false;
            if (k == 0)
                facts.sharedTransparent = control.transparent;
            else if (control.transparent != facts.sharedTransparent)
                facts.indexed = false;
        }
        if (k == frame) {
            facts.frame = control;
            facts.frameInterlaced = gif->Image.Interlace;
            facts.frameFound = true;
        }
        const bool empty = gif->Image.Width <= 0 || gif->Image.Height <= 0;
        if (canvas == nullptr || k > frame) {
            SkipImageData(gif, ok);
            if (!ok)
                return decoder.Failed();
            if (canvas == nullptr && k == frame)
                return true;
        } else {
            if (k == 0)
                FillRect(*canvas, gif, control.transparent, 0, 0, facts.screenWidth, facts.screenHeight);
            if (empty) { // nothing to draw, but still a frame of the screen as it stands
                SkipImageData(gif, ok);
                if (!ok)
                    return decoder.Failed();
            } else if (k < frame && control.disposal == kDisposalBackground) {
                // The rectangle cleared is the one the image was drawn in, moved inside the screen
                // as it was; an image larger than the screen clears its own rectangle, clipped.
                const GifImageDesc& image = gif->Image;
                int32 left = 0, top = 0;
                if (!Placement(image, facts.screenWidth, facts.screenHeight, left, top)) {
                    left = image.Left < facts.screenWidth ? image.Left : facts.screenWidth;
                    top = image.Top < facts.screenHeight ? image.Top : facts.screenHeight;
                }
                const int32 width = left + image.Width > facts.screenWidth ? facts.screenWidth - left : image.Width;
                const int32 height =
                    top + image.Height > facts.screenHeight ? facts.screenHeight - top : image.Height;
                FillRect(*canvas, gif, control.transparent, left, top, width, height);
                SkipImageData(gif, ok);
                if (!ok)
                    return decoder.Failed();
            } else if (k < frame && control.disposal == kDisposalPrevious) {
                SkipImageData(gif, ok);
                if (!ok)
                    return decoder.Failed();
            } else if (!LoadImage(gif, *canvas, facts.screenWidth, facts.screenHeight, control.transparent)) {
                return false;
            }
            if (k == frame)
                return true;
        }
        control = Control{};
    }
    if (canvas != nullptr)
        return DravoFail(kModule, "the stream ends before frame", frame) != 0;
    return true;
}

GMODULEDESC* About() {
    return DravoMakeModuleDesc(kFacts);
}

int32 Is(GSTREAM stream) {
    return StampIsKnown(stream) ? 100 : 0;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    PassFacts facts;
    if (!Pass(stream, -1, nullptr, facts))
        return 0;
    if (facts.images == 0)
        return DravoFail(kModule, "the stream holds no image");
    if (!DravoCheckFrameSize(kModule, facts.screenWidth, facts.screenHeight))
        return 0;
    *instance = DravoNewInstance(kDravoCodeGIF, stream, facts.images, -1);
    return *instance != nullptr ? facts.images : 0;
}

// The facts of frame `frame`, checked against the instance.
bool FrameFacts(GINSTANCE* instance, int32 frame, PassFacts& facts) {
    if (frame < 0 || frame >= instance->frames)
        return DravoFail(kModule, "no such frame", frame) != 0;
    if (!Pass(instance->stream, frame, nullptr, facts))
        return false;
    if (!facts.frameFound)
        return DravoFail(kModule, "no such frame", frame) != 0;
    return DravoCheckFrameSize(kModule, facts.screenWidth, facts.screenHeight);
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    PassFacts facts;
    if (!FrameFacts(instance, frame, facts))
        return nullptr;
    GINFO* info = DravoNewInfo(kDravoCodeGIF);
    if (info == nullptr)
        return nullptr;
    info->frame = frame;
    info->width = facts.screenWidth;
    info->height = facts.screenHeight;
    info->storedBits = facts.tableBits == 0 ? 8 : facts.tableBits;
    info->packing = 1;
    info->quality = 100;
    info->formatFlags = facts.frameInterlaced ? 1 : 0;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->framesPerSecond = facts.frame.delay != 0 ? 100.0f / float(facts.frame.delay) : 15.0f;
    if (facts.indexed) {
        info->bitsPerPixel = 8;
        const int32 transparent = facts.sharedTransparent;
        info->alphaBits = transparent >= 0 ? 1 : 0;
        const int32 count = 1 << info->storedBits;
        info->paletteCount = count > 256 ? 256 : count;
        // A stream that cannot be opened again (no memory left for the decoder) has no palette to
        // give: the grey ramp of a stream without a colour table would be the wrong colours.
        cDecoder decoder(instance->stream);
        if (decoder.Get() == nullptr) {
            gfree(info);
            return nullptr;
        }
        const ColorMapObject* map = decoder.Get()->SColorMap;
        if (map == nullptr)
            info->paletteCount = 256;
        // Codes may reach past the colour table: those indexes are opaque black, as when composed.
        for (int32 i = 0; i < 256; ++i) {
            info->palette[i] = ColourOf(map, i);
            if (i == transparent)
                info->palette[i].a = 0;
        }
    } else {
        info->bitsPerPixel = 32;
        info->alphaBits = 1;
    }
    return info;
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    PassFacts facts;
    if (!FrameFacts(instance, info->frame, facts))
        return 0;
    if (!DravoFrameMatches(kModule, info, facts.screenWidth, facts.screenHeight, facts.indexed ? 8 : 32))
        return 0;
    const Canvas canvas{static_cast<uint8*>(pixels), rowBytes, !facts.indexed};
    PassFacts composed;
    try { // a row's buffer is the one allocation composing makes
        return Pass(instance->stream, info->frame, &canvas, composed) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return DravoFail(kModule, "out of memory decoding a frame");
    }
}

// A write instance's private block.
struct Writer {
    GifFileType* gif;
    int64 screenSizeAt;     // stream position of the logical screen size
    int32 screenWidth;
    int32 screenHeight;
    int32 tableBits;
    GifColorType table[256];
    int32 tableCount;
    GSTREAM stream;
    // The stream took less than it was given: giflib does not look at what its last write (the
    // trailer, at close) returns, so the file is known to be short only from here.
    bool shortWrite;
};

int WriteFn(GifFileType* gif, const GifByteType* buffer, int length) {
    auto* writer = static_cast<Writer*>(gif->UserData);
    const int64 written = gwrite(writer->stream, buffer, length);
    if (written != length)
        writer->shortWrite = true;
    return int(written);
}

int32 WOpen(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    auto* writer = static_cast<Writer*>(galloc(sizeof(Writer)));
    GINSTANCE* made = writer != nullptr ? DravoNewWriteInstance(stream, -1) : nullptr;
    if (made == nullptr) {
        gfree(writer);
        return 0;
    }
    std::memset(writer, 0, sizeof(Writer));
    int error = 0;
    writer->stream = stream;
    writer->gif = EGifOpen(writer, &WriteFn, &error);
    if (writer->gif == nullptr) {
        gfree(writer);
        gfree(made);
        return DravoFail(kModule, GifErrorString(error));
    }
    EGifSetGifVersion(writer->gif, true);
    made->moduleData = writer;
    *instance = made;
    return 1;
}

int32 WClose(GINSTANCE* instance) {
    auto* writer = static_cast<Writer*>(instance->moduleData);
    bool ok = false;
    if (writer != nullptr) {
        int error = 0;
        // Closing writes the trailer, and only after a screen descriptor does that make a file.
        const bool wroteFrames = instance->state >= 0;
        const bool closed = EGifCloseFile(writer->gif, &error) != GIF_ERROR;
        ok = closed && wroteFrames && !writer->shortWrite;
        if (!ok)
            DravoFail(kModule, !wroteFrames ? "no frame was written"
                                            : GifErrorString(closed ? E_GIF_ERR_WRITE_FAILED : error));
        gfree(writer);
    }
    gfree(instance);
    return ok ? 1 : 0;
}

int32 BitsFor(int32 count) {
    int32 bits = 1;
    while (bits < 8 && (1 << bits) < count)
        ++bits;
    return bits;
}

// A 32-bit frame as an 8-bit one: its own colours when there are at most 256 of them (pixels
// whose alpha is below 64 sharing one transparent entry), else the nearest of a 6 x 7 x 6 colour
// cube. Returns false when memory runs out.
bool ToIndexed(const GINFO& info, const uint8* pixels, int32 rowBytes, GINFO& indexed, std::vector<uint8>& out) {
    indexed = info;
    indexed.bitsPerPixel = 8;
    indexed.storedBits = 8;
    indexed.paletteCount = 0;
    indexed.alphaBits = 0;
    const int32 w = info.width;
    const int32 h = info.height;
    out.assign(size_t(w) * size_t(h), 0);
    auto argb = [&](int32 x, int32 y) {
        const uint8* p = pixels + int64(y) * rowBytes + int64(x) * 4;
        return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3];
    };
    const bool keyed = info.alphaBits > 0;
    // First pass: the frame's own colours, if few enough.
    std::vector<uint32> colours;
    bool few = true;
    for (int32 y = 0; y < h && few; ++y)
        for (int32 x = 0; x < w && few; ++x) {
            uint32 v = argb(x, y);
            v = keyed && (v >> 24) < 64 ? 0 : (v | 0xFF000000u);
            if (std::find(colours.begin(), colours.end(), v) == colours.end()) {
                if (colours.size() == 256)
                    few = false;
                else
                    colours.push_back(v);
            }
        }
    if (few) {
        std::sort(colours.begin(), colours.end());
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint32 v = colours[i];
            indexed.palette[i] = ARGB{uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)};
            if ((v >> 24) == 0)
                indexed.alphaBits = 1;
        }
        indexed.paletteCount = int32(colours.size());
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x) {
                uint32 v = argb(x, y);
                v = keyed && (v >> 24) < 64 ? 0 : (v | 0xFF000000u);
                out[size_t(y) * w + x] = uint8(std::lower_bound(colours.begin(), colours.end(), v) - colours.begin());
            }
        return true;
    }
    // The cube: 6 reds, 7 greens, 6 blues (252 entries), then the transparent entry.
    for (int32 r = 0; r < 6; ++r)
        for (int32 g = 0; g < 7; ++g)
            for (int32 b = 0; b < 6; ++b)
                indexed.palette[(r * 7 + g) * 6 + b] = ARGB{255, uint8(r * 51), uint8(g * 255 / 6), uint8(b * 51)};
    indexed.paletteCount = keyed ? 253 : 252;
    if (keyed) {
        indexed.palette[252] = ARGB{0, 0, 0, 0};
        indexed.alphaBits = 1;
    }
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const uint32 v = argb(x, y);
            uint8 index = 252;
            if (!keyed || (v >> 24) >= 64) {
                const uint32 r = (((v >> 16) & 0xFF) * 5 + 127) / 255;
                const uint32 g = (((v >> 8) & 0xFF) * 6 + 127) / 255;
                const uint32 b = ((v & 0xFF) * 5 + 127) / 255;
                index = uint8((r * 7 + g) * 6 + b);
            }
            out[size_t(y) * w + x] = index;
        }
    return true;
}

int32 WriteIndexed(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes);

int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    if (info->bitsPerPixel == 8)
        return WriteIndexed(instance, info, pixels, rowBytes);
    GINFO indexed;
    std::vector<uint8> rows;
    ToIndexed(*info, static_cast<const uint8*>(pixels), rowBytes, indexed, rows);
    return WriteIndexed(instance, &indexed, rows.data(), indexed.width);
}

int32 WriteIndexed(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    auto* writer = static_cast<Writer*>(instance->moduleData);
    GifFileType* gif = writer->gif;
    GSTREAM stream = instance->stream;
    const int32 count = info->paletteCount < 0 ? 0 : (info->paletteCount > 256 ? 256 : info->paletteCount);
    int32 bits = info->storedBits < 1 || info->storedBits > 8 ? 8 : info->storedBits;
    if (bits < BitsFor(count))
        bits = BitsFor(count);
    GifColorType colours[256] = {};
    for (int32 i = 0; i < count; ++i)
        colours[i] = GifColorType{info->palette[i].r, info->palette[i].g, info->palette[i].b};
    int32 transparent = -1;
    if (info->alphaBits > 0)
        for (int32 i = 0; i < count && transparent < 0; ++i)
            if (info->palette[i].a < 64)
                transparent = i;
    const int32 left = info->xPosition < 0 ? 0 : (info->xPosition > 0xFFFF ? 0xFFFF : info->xPosition);
    const int32 top = info->yPosition < 0 ? 0 : (info->yPosition > 0xFFFF ? 0xFFFF : info->yPosition);
    const int32 right = left + info->width;
    const int32 bottom = top + info->height;
    if (right > 0xFFFF || bottom > 0xFFFF)
        return DravoFail(kModule, "a GIF screen holds at most 65535 pixels a side");

    const bool first = instance->state < 0;
    ColorMapObject* local = nullptr;
    if (first) {
        writer->screenSizeAt = gtell(stream) + 6;
        writer->tableBits = bits;
        writer->tableCount = count;
        std::memcpy(writer->table, colours, sizeof colours);
        ColorMapObject* global = GifMakeMapObject(1 << bits, colours);
        if (global == nullptr)
            return DravoFail(kModule, "out of memory");
        const int result = EGifPutScreenDesc(gif, right, bottom, bits, transparent >= 0 ? transparent : 0, global);
        GifFreeMapObject(global);
        if (result == GIF_ERROR || writer->screenSizeAt < 6)
            return DravoFail(kModule, "the screen descriptor could not be written");
        static const GifByteType kLoop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return DravoFail(kModule, "the looping extension could not be written");
        writer->screenWidth = right;
        writer->screenHeight = bottom;
    } else if (count > writer->tableCount || bits > writer->tableBits ||
               std::memcmp(colours, writer->table, sizeof(GifColorType) * size_t(count)) != 0) {
        // A palette the global table does not hold travels with the image.
        local = GifMakeMapObject(1 << bits, colours);
        if (local == nullptr)
            return DravoFail(kModule, "out of memory");
    }
    const bool timed = info->framesPerSecond > 0.0f;
    if (transparent >= 0 || timed) {
        const int64 delay =
            timed ? DravoClampedInt(100.0 / double(info->framesPerSecond) + 0.5, 0, 6000) : int64(10);
        const GifByteType control[4] = {GifByteType(transparent >= 0 ? 9 : 8), GifByteType(delay & 0xFF),
                                        GifByteType(delay >> 8), GifByteType(transparent >= 0 ? transparent : 255)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR) {
            GifFreeMapObject(local);
            return DravoFail(kModule, "the graphic control extension could not be written");
        }
    }
    if (right > writer->screenWidth || bottom > writer->screenHeight) {
        const int32 width = right > writer->screenWidth ? right : writer->screenWidth;
        const int32 height = bottom > writer->screenHeight ? bottom : writer->screenHeight;
        uint8 size[4];
        gputi(size, uint32(width), 2);
        gputi(size + 2, uint32(height), 2);
        const int64 end = gtell(stream);
        if (end < 0 || !gseek(stream, writer->screenSizeAt) || !gwriteall(stream, size, 4) || !gseek(stream, end)) {
            GifFreeMapObject(local);
            return DravoFail(kModule, "the logical screen could not be enlarged");
        }
        writer->screenWidth = width;
        writer->screenHeight = height;
    }
    // giflib keeps its own copy of an image's local table until the next image descriptor, which
    // replaces a copy but forgets it when the next image has no table: free it here then.
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    const int result = EGifPutImageDesc(gif, left, top, info->width, info->height, false, local);
    GifFreeMapObject(local);
    if (result == GIF_ERROR)
        return DravoFail(kModule, "the image descriptor could not be written");
    std::vector<GifPixelType> line(size_t(info->width));
    const auto* base = static_cast<const uint8*>(pixels);
    for (int32 y = 0; y < info->height; ++y) {
        const uint8* src = base + int64(y) * rowBytes;
        for (int32 x = 0; x < info->width; ++x) {
            const uint8 index = src[x];
            line[size_t(x)] = transparent >= 0 && info->palette[index].a < 64 ? GifPixelType(transparent) : index;
        }
        if (EGifPutLine(gif, line.data(), info->width) == GIF_ERROR)
            return DravoFail(kModule, "a row could not be written");
    }
    ++instance->state;
    return 1;
}

} // namespace dravo_gif

const GMODULE kDravoGIFModule = {&dravo_gif::About, &dravo_gif::Is,    &dravo_gif::Open,
                                 &dravo_gif::Info,  &dravo_gif::Read,  &DravoFreeInstance,
                                 &dravo_gif::WOpen, &dravo_gif::Write, &dravo_gif::WClose};
