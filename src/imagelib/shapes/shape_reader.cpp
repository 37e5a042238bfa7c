#include "imagelib/shapes/shape_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_idec.h"
#include "imagelib/codecs/dravo_ref.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/shapes/shape_pixel_decode.h"

namespace shape_reader {

constexpr char kModule[] = "FSH";
// No shape file larger than this is read.
constexpr int64 kMaxFileBytes = int64(512) << 20;
// A thread keeps the buffer of the last file read when it is no larger than this.
constexpr int64 kKeptFileBytes = int64(64) << 20;

struct tFile {
    const uint8* bytes;
    int64 length;
    std::shared_ptr<const std::vector<uint8>> owner;
    bool Holds(int64 position, int64 count) const {
        return position >= 0 && count >= 0 && position <= length && count <= length - position;
    }
};

// The bytes a shape read from a file stands for: its bitmap (a view into the file's bytes or a copy)
// and every record it keeps.
int64 HeldBytes(const GShapeInfo& e) {
    int64 bytes = e.BitmapSize();
    for (const std::vector<uint8>* r : {&e.palette, &e.hotSpots, &e.comment, &e.name, &e.animation, &e.texturePage,
                                        &e.metalBin})
        bytes += int64(r->size());
    return bytes;
}

// The shapes of a file together stand for no more bytes than the file's own bytes could decode to.
// Directory entries and record links may name one record again and again: each shape keeps its own
// copy of a comment, a palette or a packed bitmap, and each of its mipmap levels becomes a frame
// with a copy of the palette and a name of its own, so a few thousand entries naming one record
// would otherwise hold gigabytes from a file of a megabyte.
bool WithinFileBudget(const tFile& f, const GShapeInfo& e, int64& held) {
    const int64 levels = e.packing == kShapeYuvStream ? 1 : SHPRGetMipmapLevels(ShapeReadBitmapHeader(e.Bitmap()));
    constexpr int64 kLevelNameBytes = 560; // the most a level's made-up name record takes
    held += HeldBytes(e) + (levels - 1) * (int64(e.palette.size()) + kLevelNameBytes);
    if (held <= REF_mostdecoded(f.length))
        return true;
    return DravoFail(kModule, "the shapes stand for more bytes than the file could hold", held) != 0;
}

// The pixel bytes of all levels of a plain bitmap, in level order.
int64 PlainBytes(const tShapeBitmapHeader& h) {
    const int32 levels = SHPRGetMipmapLevels(h);
    int64 total = 0;
    for (int32 l = 0; l < levels; ++l)
        total += ShapeLevelBytes(h.code, ShapeLevelSide(h.width, l), ShapeLevelSide(h.height, l));
    return total;
}

// The block bytes of all levels of a DXT stream of the given kind.
int64 StreamBlockBytes(const tShapeBitmapHeader& h, const uint8* stream) {
    const int32 levels = SHPRGetMipmapLevels(h);
    const int32 block = DXT_blockbytes(stream);
    const int64 grain = DXT_isbigendian(stream) ? 8 : 4;
    int64 total = 0;
    for (int32 l = 0; l < levels; ++l) {
        const int64 w = (ShapeLevelSide(h.width, l) + grain - 1) / grain * grain;
        const int64 hh = (ShapeLevelSide(h.height, l) + grain - 1) / grain * grain;
        total += ShapeDxtLevelBytes(w, hh, block);
    }
    return total;
}

// Copies the bitmap record at `pos` into the entry; false (with the reason) when it is refused.
bool CopyBitmap(const tFile& f, int64 pos, GShapeInfo& e) {
    if (!f.Holds(pos, kShapeRecordHeaderSize))
        return DravoFail(kModule, "a bitmap record is cut short by the end of the file", pos) != 0;
    const uint8* rec = f.bytes + pos;
    const tShapeBitmapHeader h = ShapeReadBitmapHeader(rec);
    if (!DravoCheckFrameSize(kModule, h.width, h.height))
        return false;
    const int64 plain = PlainBytes(h);
    if (plain > kDravoMaxDecodedBytes * 2)
        return DravoFail(kModule, "a bitmap's levels are too large", plain) != 0;
    const int64 dataAt = pos + kShapeRecordHeaderSize;
    const int64 avail = f.length - dataAt;
    const uint8* data = f.bytes + dataAt;
    e.packing = ShapeIsDxtCode(h.code) ? kShapeDxt : kShapePlain;
    if ((h.code & 0x80) != 0 && avail >= 2 && REF_is(data)) {
        const int64 declared = REF_size(data, avail);
        if (declared < 0 || declared > plain + 1024)
            return DravoFail(kModule, "a packed bitmap's REF stream claims a size its bitmap cannot have",
                             declared) != 0;
        // The output is made (and cleared) before the stream is decoded: a size that the stream's
        // bytes cannot expand to is refused first, or a file of a few bytes would cost hundreds of
        // megabytes for each of its shapes.
        // The stream stands for the plain bitmap, every level included: one that holds less leaves
        // the rest of the picture missing, as a plain bitmap short of its bytes would.
        if (declared < plain)
            return DravoFail(kModule, "a packed bitmap's REF stream holds fewer bytes than the bitmap's levels",
                             declared) != 0;
        if (declared > REF_mostdecoded(avail))
            return DravoFail(kModule, "a packed bitmap's REF stream is too short for the size it claims",
                             declared) != 0;
        e.bitmap.assign(size_t(kShapeRecordHeaderSize + std::max(plain, declared)), 0);
        std::memcpy(e.bitmap.data(), rec, kShapeRecordHeaderSize);
        if (REF_decode(e.bitmap.data() + kShapeRecordHeaderSize, declared, data, avail, nullptr) != declared)
            return DravoFail(kModule, "a packed bitmap's REF stream is malformed", pos) != 0;
        e.bitmap[0] &= 0x7F; // the pixels are plain now
        e.packing = kShapeRef;
        return true;
    }
    if ((h.code & 0x80) != 0 && avail >= kDXTHeaderSize && DXT_is(data)) {
        const int64 need = kDXTHeaderSize + StreamBlockBytes(h, data);
        if (need > avail)
            return DravoFail(kModule, "a packed bitmap's DXT stream runs past the end of the file", pos) != 0;
        e.bitmap.assign(rec, rec + kShapeRecordHeaderSize + need);
        e.packing = kShapeDxt;
        if (!ShapeIsDxtCode(h.code))
            e.flags |= kShapeFlagDxtStream;
        return true;
    }
    if ((h.code & 0x80) != 0 && avail >= kIDECHeaderSize && IDEC_is(data)) {
        const int64 length = IDEC_length(data);
        if (length < kIDECHeaderSize || length > avail)
            return DravoFail(kModule, "a packed bitmap's YUV stream runs past the end of the file", pos) != 0;
        e.bitmap.assign(rec, rec + kShapeRecordHeaderSize + length);
        e.packing = kShapeYuvStream;
        return true;
    }
    if (plain > avail)
        return DravoFail(kModule, "a bitmap's pixels run past the end of the file", pos) != 0;
    // Plain pixels are read where they lie in the file's bytes, not copied.
    e.file = f.owner;
    e.bitmapAt = pos;
    e.bitmapBytes = kShapeRecordHeaderSize + plain;
    return true;
}

// The stored size of an attachment record, or -1 when it runs past the file.
int64 AttachmentBytes(const tFile& f, int64 pos, int32 type) {
    const uint8* rec = f.bytes + pos;
    const int64 left = f.length - pos;
    switch (type) {
    case kShapePalette: {
        if (left < kShapeRecordHeaderSize)
            return -1;
        int64 count = ggeti(rec + 8, 2);
        if (count == 0)
            count = 256;
        const int32 entry = ShapePaletteEntryBytes(rec[0]);
        const int64 bytes = (rec[0] & 0x7F) == 0x33 ? kShapeRecordHeaderSize + (count * 2 + 31) / 32 * 32 + count * 2
                                                    : kShapeRecordHeaderSize + count * entry;
        return std::min(bytes, left); // entries past the end of the file stay black
    }
    case kShapeHotSpots: {
        if (left < 8)
            return -1;
        const int64 n = ggeti(rec + 4, 4);
        return n > kDravoMaxHotSpots ? 8 : 8 + 8 * n; // more than 1,024 pairs: info refuses the frame
    }
    case kShapeComment: return left < 8 ? -1 : 8 + int64(ggeti(rec + 4, 4));
    case kShapeAnimation: {
        if (left < 8)
            return -1;
        const int64 n = ggeti(rec + 4, 4);
        return 8 + 4 * std::min<int64>(n, 32);
    }
    case kShapeTexturePage: return 12;
    case kShapeName: {
        const uint8* end = static_cast<const uint8*>(std::memchr(rec + 4, 0, size_t(std::max<int64>(left - 4, 0))));
        return end == nullptr ? -1 : int64(end - rec) + 1;
    }
    case kShapeMetalBin: return 16;
    default: return -1;
    }
}

std::vector<uint8>* Slot(GShapeInfo& e, int32 type) {
    switch (type) {
    case kShapePalette: return &e.palette;
    case kShapeHotSpots: return &e.hotSpots;
    case kShapeComment: return &e.comment;
    case kShapeAnimation: return &e.animation;
    case kShapeTexturePage: return &e.texturePage;
    case kShapeName: return &e.name;
    case kShapeMetalBin: return &e.metalBin;
    default: return nullptr;
    }
}

// Walks the chain that starts at `start` into `e`; false when it yields nothing or loops.
bool ReadChain(const tFile& f, int64 start, int64 sharedPalette, GShapeInfo& e) {
    std::set<int64> visited;
    bool seen[9] = {};
    int64 pos = start;
    bool any = false;
    while (f.Holds(pos, 4)) {
        const int32 type = SHPRGetShapetype(f.bytes[pos]);
        if (type == kShapeUnknown)
            break;
        if (!seen[type]) {
            seen[type] = true;
            if (type == kShapeBitmap) {
                // A bitmap that cannot be read takes its shape with it, wherever it lies in the
                // chain: the shape must not pass for one made of its palette alone.
                if (!CopyBitmap(f, pos, e))
                    return false;
                any = true;
            } else {
                const int64 bytes = AttachmentBytes(f, pos, type);
                if (bytes >= 4 && f.Holds(pos, bytes)) {
                    Slot(e, type)->assign(f.bytes + pos, f.bytes + pos + bytes);
                    any = true;
                }
            }
        }
        visited.insert(pos);
        const int32 next = ShapeNextOffset(f.bytes + pos);
        if (next == 0)
            break;
        const int64 target = pos + next;
        if (!f.Holds(target, 4) || SHPRGetShapetype(f.bytes[target]) == kShapeUnknown)
            break;
        const int32 after = ShapeNextOffset(f.bytes + target);
        if (after != 0 && !f.Holds(target + after, 4))
            break;
        if (visited.count(target) != 0)
            return DravoFail(kModule, "a record chain comes back to a record it passed", target) != 0;
        pos = target;
    }
    if (!any)
        return false;
    e.sizeRead = HeldBytes(e);
    // A palette taken from the shared "!" entry is not the shape's own.
    const bool ownPalette = !e.palette.empty();
    if (!ownPalette && sharedPalette >= 0) {
        const int64 bytes = AttachmentBytes(f, sharedPalette, kShapePalette);
        if (bytes >= kShapeRecordHeaderSize)
            e.palette.assign(f.bytes + sharedPalette, f.bytes + sharedPalette + bytes);
    }
    if (e.HasBitmap()) {
        if (!ownPalette && (e.Bitmap()[0] & 0x7F) != 0x64)
            e.flags |= kShapeFlagNoOwnPalette;
    } else {
        // A palette alone becomes a picture of its entries: 8-bit, one row, pixels 0 .. n - 1.
        int64 n = 256;
        if (!e.palette.empty()) {
            const int64 count = ggeti(e.palette.data() + 8, 2);
            n = count >= 1 && count <= 256 ? count : 256;
        }
        e.bitmap.assign(size_t(kShapeRecordHeaderSize + n), 0);
        e.bitmap[0] = 0x7B;
        gputi(e.bitmap.data() + 4, uint32(n), 2);
        gputi(e.bitmap.data() + 6, 1, 2);
        for (int64 i = 0; i < n; ++i)
            e.bitmap[size_t(kShapeRecordHeaderSize + i)] = uint8(i);
        e.flags |= kShapeFlagNoBitmap;
        e.packing = kShapePlain;
    }
    return true;
}

uint32 MetalFlags(const GShapeInfo& e) {
    return e.metalBin.size() >= 8 ? ggeti(e.metalBin.data() + 6, 2) : 0;
}

// Bits per pixel of a bitmap for cube-map piece sizes: the code's, or 8 / 4 for DXT pixels.
int32 CubeBpp(const GShapeInfo& e) {
    const uint8 code = e.Bitmap()[0] & 0x7F;
    if (e.packing == kShapeDxt) {
        if ((e.Bitmap()[0] & 0x80) != 0)
            return DXT_blockbytes(e.Bitmap() + kShapeRecordHeaderSize) == 16 ? 8 : 4;
        return ShapeDxtBlockBytes(code) == 16 ? 8 : 4;
    }
    return SHPRGetBpp(code);
}

// Puts a cube map from face order (each face with all of its levels) into level order (each level
// with its six faces one below the other). DXT pieces are whole blocks, so levels whose faces
// are not whole blocks are dropped from a DXT cube map.
void UnorderCubemap(GShapeInfo& e) {
    if (!e.HasBitmap() || e.packing == kShapeYuvStream || (MetalFlags(e) & 4) == 0)
        return;
    tShapeBitmapHeader h = ShapeReadBitmapHeader(e.Bitmap());
    int32 levels = SHPRGetMipmapLevels(h);
    if (levels < 2)
        return;
    e.OwnBitmap();
    const bool dxt = e.packing == kShapeDxt;
    const int64 base = kShapeRecordHeaderSize + (dxt && (h.code & 0x80) != 0 ? kDXTHeaderSize : 0);
    const int32 bpp = CubeBpp(e);
    const int64 face0 = h.height / 6;
    if (dxt) {
        const int32 whole = ShapeWholeBlockCubeLevels(h.width, face0, levels);
        if (whole == 0)
            return;
        levels = whole;
    }
    std::vector<int64> faceBytes(static_cast<size_t>(levels)), levelAt(static_cast<size_t>(levels));
    int64 total = 0;
    for (int32 l = 0; l < levels; ++l) {
        const int64 w = ShapeLevelSide(h.width, l);
        const int64 faceRows = dxt ? ShapeLevelSide(face0, l) : ShapeLevelSide(h.height, l) / 6;
        faceBytes[size_t(l)] = dxt ? w * faceRows * bpp / 8 : SHPRCalcRowBytes(w, bpp) * faceRows;
        levelAt[size_t(l)] = total;
        total += dxt ? faceBytes[size_t(l)] * 6 : SHPRCalcRowBytes(w, bpp) * ShapeLevelSide(h.height, l);
    }
    if (int64(e.bitmap.size()) - base < total)
        return;
    std::vector<uint8> out(size_t(base + total), 0);
    std::memcpy(out.data(), e.bitmap.data(), size_t(base));
    int64 from = base;
    for (int32 face = 0; face < 6; ++face)
        for (int32 l = 0; l < levels; ++l) {
            const int64 n = faceBytes[size_t(l)];
            std::memcpy(out.data() + base + levelAt[size_t(l)] + face * n, e.bitmap.data() + from, size_t(n));
            from += n;
        }
    if (dxt && levels != SHPRGetMipmapLevels(h))
        gputi(out.data() + 14, (ggeti(out.data() + 14, 2) & 0x0FFF) | uint32(levels - 1) << 12, 2);
    e.bitmap = std::move(out);
}

// One frame per mipmap level, level 0 first.
void ExpandMipmaps(ShapeList& list) {
    int64 frames = 0;
    for (const GShapeInfo& e : list)
        frames += e.packing == kShapeYuvStream ? 1 : SHPRGetMipmapLevels(ShapeReadBitmapHeader(e.Bitmap()));
    if (frames == int64(list.size()))
        return;
    ShapeList out;
    out.reserve(size_t(frames));
    for (GShapeInfo& e : list) {
        const tShapeBitmapHeader h = ShapeReadBitmapHeader(e.Bitmap());
        const int32 levels = e.packing == kShapeYuvStream ? 1 : SHPRGetMipmapLevels(h);
        if (levels == 1) {
            out.push_back(std::move(e));
            continue;
        }
        e.OwnBitmap();
        const bool stream = e.packing == kShapeDxt && (h.code & 0x80) != 0;
        const uint8* streamHeader = e.bitmap.data() + kShapeRecordHeaderSize;
        int64 from = kShapeRecordHeaderSize + (stream ? kDXTHeaderSize : 0);
        char baseName[512] = {};
        if (e.name.size() > 4)
            std::snprintf(baseName, sizeof baseName, "%.*s", int(std::min<size_t>(e.name.size() - 4, 511)),
                          reinterpret_cast<const char*>(e.name.data() + 4));
        else
            std::memcpy(baseName, e.tag, 4);
        for (int32 l = 0; l < levels; ++l) {
            const int64 w = ShapeLevelSide(h.width, l), hh = ShapeLevelSide(h.height, l);
            int64 bytes;
            if (stream) {
                const int64 grain = DXT_isbigendian(streamHeader) ? 8 : 4;
                bytes = ShapeDxtLevelBytes((w + grain - 1) / grain * grain, (hh + grain - 1) / grain * grain,
                                           DXT_blockbytes(streamHeader));
            } else {
                bytes = ShapeLevelBytes(h.code, w, hh);
            }
            GShapeInfo level;
            level.flags = e.flags;
            level.packing = e.packing;
            level.sizeRead = e.sizeRead;
            std::memcpy(level.tag, e.tag, 4);
            level.palette = e.palette;
            const int64 head = kShapeRecordHeaderSize + (stream ? kDXTHeaderSize : 0);
            level.bitmap.assign(size_t(head + bytes), 0);
            std::memcpy(level.bitmap.data(), e.bitmap.data(), size_t(head));
            gputi(level.bitmap.data() + 4, uint32(w), 2);
            gputi(level.bitmap.data() + 6, uint32(hh), 2);
            gputi(level.bitmap.data() + 14, ggeti(e.bitmap.data() + 14, 2) & 0x0FFF, 2);
            const int64 have = std::min<int64>(bytes, std::max<int64>(int64(e.bitmap.size()) - from, 0));
            if (have > 0)
                std::memcpy(level.bitmap.data() + head, e.bitmap.data() + from, size_t(have));
            from += bytes;
            if (l == 0) {
                level.hotSpots = e.hotSpots;
                level.comment = e.comment;
                level.name = e.name;
                level.animation = e.animation;
                level.texturePage = e.texturePage;
                level.metalBin = e.metalBin;
            } else {
                char tag[5];
                std::snprintf(tag, sizeof tag, "mm%02d", l);
                std::memcpy(level.tag, tag, 4);
                char name[540];
                const int n = std::snprintf(name, sizeof name, "%s_mm%02d", baseName, l);
                level.name.assign(4, 0);
                level.name[0] = 0x70;
                level.name.insert(level.name.end(), name, name + std::min(n, int(sizeof name) - 1));
                level.name.push_back(0);
            }
            out.push_back(std::move(level));
        }
    }
    list = std::move(out);
}

bool ReadContainer(const tFile& f, ShapeList& list) {
    int64 pos = 0;
    int64 held = 0;
    while (f.Holds(pos, 8)) {
        const uint8* block = f.bytes + pos;
        const int64 size = ggeti(block + 4, 4);
        if (size < 8 || !f.Holds(pos, size))
            break;
        int64 chain = -1;
        if (std::memcmp(block, kShapeMagic, 4) == 0)
            chain = pos + 8;
        else if (std::memcmp(block, kShapeContainerMagic, 4) == 0 && size >= 32) {
            const int64 at = ggeti(block + 28, 4);
            if (at >= 8 && at < size)
                chain = pos + at;
        }
        if (chain >= 0) {
            GShapeInfo e;
            std::memset(e.tag, 0, 4);
            if (ReadChain(f, chain, -1, e)) {
                if (!WithinFileBudget(f, e, held))
                    return false;
                list.push_back(std::move(e));
            }
        }
        pos += size;
    }
    return true;
}

bool ReadDirectory(const tFile& f, ShapeList& list) {
    const int64 count = ggeti(f.bytes + 8, 4);
    if (count > (f.length - kShapeHeaderSize) / 8)
        return DravoFail(kModule, "the directory runs past the end of the file", count) != 0;
    const uint8* dir = f.bytes + kShapeHeaderSize;
    int64 shared = -1;
    int64 held = 0;
    for (int64 i = 0; i < count; ++i) {
        const int64 at = ggeti(dir + 8 * i + 4, 4);
        if (dir[8 * i] == '!' && at >= kShapeHeaderSize && f.Holds(at, kShapeRecordHeaderSize) &&
            SHPRGetShapetype(f.bytes[at]) == kShapePalette)
            shared = at;
    }
    for (int64 i = 0; i < count; ++i) {
        const int64 at = ggeti(dir + 8 * i + 4, 4);
        if (at < kShapeHeaderSize || !f.Holds(at, 4))
            continue; // an entry pointing outside the file is skipped
        GShapeInfo e;
        if (ReadChain(f, at, shared, e)) {
            if (!WithinFileBudget(f, e, held))
                return false;
            std::memcpy(e.tag, dir + 8 * i, 4);
            list.push_back(std::move(e));
        }
    }
    return true;
}

// ---- frame descriptions ----

ARGB PaletteEntry(uint8 code, const uint8* p) {
    switch (code) {
    case 0x24: return ARGB{255, p[0], p[1], p[2]};
    case 0x22:
        return ARGB{255, uint8(((p[0] & 63) * 255 + 32) / 63), uint8(((p[1] & 63) * 255 + 32) / 63),
                    uint8(((p[2] & 63) * 255 + 32) / 63)};
    case 0x2A: return ARGB{p[3], p[2], p[1], p[0]};
    case 0x2D: case 0x39: return FSHRpixel(0x7E, ggeti(p, 2));
    case 0x29: case 0x31: return FSHRpixel(0x78, ggeti(p, 2));
    case 0x2C: {
        const uint32 w = ggeti(p, 2);
        ARGB c = w == 0 ? ARGB{0, 0, 0, 0} : FSHRpixel(0x78, w);
        c.a = p[3];
        return c;
    }
    case 0x2E: {
        ARGB c = FSHRpixel(0x7E, ggeti(p, 2) | 0x8000);
        c.a = p[3];
        return c;
    }
    case 0x23: return FSHRpixel(0x42, ggeti(p, 2));
    case 0x20: return FSHRpixel(0x03, ggeti(p, 2));
    case 0x21: return ARGB{p[3], p[0], p[1], p[2]};
    case 0x30: return ARGB{p[1], p[0], p[0], p[0]};
    case 0x32: return FSHRpixel(0x15, ggeti(p, 2));
    case 0x38: return ARGB{p[0], p[1], p[2], p[3]};
    default: return ARGB{0, 0, 0, 0};
    }
}

void PaletteBits(uint8 code, GINFO& info) {
    int32 bits[4] = {1, 8, 8, 8};
    switch (code) {
    case 0x20: case 0x23: case 0x2D: case 0x39: bits[0] = 1, bits[1] = bits[2] = bits[3] = 5; break;
    case 0x21: case 0x2A: case 0x33: case 0x38: bits[0] = bits[1] = bits[2] = bits[3] = 8; break;
    case 0x22: bits[0] = 0, bits[1] = bits[2] = bits[3] = 6; break;
    case 0x24: bits[0] = 0, bits[1] = bits[2] = bits[3] = 8; break;
    case 0x29: case 0x31: bits[0] = 0, bits[1] = 5, bits[2] = 6, bits[3] = 5; break;
    case 0x2C: bits[0] = 8, bits[1] = 5, bits[2] = 6, bits[3] = 5; break;
    case 0x2E: bits[0] = 8, bits[1] = bits[2] = bits[3] = 5; break;
    case 0x30: bits[0] = 8, bits[1] = 8, bits[2] = bits[3] = 0; break;
    case 0x32: bits[0] = 3, bits[1] = bits[2] = bits[3] = 5; break;
    default: break;
    }
    info.alphaBits = bits[0];
    info.redBits = bits[1];
    info.greenBits = bits[2];
    info.blueBits = bits[3];
}

// Converts a palette record into the description's palette (bpp of the bitmap: 1 to 8).
void ConvertPalette(const std::vector<uint8>& rec, int32 bpp, GINFO& info) {
    const uint8 code = rec[0] & 0x7F;
    const int64 colours = int64(1) << bpp;
    int64 count = ggeti(rec.data() + 8, 2);
    if (count == 0)
        count = colours;
    int64 first = ggeti(rec.data() + 10, 2);
    const int64 widthField = ggeti(rec.data() + 4, 2) & 0xFFF;
    if (count > 256 || count > colours || first + count > colours || (widthField != count && widthField != 3 * count)) {
        first = 0;
        count = colours;
    }
    info.firstPalette = int32(first);
    info.paletteCount = int32(first + count);
    PaletteBits(code, info);
    const int32 entry = ShapePaletteEntryBytes(code);
    if (entry == 0 || code == 0x27 || code == 0x28)
        return;
    const bool swizzled = (ggeti(rec.data() + 12, 2) & 0x2000) != 0;
    const int64 body = int64(rec.size()) - kShapeRecordHeaderSize;
    const uint8* entries = rec.data() + kShapeRecordHeaderSize;
    const int64 secondHalf = (count * 2 + 31) / 32 * 32;
    for (int64 i = 0; i < count; ++i) {
        const int64 at = swizzled && (i % 32) >= 8 && (i % 32) < 24 ? (i ^ 24) : i;
        ARGB c{0, 0, 0, 0};
        if (code == 0x33) {
            if (at * 2 + 2 > body || secondHalf + at * 2 + 2 > body)
                continue;
            c = ARGB{entries[at * 2], entries[at * 2 + 1], entries[secondHalf + at * 2], entries[secondHalf + at * 2 + 1]};
        } else {
            if ((at + 1) * entry > body)
                continue;
            c = PaletteEntry(code, entries + at * entry);
        }
        info.palette[first + i] = c;
    }
    if ((code == 0x24 || code == 0x22) && count == 256) {
        ARGB& last = info.palette[255];
        if (last.r == 0 && last.g == 0 && last.b == 0) {
            last.a = 0;
            info.alphaBits = 1;
        }
    }
}

void MadePalette(uint8 code, int32 bpp, GINFO& info) {
    const int32 n = 1 << bpp;
    info.firstPalette = 0;
    info.paletteCount = n;
    for (int32 i = 0; i < n; ++i) {
        ARGB& p = info.palette[i];
        switch (code) {
        case 0x10: p = ARGB{255, uint8(17 * i), uint8(17 * i), uint8(17 * i)}; break;
        case 0x11: p = ARGB{255, uint8(i), uint8(i), uint8(i)}; break;
        case 0x12: {
            const uint8 g = uint8(17 * (i & 15));
            p = ARGB{uint8(17 * (i >> 4)), g, g, g};
            break;
        }
        case 0x64: p = ARGB{uint8(i), 255, 255, 255}; break;
        default: {
            const uint8 g = n > 1 ? uint8(i * 255 / (n - 1)) : 0;
            p = ARGB{255, g, g, g};
        }
        }
    }
    const int32 bits[][4] = {{0, 4, 0, 0}, {0, 8, 0, 0}, {4, 4, 0, 0}, {8, 0, 0, 0}, {0, 8, 8, 8}};
    const int32* b = code == 0x10 ? bits[0] : code == 0x11 ? bits[1] : code == 0x12 ? bits[2] : code == 0x64 ? bits[3] : bits[4];
    info.alphaBits = b[0];
    info.redBits = b[1];
    info.greenBits = b[2];
    info.blueBits = b[3];
}

void DirectBits(uint8 code, int32 bpp, const GShapeInfo& e, GINFO& info) {
    int32 a = 0, r = 5, g = 6, b = 5;
    if (bpp < 16) {
        a = 1, r = g = b = 5;
        if (bpp == 12)
            a = 0, r = 2, g = 8, b = 2;
    } else if (bpp == 16) {
        switch (code) {
        case 0x6D: a = r = g = b = 4; break;
        case 0x67: a = 0, r = 6, g = 5, b = 5; break;
        case 0x65: a = 8, r = 8, g = b = 0; break;
        case 0x68: a = 0, r = 4, g = 8, b = 4; break;
        default: break;
        }
    } else if (code == 0x66) {
        a = r = g = b = 6;
    } else if (code == 0x6A) {
        a = 2, r = g = b = 10;
    } else {
        const int32 c = std::min(bpp / 3, 8);
        r = g = b = c;
        a = bpp - 3 * c;
    }
    const bool stream = (e.Bitmap()[0] & 0x80) != 0 && e.packing == kShapeDxt;
    if (code == 0x61 || code == 0x62 || (bpp == 32 && e.packing == kShapeDxt)) {
        const bool dxt3 = code == 0x61 || (stream && DXT_isdxt3(e.Bitmap() + kShapeRecordHeaderSize));
        a = dxt3 ? 4 : 3, r = 5, g = 6, b = 5;
    } else if (code == 0x60 || code == 0x1E || (bpp == 16 && e.packing == kShapeDxt)) {
        a = 1, r = 5, g = 6, b = 5;
    }
    // A YUV stream's pixels take their alpha from its plane, which a picture of one bit of alpha
    // carries under a code of no alpha of its own.
    int32 planeBits = 0;
    if (a == 0 && e.packing == kShapeYuvStream &&
        e.BitmapSize() >= kShapeRecordHeaderSize + kIDECHeaderSize &&
        IDEC_info(e.Bitmap() + kShapeRecordHeaderSize, nullptr, nullptr, &planeBits, nullptr, nullptr) != 0)
        a = planeBits;
    info.alphaBits = a;
    info.redBits = r;
    info.greenBits = g;
    info.blueBits = b;
}

void CopyText(char* field, size_t room, const uint8* text, int64 available) {
    size_t n = 0;
    while (n + 1 < room && int64(n) < available && text[n] != 0)
        ++n;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

} // namespace shape_reader

bool SHPRReadBytes(std::shared_ptr<const std::vector<uint8>> file, int64 length, ShapeList& list) {
    using namespace shape_reader;
    list.clear();
    if (file == nullptr || length < kShapeHeaderSize || length > int64(file->size()))
        return DravoFail(kModule, "the file is shorter than its header") != 0;
    const uint8* bytes = file->data();
    const tFile f{bytes, length, std::move(file)};
    bool ok;
    if (std::memcmp(bytes, kShapeContainerMagic, 4) == 0)
        ok = ReadContainer(f, list);
    else if (std::memcmp(bytes, kShapeMagic, 4) == 0)
        ok = ReadDirectory(f, list);
    else
        return DravoFail(kModule, "not a shape file") != 0;
    if (!ok)
        return false;
    for (GShapeInfo& e : list)
        UnorderCubemap(e);
    ExpandMipmaps(list);
    if (list.empty()) {
        if (DRAVO_lasterror()[0] == '\0')
            DravoFail(kModule, "the file holds no readable shape");
        return false;
    }
    return true;
}

bool SHPRReadFile(GSTREAM stream, ShapeList& list) {
    using namespace shape_reader;
    const int64 length = glen(stream);
    if (length < kShapeHeaderSize)
        return DravoFail(kModule, "the file is shorter than its header") != 0;
    if (length > kMaxFileBytes)
        return DravoFail(kModule, "the file is too large to be a shape file", length) != 0;
    // The file's bytes are read into a buffer the thread keeps for the next file once nothing
    // looks into it any more, so that loading one shape file after another allocates nothing.
    static thread_local std::shared_ptr<std::vector<uint8>> spare;
    std::shared_ptr<std::vector<uint8>> bytes;
    if (spare != nullptr && spare.use_count() == 1 && length <= kKeptFileBytes)
        bytes = spare;
    else
        bytes = std::make_shared<std::vector<uint8>>();
    if (int64(bytes->size()) < length)
        bytes->resize(size_t(length));
    if (length <= kKeptFileBytes)
        spare = bytes;
    if (!gseek(stream, 0) || !greadall(stream, bytes->data(), length))
        return DravoFail(kModule, "the file cannot be read whole") != 0;
    return SHPRReadBytes(std::move(bytes), length, list);
}

FSHINFO* SHPRMakeInfo(ShapeList& list, int32 frame) {
    using namespace shape_reader;
    if (frame < 0 || frame >= int32(list.size()))
        return nullptr;
    GShapeInfo& e = list[size_t(frame)];
    if (e.BitmapSize() < kShapeRecordHeaderSize)
        return nullptr;
    if (!e.hotSpots.empty() && ggeti(e.hotSpots.data() + 4, 4) > uint32(kDravoMaxHotSpots)) {
        DravoFail(kModule, "a shape has more than 1,024 hot spots");
        return nullptr;
    }
    auto* out = static_cast<FSHINFO*>(galloc(sizeof(FSHINFO)));
    if (out == nullptr)
        return nullptr;
    std::memset(out, 0, sizeof(FSHINFO));
    GINFO& info = out->base;
    const tShapeBitmapHeader h = ShapeReadBitmapHeader(e.Bitmap());
    const uint8 code = h.code & 0x7F;
    int32 bpp = SHPRGetBpp(code);
    e.flags |= (h.xWord & 0x8000 ? kShapeFlagHeaderBit15 : 0) | (h.xWord & 0x4000 ? kShapeFlagHeaderBit14 : 0) |
               (h.xWord & 0x2000 ? kShapeFlagTwiddled : 0);
    if (bpp > 8)
        e.flags &= ~uint32(kShapeFlagNoOwnPalette);
    std::memcpy(info.code, kShapeMagic, 4);
    info.size = kShapeInfoSize;
    info.version = kDravoVersion;
    info.frame = frame;
    info.width = h.width;
    info.height = h.height;
    info.formatFlags = e.flags;
    info.packing = e.packing;
    info.quality = 100;
    info.storedSize = int32(std::min<int64>(e.sizeRead, 0x7FFFFFFF));
    info.alphaBits = 1;
    info.redBits = info.greenBits = info.blueBits = 8;
    info.centerX = h.centerX;
    info.centerY = h.centerY;
    info.xPosition = h.xPosition;
    info.yPosition = h.yPosition;
    int32 t = 4;
    while (t > 0 && (e.tag[t - 1] == ' ' || e.tag[t - 1] == '\0'))
        --t;
    std::memcpy(info.name, e.tag, size_t(t));

    if (e.hotSpots.size() >= 8) {
        const int64 n = std::min<int64>(ggeti(e.hotSpots.data() + 4, 4), (int64(e.hotSpots.size()) - 8) / 8);
        info.hotSpotCount = int32(n);
        for (int64 i = 0; i < n; ++i) {
            info.hotSpots[i][0] = int32(ggeti(e.hotSpots.data() + 8 + 8 * i, 4));
            info.hotSpots[i][1] = int32(ggeti(e.hotSpots.data() + 12 + 8 * i, 4));
        }
    }
    if (e.name.size() > 4)
        CopyText(info.name, sizeof info.name, e.name.data() + 4, int64(e.name.size()) - 4);
    if (e.comment.size() > 8)
        CopyText(info.comment, sizeof info.comment, e.comment.data() + 8, int64(e.comment.size()) - 8);
    if (e.animation.size() >= 8) {
        const int64 n = std::min<int64>({int64(ggeti(e.animation.data() + 4, 4)), 32, (int64(e.animation.size()) - 8) / 4});
        out->animationCount = int32(n);
        for (int64 i = 0; i < n; ++i) {
            const uint8* a = e.animation.data() + 8 + 4 * i;
            out->animation[i][0] = int8(a[0]);
            out->animation[i][1] = int8(a[1]);
            out->animation[i][2] = a[2];
            out->animation[i][3] = a[3];
        }
    }
    if (e.texturePage.size() >= 12) {
        out->texturePageWord = int16(ggeti(e.texturePage.data() + 4, 2));
        out->texturePage6 = e.texturePage[6];
        out->texturePage8 = e.texturePage[8];
    }
    if (e.metalBin.size() >= 8) {
        const uint32 bits = ggeti(e.metalBin.data() + 6, 2);
        for (int32 i = 0; i < 8; ++i)
            if ((bits & (1u << i)) != 0)
                info.formatFlags |= kShapeMetalFlags[i];
    }

    // DXT and YUV streams always give colours, whatever format the code kept from before.
    if (bpp <= 8 && (e.packing == kShapeYuvStream || (e.packing == kShapeDxt && (h.code & 0x80) != 0)))
        bpp = 32;
    if (bpp <= 8) {
        if (bpp == 0)
            bpp = 8;
        info.storedBits = bpp;
        info.bitsPerPixel = 8;
        if (!e.palette.empty() && e.palette.size() >= size_t(kShapeRecordHeaderSize))
            ConvertPalette(e.palette, bpp, info);
        else
            MadePalette(code, bpp, info);
    } else {
        info.storedBits = bpp;
        info.bitsPerPixel = 32;
        info.paletteCount = 0;
        DirectBits(code, bpp, e, info);
    }
    return out;
}
