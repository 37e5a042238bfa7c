#include "imagelib/shapes/shape_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_ref.h"
#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/shapes/shape_pixel_encode.h"

namespace shape_writer {

constexpr char kModule[] = "FSH";
constexpr char kPadding[] = "Kelmarov";
constexpr char kLargePadding[] = "Tandrivo";

int64 RoundUp16(int64 n) {
    return (n + 15) & ~int64(15);
}

int32 ClassOf(int32 storedBits) {
    if (storedBits <= 4)
        return 4;
    if (storedBits <= 8)
        return 8;
    if (storedBits <= 15)
        return 15;
    if (storedBits == 16)
        return 16;
    if (storedBits <= 24)
        return 24;
    return 32;
}

bool IsMipTag(const char* tag) {
    return tag[0] == 'm' && tag[1] == 'm' && tag[2] >= '0' && tag[2] <= '9';
}

// The palette record's code for the frame's channel bits.
uint8 PaletteCode(const GINFO& info) {
    const int32 a = info.alphaBits, r = info.redBits, g = info.greenBits, b = info.blueBits;
    if ((info.formatFlags & kShapeFlagExtended) == 0) {
        if (a < 3 && r < 6 && g < 6 && b < 6)
            return 0x2D;
        if (a < 3 && r < 6 && g < 7 && b < 6)
            return 0x29;
        if (a > 0 || r > 8 || g > 8 || b > 8)
            return 0x2A;
        return 0x24;
    }
    if (a < 3) {
        if (r <= 5 && g < 6 && b < 6)
            return 0x2D;
        if (r <= 5 && g < 7 && b < 6)
            return 0x29;
        if (r < 7 && g < 7 && b < 7)
            return 0x22;
        if (r < 9 && g < 9 && b < 9)
            return 0x24;
    }
    if (r > 5)
        return 0x2A;
    if (g < 6 && b < 6)
        return 0x2E;
    if (g > 6 || b > 5)
        return 0x2A;
    return 0x2C;
}

std::vector<uint8> PaletteRecord(const GINFO& info) {
    const int32 count = std::clamp(info.paletteCount, 0, kDravoMaxPalette);
    if (count == 0)
        return {};
    uint8 code = PaletteCode(info);
    // The three-byte forms read a black last entry of a full palette as transparent (the key
    // colour of their files): an opaque one is stored with its alpha instead, every entry as
    // opaque as the short form would have read it.
    bool opaque = false;
    if ((code == 0x24 || code == 0x22) && count == kDravoMaxPalette) {
        const ARGB& last = info.palette[kDravoMaxPalette - 1];
        const int32 drop = code == 0x22 ? 2 : 0;
        if ((last.r >> drop) == 0 && (last.g >> drop) == 0 && (last.b >> drop) == 0 && last.a != 0) {
            code = 0x2A;
            opaque = info.alphaBits == 0;
        }
    }
    const int32 entry = ShapePaletteEntryBytes(code);
    std::vector<uint8> rec(size_t(RoundUp16(kShapeRecordHeaderSize + int64(count) * entry)), 0);
    rec[0] = code;
    gputi(rec.data() + 4, uint32(count), 2);
    gputi(rec.data() + 6, 1, 2);
    gputi(rec.data() + 8, uint32(count), 2);
    for (int32 i = 0; i < count; ++i) {
        const ARGB& p = info.palette[i];
        uint8* o = rec.data() + kShapeRecordHeaderSize + i * entry;
        const uint32 w565 = uint32(p.r >> 3) << 11 | uint32(p.g >> 2) << 5 | uint32(p.b >> 3);
        const uint32 w1555 = uint32(p.a >> 7) << 15 | uint32(p.r >> 3) << 10 | uint32(p.g >> 3) << 5 | uint32(p.b >> 3);
        switch (code) {
        case 0x24: o[0] = p.r, o[1] = p.g, o[2] = p.b; break;
        case 0x22: o[0] = p.r >> 2, o[1] = p.g >> 2, o[2] = p.b >> 2; break;
        case 0x2A: o[0] = p.b, o[1] = p.g, o[2] = p.r, o[3] = opaque ? 255 : p.a; break;
        case 0x2D: gputi(o, w1555, 2); break;
        case 0x29: gputi(o, p.a < 63 ? 0 : (w565 == 0 ? 1 : w565), 2); break;
        case 0x2C: gputi(o, w565, 2), o[2] = 0, o[3] = p.a; break;
        case 0x2E: gputi(o, w1555, 2), o[2] = 0, o[3] = p.a; break;
        default: break;
        }
    }
    return rec;
}

std::vector<uint8> TextRecord(uint8 code, const char* text, size_t room, bool withLength) {
    size_t n = 0;
    while (n < room && text[n] != '\0')
        ++n;
    if (n == 0)
        return {};
    const size_t head = withLength ? 8 : 4;
    std::vector<uint8> rec(size_t(RoundUp16(int64(head + n + 1))), 0);
    rec[0] = code;
    if (withLength)
        gputi(rec.data() + 4, uint32(n + 1), 4);
    std::memcpy(rec.data() + head, text, n);
    return rec;
}

void MakeTags(const GINFO& info, int32 index, GShapeInfo& e) {
    char name[513] = {};
    std::memcpy(name, info.name, 512);
    const size_t length = std::strlen(name);
    char tag[5] = "    ";
    if (length == 0) {
        std::snprintf(tag, sizeof tag, "%04d", index % 10000);
    } else {
        const char* start = name;
        for (size_t i = 0; i + 2 < length; ++i)
            if (name[i] == 'm' && name[i + 1] == 'm' && name[i + 2] >= '0' && name[i + 2] <= '9') {
                start = name + i;
                break;
            }
        for (int32 i = 0; i < 4 && start[i] != '\0'; ++i)
            tag[i] = start[i];
    }
    std::memcpy(e.tag, tag, 4);
    char second[5] = "    ";
    if (length > 4) {
        for (int32 i = 0; i < 4 && name[4 + i] != '\0'; ++i)
            second[i] = name[4 + i];
    } else {
        second[0] = '!';
        std::memcpy(second + 1, tag + 1, 3);
    }
    std::memcpy(e.secondTag, second, 4);
}

int32 LevelCount(const std::vector<uint8>& bitmap) {
    return SHPRGetMipmapLevels(ShapeReadBitmapHeader(bitmap.data()));
}

bool IsStream(const GShapeInfo& e) {
    return !e.bitmap.empty() && (e.bitmap[0] & 0x80) != 0;
}

// The pixel bytes of a level of the entry's bitmap (DXT streams: whole blocks, no header).
int64 LevelPixelBytes(const GShapeInfo& e, int64 w, int64 h) {
    if (e.packing == kShapeDxt && IsStream(e))
        return ShapeDxtLevelBytes(w, h, DXT_blockbytes(e.bitmap.data() + kShapeRecordHeaderSize));
    return ShapeLevelBytes(e.bitmap[0], w, h);
}

// Folds frames that are the next mipmap levels of the frame before them into it.
void CollapseMipmaps(ShapeList& list) {
    size_t base = 0;
    for (size_t i = 1; i < list.size(); ++i) {
        GShapeInfo& b = list[base];
        GShapeInfo& e = list[i];
        bool level = false;
        if (IsMipTag(e.tag) && !b.bitmap.empty() && !e.bitmap.empty() && b.packing == e.packing &&
            b.packing != kShapeYuvStream && (b.bitmap[0] == e.bitmap[0])) {
            const tShapeBitmapHeader bh = ShapeReadBitmapHeader(b.bitmap.data());
            const tShapeBitmapHeader eh = ShapeReadBitmapHeader(e.bitmap.data());
            const int32 levels = LevelCount(b.bitmap);
            level = levels < 15 && (levels > 1 || bh.mipmaps == 0) && eh.width == ShapeLevelSide(bh.width, levels) &&
                    eh.height == ShapeLevelSide(bh.height, levels) && (int64(1) << levels) <= bh.width &&
                    ShapeReadBitmapHeader(e.bitmap.data()).mipmaps == 0;
        }
        if (!level) {
            base = i;
            continue;
        }
        // Append the level's pixels (a DXT stream's without its header) and count it.
        const int64 skip = kShapeRecordHeaderSize + (e.packing == kShapeDxt && IsStream(e) ? kDXTHeaderSize : 0);
        const tShapeBitmapHeader eh = ShapeReadBitmapHeader(e.bitmap.data());
        const int64 bytes = LevelPixelBytes(e, eh.width, eh.height);
        const int64 have = std::min<int64>(bytes, int64(e.bitmap.size()) - skip);
        const int32 levels = LevelCount(b.bitmap);
        // Trim the base to exactly its levels so far, then append.
        int64 used = kShapeRecordHeaderSize + (b.packing == kShapeDxt && IsStream(b) ? kDXTHeaderSize : 0);
        const tShapeBitmapHeader bh = ShapeReadBitmapHeader(b.bitmap.data());
        for (int32 l = 0; l < levels; ++l)
            used += LevelPixelBytes(b, ShapeLevelSide(bh.width, l), ShapeLevelSide(bh.height, l));
        b.bitmap.resize(size_t(used), 0);
        b.bitmap.insert(b.bitmap.end(), e.bitmap.begin() + skip, e.bitmap.begin() + skip + have);
        b.bitmap.resize(size_t(used + bytes), 0);
        gputi(b.bitmap.data() + 14, (ggeti(b.bitmap.data() + 14, 2) & 0x0FFF) | uint32(levels) << 12, 2);
        if (b.packing == kShapeDxt && IsStream(b)) {
            uint8* stream = b.bitmap.data() + kShapeRecordHeaderSize;
            const int32 flagsAt = (stream[0] & 0x80) != 0 ? 6 : 5;
            stream[flagsAt] = uint8((stream[flagsAt] & 0x0F) | (levels << 4));
        }
        e = GShapeInfo{}; // the level's entry loses all its records
    }
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const GShapeInfo& e) {
                                  return e.bitmap.empty() && e.palette.empty() && e.metalBin.empty() &&
                                         e.hotSpots.empty() && e.animation.empty() && e.name.empty() &&
                                         e.comment.empty();
                              }),
               list.end());
}

