#include "imagelib/formats/dravo_tga.h"

#include <cstring>
#include <vector>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/core/dravo_stream_reader.h"

namespace dravo_tga {

constexpr char kModule[] = "Targa";
constexpr int32 kHeaderSize = 18;
constexpr uint8 kDescriptorRightToLeft = 0x10;
constexpr uint8 kDescriptorTopToBottom = 0x20;

const tDravoModuleFacts kFacts = {{'.', 'T', 'G', 'A'},
                                  0xD7C90000,
                                  0,
                                  100,
                                  {"TPIC"},
                                  {".tga", ".vda", ".icb", ".vst"},
                                  "1.38",
                                  "TGA",
                                  "Targa",
                                  "Targa",
                                  {0, 0, 0, 0}};

struct Header {
    uint8 idLength = 0;
    uint8 mapType = 0;
    uint8 imageType = 0;
    int32 mapFirst = 0;
    int32 mapLength = 0;
    int32 mapEntryBits = 0;
    int32 xOrigin = 0;
    int32 yOrigin = 0;
    int32 width = 0;
    int32 height = 0;
    int32 depth = 0;
    uint8 descriptor = 0;

    bool RunLength() const { return (imageType & 8) != 0; }
    int32 BaseType() const { return imageType & 7; }
    int32 MapBytes() const { return mapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0; }
    // Bytes of one stored pixel; 16 bits also for 15.
    int32 PixelBytes() const { return (depth + 7) / 8; }
    bool Indexed() const { return depth <= 8; }
    // The attribute alpha: 1 or 0 for 15- and 16-bit pixels or map entries, else from the depth.
    int32 AttributeAlpha() const {
        const bool shortEntries = depth == 15 || depth == 16 ||
                                  (depth <= 8 && mapType == 1 && (mapEntryBits == 15 || mapEntryBits == 16));
        if (shortEntries)
            return (descriptor & 0xF) == 1 ? 1 : 0;
        const int32 a = depth - 24;
        return a < 0 ? 0 : (a > 8 ? 8 : a);
    }
};

void Decode(const uint8* b, Header& h) {
    h.idLength = b[0];
    h.mapType = b[1];
    h.imageType = b[2];
    h.mapFirst = int32(ggeti(b + 3, 2));
    h.mapLength = int32(ggeti(b + 5, 2));
    h.mapEntryBits = b[7];
    h.xOrigin = int16(ggeti(b + 8, 2));
    h.yOrigin = int16(ggeti(b + 10, 2));
    h.width = int32(ggeti(b + 12, 2));
    h.height = int32(ggeti(b + 14, 2));
    h.depth = b[16];
    h.descriptor = b[17];
}

bool PlausibleKind(const Header& h) {
    if (h.mapType > 1)
        return false;
    switch (h.imageType) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11: break;
    default: return false;
    }
    switch (h.depth) {
    case 8:
    case 15:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

// Reads and checks the header; the stream is left after it.
bool ReadHeader(GSTREAM stream, Header& h) {
    uint8 bytes[kHeaderSize];
    if (!gseek(stream, 0) || !greadall(stream, bytes, kHeaderSize))
        return DravoFail(kModule, "the file is shorter than its header") != 0;
    Decode(bytes, h);
    if (h.depth == 0)
        h.depth = 8;
    if (!PlausibleKind(h))
        return DravoFail(kModule, "not a Targa file of a known kind: image type", h.imageType) != 0;
    if ((h.BaseType() == 1 || h.BaseType() == 3) && h.depth != 8)
        return DravoFail(kModule, "colour-mapped and black-and-white pixels must have 8 bits, not", h.depth) != 0;
    if (h.mapType == 1 && h.mapLength > 0) {
        switch (h.mapEntryBits) {
        case 15:
        case 16:
        case 24:
        case 32: break;
        default: return DravoFail(kModule, "unsupported colour-map entry size", h.mapEntryBits) != 0;
        }
    }
    return DravoCheckFrameSize(kModule, h.width, h.height);
}

ARGB From16(uint32 v, bool alpha) {
    return ARGB{uint8(alpha ? ((v & 0x8000) ? 255 : 0) : 255), uint8(((v >> 10) & 0x1F) * 255 / 31),
                uint8(((v >> 5) & 0x1F) * 255 / 31), uint8((v & 0x1F) * 255 / 31)};
}

// Whether the frame's 32-bit pixels carry alpha: 32-bit files, and 15- and 16-bit files whose
// attribute bits say 1.
bool PixelsHaveAlpha(const Header& h) {
    return h.depth == 32 || ((h.depth == 15 || h.depth == 16) && h.AttributeAlpha() == 1);
}

// Converts `count` stored pixels to the delivered form (indexes or ARGB). Working from the last
// pixel back lets a row read into the start of its own output expand in place.
void ConvertPixels(const Header& h, const uint8* src, uint8* dst, int32 count) {
    switch (h.depth) {
    case 8: std::memmove(dst, src, size_t(count)); break;
    case 15:
    case 16: {
        const bool alpha = PixelsHaveAlpha(h);
        for (int32 x = count - 1; x >= 0; --x) {
            const ARGB p = From16(ggeti(src + x * 2, 2), alpha);
            std::memcpy(dst + x * 4, &p, 4);
        }
        break;
    }
    case 24:
        for (int32 x = count - 1; x >= 0; --x) {
            const uint8 b = src[x * 3], g = src[x * 3 + 1], r = src[x * 3 + 2];
            dst[x * 4] = 255;
            dst[x * 4 + 1] = r;
            dst[x * 4 + 2] = g;
            dst[x * 4 + 3] = b;
        }
        break;
    case 32:
        for (int32 x = 0; x < count; ++x) {
            const uint8 b = src[x * 4], g = src[x * 4 + 1], r = src[x * 4 + 2], a = src[x * 4 + 3];
            dst[x * 4] = a;
            dst[x * 4 + 1] = r;
            dst[x * 4 + 2] = g;
            dst[x * 4 + 3] = b;
        }
        break;
    default: break;
    }
}

void FlipRow(uint8* row, int32 width, int32 bytes) {
    for (int32 l = 0, r = width - 1; l < r; ++l, --r)
        for (int32 i = 0; i < bytes; ++i) {
            const uint8 t = row[l * bytes + i];
            row[l * bytes + i] = row[r * bytes + i];
            row[r * bytes + i] = t;
        }
}

GMODULEDESC* About() {
    return DravoMakeModuleDesc(kFacts);
}

int32 Is(GSTREAM stream) {
    uint8 bytes[kHeaderSize];
    if (!gseek(stream, 0) || !greadall(stream, bytes, kHeaderSize))
        return 0;
    Header h;
    Decode(bytes, h);
    if (!PlausibleKind(h))
        return 0;
    const bool plausible = h.width >= 1 && h.width <= 4096 && h.height >= 1 && h.height <= 2048 &&
                           h.mapFirst <= 255 && h.mapLength <= 256 && h.mapEntryBits <= 32 &&
                           h.xOrigin <= 4096 && h.yOrigin <= 2048;
    return plausible ? 100 : 60;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    Header h;
    if (!ReadHeader(stream, h))
        return 0;
    *instance = DravoNewInstance(kDravoCodeTGA, stream, 1, 0);
    return *instance != nullptr ? 1 : 0;
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    if (frame != 0) {
        DravoFail(kModule, "a Targa file has one frame; asked for frame", frame);
        return nullptr;
    }
    GSTREAM stream = instance->stream;
    const int64 length = glen(stream);
    Header h;
    if (!ReadHeader(stream, h))
        return nullptr;
    GINFO* info = DravoNewInfo(kDravoCodeTGA);
    if (info == nullptr)
        return nullptr;
    const int32 attributeAlpha = h.AttributeAlpha();
    info->width = h.width;
    info->height = h.height;
    info->storedSize = int32(length < 0 ? 0 : (length > INT32_MAX ? INT32_MAX : length));
    info->packing = h.RunLength() ? 1 : 0;
    info->quality = 100;
    info->alphaBits = attributeAlpha;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->xPosition = (h.descriptor & kDescriptorRightToLeft) ? -h.xOrigin : h.xOrigin;
    info->yPosition = (h.descriptor & kDescriptorTopToBottom) ? h.yOrigin : -h.yOrigin;
    if (h.Indexed()) {
        info->bitsPerPixel = 8;
        info->storedBits = h.depth;
        info->firstPalette = h.mapFirst;
        int32 count = 256;
        if (h.BaseType() == 1)
            count = h.mapLength;
        else if (h.BaseType() != 3)
            count = 1 << h.depth;
        const int32 room = h.mapFirst < 256 ? 256 - h.mapFirst : 0;
        info->paletteCount = count < room ? count : room;
        DravoBlackPalette(*info);
        if (h.mapType == 1 && h.mapLength > 0) {
            const int32 entryBytes = (h.mapEntryBits + 7) / 8;
            std::vector<uint8> map(size_t(h.mapLength) * entryBytes);
            if (!gseek(stream, kHeaderSize + h.idLength) || !greadall(stream, map.data(), int64(map.size()))) {
                gfree(info);
                DravoFail(kModule, "the file is shorter than its colour map");
                return nullptr;
            }
            info->alphaBits = 0;
            // Entries that would fall past the 256 of the palette are dropped.
            for (int32 i = 0; i < h.mapLength && h.mapFirst + i < 256; ++i) {
                const uint8* e = map.data() + i * entryBytes;
                ARGB& p = info->palette[h.mapFirst + i];
                if (entryBytes == 2) {
                    p = From16(ggeti(e, 2), attributeAlpha == 1);
                    if (attributeAlpha == 1)
                        info->alphaBits = 1;
                } else if (entryBytes == 3) {
                    p = ARGB{255, e[2], e[1], e[0]};
                } else {
                    p = ARGB{e[3], e[2], e[1], e[0]};
                    info->alphaBits = 8;
                }
            }
            if (entryBytes == 2)
                info->redBits = info->greenBits = info->blueBits = 5;
        } else {
            info->alphaBits = 0;
            for (int32 i = 0; i < 256; ++i)
                info->palette[i] = ARGB{255, uint8(i), uint8(i), uint8(i)};
        }
    } else {
        info->bitsPerPixel = 32;
        info->storedBits = h.depth == 16 ? 15 : h.depth;
        if (h.depth == 15 || h.depth == 16) {
            info->redBits = info->greenBits = info->blueBits = 5;
            info->alphaBits = attributeAlpha == 1 ? 1 : 0;
        } else if (h.depth < 32) {
            info->alphaBits = 0;
        }
    }
    if (!gseek(stream, kHeaderSize + int64(h.idLength) + h.MapBytes())) {
        gfree(info);
        DravoFail(kModule, "the file is shorter than its colour map");
        return nullptr;
    }
    return info;
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    GSTREAM stream = instance->stream;
    Header h;
    if (!ReadHeader(stream, h))
        return 0;
    const int32 delivered = h.Indexed() ? 8 : 32;
    if (!DravoFrameMatches(kModule, info, h.width, h.height, delivered))
        return 0;
    if (!gseek(stream, kHeaderSize + int64(h.idLength) + h.MapBytes()))
        return DravoFail(kModule, "the file ends before its pixels");
    const int32 stored = h.PixelBytes();
    const int32 outBytes = delivered / 8;
    const bool topDown = (h.descriptor & kDescriptorTopToBottom) != 0;
    const bool flip = (h.descriptor & kDescriptorRightToLeft) != 0;
    const int64 storedRow = int64(h.width) * stored;
    std::vector<uint8> row;
    if (h.RunLength() || storedRow > rowBytes)
        row.resize(size_t(storedRow));
    auto* base = static_cast<uint8*>(pixels);
    cDravoStreamReader in(stream);
    // The packet in progress: pixels still to come and whether they repeat one value.
    int32 pending = 0;
    bool repeating = false;
    uint8 value[4] = {};
    for (int32 i = 0; i < h.height; ++i) {
        uint8* out = base + int64(topDown ? i : h.height - 1 - i) * rowBytes;
        uint8* in_row = row.empty() ? out : row.data();
        if (!h.RunLength()) {
            if (!greadall(stream, in_row, storedRow))
                return DravoFail(kModule, "the pixel data ends early, at row", i);
        } else {
            for (int32 x = 0; x < h.width;) {
                if (pending == 0) {
                    uint8 header = 0;
                    if (!in.Byte(header))
                        return DravoFail(kModule, "the run-length data ends early, at row", i);
                    repeating = header >= 128;
                    pending = (header & 0x7F) + 1;
                    if (repeating && !in.Bytes(value, stored))
                        return DravoFail(kModule, "the run-length data ends early, at row", i);
                }
                const int32 n = pending < h.width - x ? pending : h.width - x;
                if (repeating) {
                    for (int32 k = 0; k < n; ++k)
                        std::memcpy(in_row + int64(x + k) * stored, value, size_t(stored));
                } else if (!in.Bytes(in_row + int64(x) * stored, int64(n) * stored)) {
                    return DravoFail(kModule, "the run-length data ends early, at row", i);
                }
                x += n;
                pending -= n;
            }
        }
        ConvertPixels(h, in_row, out, h.width);
        if (flip)
            FlipRow(out, h.width, outBytes);
    }
    return 1;
}

// Fills the grey table: each entry's level when the palette is grey, else the identity. Entries
// from `count` on are the identity either way.
bool IsGreyscale(int32 count, const ARGB* palette, uint8* table) {
    bool grey = true;
    for (int32 i = 0; i < count; ++i)
        if (palette[i].a != 255 || palette[i].r != palette[i].g || palette[i].g != palette[i].b)
            grey = false;
    for (int32 i = 0; i < 256; ++i)
        table[i] = grey && i < count ? palette[i].r : uint8(i);
    return grey;
}

// One row in the file's pixel form.
void ConvertForWriting(const uint8* src, int32 width, int32 depth, bool alpha, const uint8* greyTable,
                       uint8* out) {
    const auto* p = reinterpret_cast<const ARGB*>(src);
    switch (depth) {
    case 8:
        for (int32 x = 0; x < width; ++x)
            out[x] = greyTable[src[x]];
        break;
    case 16:
        for (int32 x = 0; x < width; ++x) {
            const uint32 top = alpha ? (p[x].a >> 7) : 1;
            gputi(out + x * 2, (top << 15) | (uint32(p[x].r >> 3) << 10) | (uint32(p[x].g >> 3) << 5) | (p[x].b >> 3),
                  2);
        }
        break;
    case 24:
        for (int32 x = 0; x < width; ++x) {
            out[x * 3] = p[x].b;
            out[x * 3 + 1] = p[x].g;
            out[x * 3 + 2] = p[x].r;
        }
        break;
    default:
        for (int32 x = 0; x < width; ++x) {
            out[x * 4] = p[x].b;
            out[x * 4 + 1] = p[x].g;
            out[x * 4 + 2] = p[x].r;
            out[x * 4 + 3] = p[x].a;
        }
        break;
    }
}

int32 WriteFrame(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    GSTREAM stream = instance->stream;
    const int32 w = info->width;
    const int32 h = info->height;
    const bool indexed = info->bitsPerPixel == 8;
    const int32 alphaBits = info->alphaBits < 0 ? 0 : info->alphaBits;
    int32 r = info->redBits, g = info->greenBits, b = info->blueBits;
    if (r + g + b <= 0)
        r = g = b = 8;
    int32 depth = 8;
    if (!indexed)
        depth = (alphaBits < 2 && r < 6 && g < 6 && b < 6) ? 16 : (alphaBits > 0 ? 32 : 24);
    uint8 greyTable[256];
    const int32 count = info->paletteCount < 0 ? 0 : (info->paletteCount > 256 ? 256 : info->paletteCount);
    const int32 first = info->firstPalette < 0 ? 0 : (info->firstPalette > 255 ? 255 : info->firstPalette);
    const int32 mapCount = first + count > 256 ? 256 - first : count;
    const bool grey = indexed && IsGreyscale(count, info->palette, greyTable);
    const bool withMap = indexed && mapCount > 0 && !grey;
    int32 imageType = indexed ? (grey ? 3 : 1) : 2;
    if (info->packing != 0)
        imageType += 8;
    int32 entryBits = 0;
    if (withMap)
        entryBits = (r == 5 && g == 5 && b == 5 && alphaBits < 2) ? 16 : (alphaBits >= 1 ? 32 : 24);
    // One attribute bit says that bit 15 of 16-bit pixels, or of 16-bit map entries, is alpha.
    const int32 attribute = depth == 32 ? 8 : ((depth == 16 || entryBits == 16) && alphaBits == 1 ? 1 : 0);

    uint8 header[kHeaderSize] = {};
    header[1] = withMap ? 1 : 0;
    header[2] = uint8(imageType);
    gputi(header + 3, withMap ? uint32(first) : 0, 2);
    gputi(header + 5, withMap ? uint32(mapCount) : 0, 2);
    header[7] = uint8(entryBits);
    gputi(header + 8, uint32(info->xPosition), 2);
    gputi(header + 10, 0u - uint32(info->yPosition), 2);
    gputi(header + 12, uint32(w), 2);
    gputi(header + 14, uint32(h), 2);
    header[16] = uint8(depth);
    header[17] = uint8(attribute);
    if (w > 0xFFFF || h > 0xFFFF)
        return DravoFail(kModule, "a Targa file holds at most 65535 pixels a side");
    if (!gwriteall(stream, header, kHeaderSize))
        return DravoFail(kModule, "the header could not be written");
    if (withMap) {
        const int32 entryBytes = entryBits / 8;
        std::vector<uint8> map(size_t(mapCount) * entryBytes);
        for (int32 i = 0; i < mapCount; ++i) {
            const ARGB& e = info->palette[first + i];
            uint8* o = map.data() + i * entryBytes;
            if (entryBytes == 2) {
                const uint32 top = alphaBits > 0 ? (e.a >> 7) : 1;
                gputi(o, (top << 15) | (uint32(e.r >> 3) << 10) | (uint32(e.g >> 3) << 5) | (e.b >> 3), 2);
            } else {
                o[0] = e.b;
                o[1] = e.g;
                o[2] = e.r;
                if (entryBytes == 4)
                    o[3] = e.a;
            }
        }
        if (!gwriteall(stream, map.data(), int64(map.size())))
            return DravoFail(kModule, "the colour map could not be written");
    }
    const int32 bytes = depth / 8;
    std::vector<uint8> converted(size_t(w) * bytes);
    std::vector<uint8> packed(info->packing != 0 ? size_t(w) * bytes + size_t(w) / 128 + 16 : 0);
    const auto* base = static_cast<const uint8*>(pixels);
    for (int32 y = h - 1; y >= 0; --y) {
        const uint8* src = base + int64(y) * rowBytes;
        ConvertForWriting(src, w, depth, alphaBits > 0, greyTable, converted.data());
        bool ok = false;
        if (info->packing != 0) {
            const int32 n = TGAencoderow(src, indexed ? 1 : 4, converted.data(), bytes, w, packed.data());
            ok = gwriteall(stream, packed.data(), n);
        } else {
            ok = gwriteall(stream, converted.data(), int64(converted.size()));
        }
        if (!ok)
            return DravoFail(kModule, "a row could not be written");
    }
    return 1;
}

// The run of equal source pixels at x, at most `limit` long.
int32 RunAt(const uint8* source, int32 sourceBytes, int32 x, int32 limit) {
    int32 n = 1;
    const uint8* p = source + int64(x) * sourceBytes;
    while (n < limit && std::memcmp(p + int64(n) * sourceBytes, p, size_t(sourceBytes)) == 0)
        ++n;
    return limit > 0 ? n : 0;
}

// The file holds one picture.
int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    return DravoWriteOnlyFrame(instance, info, pixels, rowBytes, kModule, "a Targa file holds one frame",
                               &WriteFrame);
}

} // namespace dravo_tga