// Cube maps from level order (six faces a level) into face order.
void OrderCubemap(GShapeInfo& e) {
    if ((e.flags & kShapeFlagCubeMap) == 0 || e.bitmap.empty() || e.packing == kShapeYuvStream)
        return;
    const tShapeBitmapHeader h = ShapeReadBitmapHeader(e.bitmap.data());
    int32 levels = SHPRGetMipmapLevels(h);
    if (levels < 2)
        return;
    const bool dxt = e.packing == kShapeDxt;
    const int64 base = kShapeRecordHeaderSize + (dxt && IsStream(e) ? kDXTHeaderSize : 0);
    const int64 face0 = h.height / 6;
    if (dxt) {
        // Faces of parts of blocks cannot be laid out face by face: the levels from the first such
        // one down are dropped, as the reader drops them, and the rest go into face order.
        const int32 whole = ShapeWholeBlockCubeLevels(h.width, face0, levels);
        if (whole == 0)
            return;
        if (whole < levels) {
            int64 kept = base;
            for (int32 l = 0; l < whole; ++l)
                kept += 6 * LevelPixelBytes(e, ShapeLevelSide(h.width, l), ShapeLevelSide(face0, l));
            if (int64(e.bitmap.size()) < kept)
                return;
            e.bitmap.resize(size_t(kept));
            levels = whole;
            gputi(e.bitmap.data() + 14, (ggeti(e.bitmap.data() + 14, 2) & 0x0FFF) | uint32(levels - 1) << 12, 2);
            if (IsStream(e)) {
                uint8* stream = e.bitmap.data() + kShapeRecordHeaderSize;
                const int32 flagsAt = (stream[0] & 0x80) != 0 ? 6 : 5;
                stream[flagsAt] = uint8((stream[flagsAt] & 0x0F) | ((levels - 1) << 4));
            }
            if (levels < 2)
                return;
        }
    }
    std::vector<int64> faceBytes(static_cast<size_t>(levels)), levelAt(static_cast<size_t>(levels));
    int64 total = 0;
    for (int32 l = 0; l < levels; ++l) {
        const int64 w = ShapeLevelSide(h.width, l);
        if (dxt) {
            const int64 rows = ShapeLevelSide(face0, l);
            faceBytes[size_t(l)] = LevelPixelBytes(e, w, rows);
            levelAt[size_t(l)] = total;
            total += faceBytes[size_t(l)] * 6;
        } else {
            const int64 row = SHPRCalcRowBytes(w, SHPRGetBpp(h.code));
            faceBytes[size_t(l)] = row * (ShapeLevelSide(h.height, l) / 6);
            levelAt[size_t(l)] = total;
            total += row * ShapeLevelSide(h.height, l);
        }
    }
    if (int64(e.bitmap.size()) < base + total)
        return;
    std::vector<uint8> out(e.bitmap.begin(), e.bitmap.begin() + base);
    for (int32 face = 0; face < 6; ++face)
        for (int32 l = 0; l < levels; ++l) {
            const uint8* from = e.bitmap.data() + base + levelAt[size_t(l)] + face * faceBytes[size_t(l)];
            out.insert(out.end(), from, from + faceBytes[size_t(l)]);
        }
    out.resize(size_t(base + total), 0);
    e.bitmap = std::move(out);
}

// REF on top of a plain bitmap (all levels) when that makes it smaller.
void Compress(GShapeInfo& e) {
    if (e.packing != kShapeRef || e.bitmap.size() <= size_t(kShapeRecordHeaderSize))
        return;
    const int64 plain = int64(e.bitmap.size()) - kShapeRecordHeaderSize;
    std::vector<uint8> packed(size_t(REF_encodebound(plain)));
    const int32 length = REF_encode(packed.data(), e.bitmap.data() + kShapeRecordHeaderSize, int32(plain));
    if (length <= 0 || RoundUp16(length) >= plain)
        return; // not smaller, or too large for the coder: stays plain
    e.bitmap.resize(size_t(kShapeRecordHeaderSize));
    e.bitmap.insert(e.bitmap.end(), packed.begin(), packed.begin() + length);
    e.bitmap[0] |= 0x80;
}

struct tChain {
    std::vector<const std::vector<uint8>*> records;
};

// The shape's records in link order.
std::vector<std::vector<uint8>*> Records(GShapeInfo& e) {
    std::vector<std::vector<uint8>*> out;
    for (std::vector<uint8>* r : {&e.bitmap, &e.palette, &e.metalBin, &e.hotSpots, &e.animation, &e.name, &e.comment,
                                  &e.texturePage})
        if (!r->empty())
            out.push_back(r);
    return out;
}