int32 TGAencoderow(const uint8* source, int32 sourceBytes, const uint8* converted, int32 bytes, int32 width,
                   uint8* out) {
    using dravo_tga::RunAt;
    const bool deep = sourceBytes > 1;
    int32 o = 0;
    int32 x = 0;
    while (x < width) {
        const int32 n = width - x;
        const int32 r1 = RunAt(source, sourceBytes, x, n < 128 ? n : 128);
        const int32 rest = n - r1;
        const int32 r2 = rest > 0 ? RunAt(source, sourceBytes, x + r1, rest < 128 ? rest : 128) : 0;
        const bool raw = r1 < 3 && !(r1 > 1 && (r2 > 1 || deep));
        if (raw) {
            int32 length = 1;
            const int32 most = deep ? 1 : 2;
            while (length < n && length <= 127) {
                const int32 left = n - length;
                if (RunAt(source, sourceBytes, x + length, left < 128 ? left : 128) > most)
                    break;
                ++length;
            }
            if (length >= n - 3)
                length = n;
            if (length > 128)
                length = 128;
            out[o++] = uint8(length - 1);
            std::memcpy(out + o, converted + int64(x) * bytes, size_t(length) * bytes);
            o += length * bytes;
            x += length;
        } else {
            out[o++] = uint8((r1 - 1) | 128);
            std::memcpy(out + o, converted + int64(x) * bytes, size_t(bytes));
            o += bytes;
            x += r1;
        }
    }
    return o;
}

const GMODULE kDravoTGAModule = {&dravo_tga::About,
                                 &dravo_tga::Is,
                                 &dravo_tga::Open,
                                 &dravo_tga::Info,
                                 &dravo_tga::Read,
                                 &DravoFreeInstance,
                                 &DravoOpenPlainWriteInstance,
                                 &dravo_tga::Write,
                                 &DravoCloseOnePictureWriteInstance};