void Pad(std::vector<uint8>& file, int64 count, const char* text) {
    const size_t at = file.size();
    file.resize(at + size_t(count), 0);
    std::memcpy(file.data() + at, text, size_t(std::min<int64>(count, 8)));
}

// The smallest position at or after `at` whose bits under `mask` are all clear, in a few steps
// however large the mask: each step clears the lowest bit in the way by carrying past it.
int64 NextClear(int64 at, int64 mask) {
    while ((at & mask) != 0) {
        const int64 low = at & mask & -(at & mask);
        at = (at & ~(low - 1)) + low;
    }
    return at;
}

// Where one shape goes in the file: the padding before it and, for a large bitmap (attachments
// first), the padding between the attachments and the bitmap.
struct tShapePlace {
    bool packed = false;
    bool large = false;
    int64 pad = 0;
    int64 largePad = 0;
    int64 bytes = 0; // of its records, paddings not counted
};

tShapePlace PlaceShape(GShapeInfo& e, int64 position, int64 mask) {
    tShapePlace place;
    std::vector<std::vector<uint8>*> records = Records(e);
    // Records follow each other on 16-byte boundaries.
    for (size_t i = 0; i + 1 < records.size(); ++i)
        records[i]->resize(size_t(RoundUp16(int64(records[i]->size()))), 0);
    for (const std::vector<uint8>* r : records)
        place.bytes += int64(r->size());
    place.packed = IsStream(e);
    // A bitmap of exactly 0x800000 bytes is too long for a link as well (at most 0x7FFFFF): it
    // goes last like the larger ones, or the chain would end at it and lose the attachments.
    place.large = !e.bitmap.empty() && int64(e.bitmap.size()) >= kShapeLargeBitmap && records.size() > 1;
    const int64 head = place.packed && !place.large ? 24 : 16;
    place.pad = NextClear(position + head, place.packed && !place.large ? 15 : mask) - (position + head);
    if (place.large) {
        const int64 attachments = place.bytes - int64(e.bitmap.size()) + (place.packed ? 8 : 0);
        place.largePad = NextClear(attachments, mask) - attachments;
    }
    return place;
}

} // namespace shape_writer

bool SHPWSetFrame(ShapeList& list, const GINFO* info, const void* pixels, int32 rowBytes, int32 index) {
    using namespace shape_writer;
    if (info == nullptr || index < 0 || index >= int32(list.size()))
        return false;
    GShapeInfo& e = list[size_t(index)];
    e = GShapeInfo{};
    const uint32 f = info->formatFlags;
    const int32 a = info->alphaBits, r = info->redBits, g = info->greenBits, b = info->blueBits, k = info->packing;
    int32 cls = ClassOf(info->storedBits);
    bool alphaOnly = false, intensity = false, noPalette = false;
    if (a >= 5 && (k == 0 || k == 1 || k == 2)) {
        const int32 colours = (r != 0) + (g != 0) + (b != 0);
        if (colours == 1 && std::max({r, g, b}) >= 5) {
            cls = 16, intensity = true, noPalette = true;
        } else if (colours == 0) {
            cls = 8, alphaOnly = true, noPalette = true;
        }
    }
    if (a == 0 && r == 2 && g == 8 && b == 2)
        cls = 16;
    if ((k == kShapeDxt || k == kShapeDxtSimple) && info->bitsPerPixel > 8)
        cls = 16;
    // Palette indexes need palettised pixels: ARGB pixels of a small class are stored directly.
    if (cls <= 8 && !alphaOnly && info->bitsPerPixel != 8)
        cls = a > 0 ? 32 : 24;
    if (alphaOnly && info->bitsPerPixel != 8 && info->bitsPerPixel != 32)
        return false;
    e.flags = f;
    if ((f & kShapeFlagNoBitmap) == 0) {
        tShapeEncodeRequest q;
        q.info = info;
        q.pixels = pixels;
        q.rowBytes = rowBytes;
        q.bppClass = cls;
        q.alphaOnly = alphaOnly;
        q.intensity = intensity;
        int32 packing = 0;
        if (!SHPWSetShape(q, e.bitmap, packing))
            return DravoFail(kModule, "the frame's pixels cannot be packed") != 0;
        e.bitmap.resize(size_t(RoundUp16(int64(e.bitmap.size()))), 0);
        // REF is laid on when the file is written, over all levels at once.
        e.packing = k == kShapeRef && packing == kShapePlain ? kShapeRef : packing;
    }
    if ((f & kShapeFlagNoOwnPalette) == 0 && !noPalette && cls <= 8 && info->bitsPerPixel == 8)
        e.palette = PaletteRecord(*info);
    const uint32 metalMask = kShapeFlagMetal0 | kShapeFlagMetal1 | kShapeFlagCubeMap | kShapeFlagMetal3 |
                             kShapeFlagBinText | kShapeFlagMetal5 | kShapeFlagMetal6 | kShapeFlagMetal7;
    if ((f & metalMask) != 0) {
        const bool text = (f & kShapeFlagBinText) != 0;
        e.metalBin.assign(text ? 80 : 16, 0);
        e.metalBin[0] = 0x69;
        uint32 bits = 0;
        for (int32 i = 0; i < 8; ++i)
            if ((f & kShapeMetalFlags[i]) != 0)
                bits |= 1u << i;
        gputi(e.metalBin.data() + 6, bits, 2);
        if (text) {
            gputi(e.metalBin.data() + 4, 64, 2);
            std::memcpy(e.metalBin.data() + 16, kShapeBinText, sizeof kShapeBinText);
        }
    }
    const int32 spots = std::clamp(info->hotSpotCount, 0, kDravoMaxHotSpots);
    if ((f & kShapeFlagNoHotSpots) == 0 && spots > 0) {
        e.hotSpots.assign(size_t((spots * 8 + 23) & ~15), 0);
        e.hotSpots[0] = 0x7C;
        gputi(e.hotSpots.data() + 4, uint32(spots), 4);
        for (int32 i = 0; i < spots; ++i) {
            gputi(e.hotSpots.data() + 8 + 8 * i, uint32(info->hotSpots[i][0]), 4);
            gputi(e.hotSpots.data() + 12 + 8 * i, uint32(info->hotSpots[i][1]), 4);
        }
    }
    // A description of a shape's size whose code is a shape module's ("SHP" and a letter) or the
    // picture-sequence code "ILBM" carries the shape fields: its animation entries are written, and
    // a shape module's alignment is kept.
    const bool shapeSized = info->size == kShapeInfoSize;
    const bool shapeCode = std::memcmp(info->code, "SHP", 3) == 0;
    const bool sequenceCode = std::memcmp(info->code, "ILBM", 4) == 0;
    const auto* fsh =
        shapeSized && (shapeCode || sequenceCode) ? reinterpret_cast<const FSHINFO*>(info) : nullptr;
    if ((f & kShapeFlagNoAnimation) == 0 && fsh != nullptr && fsh->animationCount > 0) {
        const int32 n = std::min(fsh->animationCount, 32);
        e.animation.assign(size_t((n * 8 + 23) & ~15), 0);
        e.animation[0] = 0x6E;
        gputi(e.animation.data() + 4, uint32(n), 4);
        for (int32 i = 0; i < n; ++i)
            for (int32 j = 0; j < 4; ++j)
                e.animation[size_t(8 + 4 * i + j)] = uint8(fsh->animation[i][j]);
    }
    if ((f & kShapeFlagNoName) == 0)
        e.name = TextRecord(0x70, info->name, sizeof info->name, false);
    if ((f & kShapeFlagNoComment) == 0)
        e.comment = TextRecord(0x6F, info->comment, sizeof info->comment, true);
    MakeTags(*info, index, e);
    e.alignment = fsh != nullptr && shapeCode && fsh->alignment > 0 ? fsh->alignment - 1 : 0;
    return true;
}

bool SHPWWriteBytes(ShapeList& list, std::vector<uint8>& file) {
    using namespace shape_writer;
    file.clear();
    const uint32 firstFlags = list.empty() ? 0 : list[0].flags;
    if ((firstFlags & kShapeFlagKeepMipmapFrames) == 0)
        CollapseMipmaps(list);
    // A file of no shape would be a bare header, which no reader opens.
    if (list.empty())
        return DravoFail(kModule, "no frame was written") != 0;
    for (GShapeInfo& e : list) {
        OrderCubemap(e);
        Compress(e);
    }
    const bool doubled = (firstFlags & kShapeFlagDoubleDirectory) != 0;
    const int64 entries = int64(list.size()) * (doubled ? 2 : 1);
    // The whole length first: the header holds it and the directory the shapes' offsets in 32
    // bits, so a longer file cannot be written (nor need it be built).
    int64 length = kShapeHeaderSize + 8 * entries;
    int64 mask = 15;
    for (GShapeInfo& e : list) {
        if (e.alignment > 0)
            mask = e.alignment;
        const tShapePlace place = PlaceShape(e, length, mask);
        length += place.pad + place.largePad + place.bytes;
        if (length > int64(kShapeLargestFile))
            return DravoFail(kModule, "a shape file holds at most 4 GiB") != 0;
    }
    file.reserve(size_t(length));
    file.assign(size_t(kShapeHeaderSize + 8 * entries), 0);
    mask = 15;
    for (size_t s = 0; s < list.size(); ++s) {
        GShapeInfo& e = list[s];
        if (e.alignment > 0)
            mask = e.alignment;
        const tShapePlace place = PlaceShape(e, int64(file.size()), mask);
        std::vector<std::vector<uint8>*> records = Records(e);
        Pad(file, place.pad, kPadding);
        const int64 at = int64(file.size());
        uint8* dir = file.data() + kShapeHeaderSize + 8 * int64(s) * (doubled ? 2 : 1);
        if (doubled) {
            std::memcpy(dir, e.secondTag, 4);
            gputi(dir + 4, uint32(at + int64(e.bitmap.size())), 4);
            dir += 8;
        }
        std::memcpy(dir, e.tag, 4);
        gputi(dir + 4, uint32(at), 4);
        if (place.large) {
            // Attachments first, then padding, then the bitmap, so that its pixels are aligned.
            std::vector<std::vector<uint8>*> attachments(records.begin() + 1, records.end());
            for (size_t i = 0; i < attachments.size(); ++i) {
                const int64 next = int64(attachments[i]->size()) + (i + 1 == attachments.size() ? place.largePad : 0);
                ShapeSetNextOffset(attachments[i]->data(), next > 0x7FFFFF ? 0 : int32(next));
                file.insert(file.end(), attachments[i]->begin(), attachments[i]->end());
            }
            Pad(file, place.largePad, kLargePadding);
            ShapeSetNextOffset(e.bitmap.data(), 0);
            file.insert(file.end(), e.bitmap.begin(), e.bitmap.end());
            continue;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            const int64 next = i + 1 < records.size() ? int64(records[i]->size()) : 0;
            ShapeSetNextOffset(records[i]->data(), next > 0x7FFFFF ? 0 : int32(next));
            file.insert(file.end(), records[i]->begin(), records[i]->end());
        }
    }
    std::memcpy(file.data(), kShapeMagic, 4);
    gputi(file.data() + 4, uint32(file.size()), 4);
    gputi(file.data() + 8, uint32(entries), 4);
    std::memcpy(file.data() + 12, (firstFlags & kShapeFlagExtended) != 0 ? "A353" : "G353", 4);
    return true;
}

bool SHPWWriteFile(GSTREAM stream, ShapeList& list) {
    std::vector<uint8> file;
    if (!SHPWWriteBytes(list, file))
        return false;
    if (!gwriteall(stream, file.data(), int64(file.size())))
        return DravoFail("FSH", "the shape file could not be written whole") != 0;
    return true;
}
