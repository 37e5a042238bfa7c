// The shape file (".fsh", magic "SHPI") as both of its halves see it: record codes and classes,
// the bits per pixel of every bitmap code, row and level sizes, the frame description of a shape
// frame, and the in-memory list of shapes the reader fills and the writer empties.
//
// A file is a 16-byte header, a directory of (tag, offset) pairs, and per shape a chain of
// records: one bitmap and its attachments (palette, hot spots, animation, name, comment, texture
// page, metal bin). Each record starts with its code byte and a 24-bit little-endian offset to the
// next record of the chain. Every number in a file is little-endian unless noted.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "imagelib/core/dravo_types.h"

inline constexpr char kShapeMagic[4] = {'S', 'H', 'P', 'I'};
inline constexpr char kShapeContainerMagic[4] = {'F', 'N', 'T', 'F'};
inline constexpr int32 kShapeHeaderSize = 16;
inline constexpr int32 kShapeRecordHeaderSize = 16;
inline constexpr uint32 kShapeInfoSize = 11404;
// Bitmaps larger than this are written after their attachments.
inline constexpr int32 kShapeLargeBitmap = 0x800000;
// The header's file size and the directory's offsets are 32-bit: no file is longer.
inline constexpr uint32 kShapeLargestFile = 0xFFFFFFFF;

// Record classes.
enum eShapeRecordClass : int32 {
    kShapeUnknown = 0,
    kShapeBitmap = 1,
    kShapePalette = 2,
    kShapeHotSpots = 3,
    kShapeComment = 4,
    kShapeAnimation = 5,
    kShapeTexturePage = 6,
    kShapeName = 7,
    kShapeMetalBin = 8,
};

// Packing kinds of a shape's bitmap.
enum : int32 {
    kShapePlain = 0,
    kShapeRef = 2,
    kShapeDxt = 3,
    kShapeYuvStream = 4,
    kShapeDxtSimple = 5, // writer only: DXT by the exhaustive-pair encoder
};

// Format flags of a shape frame (the frame description's formatFlags).
enum : uint32 {
    kShapeFlagNoOwnPalette = 0x1,
    kShapeFlagNoBitmap = 0x2,
    kShapeFlagNoHotSpots = 0x4,
    kShapeFlagNoComment = 0x8,
    kShapeFlagNoAnimation = 0x10,
    kShapeFlagDoubleDirectory = 0x100,
    kShapeFlagKeepMipmapFrames = 0x200,
    kShapeFlagHeaderBit15 = 0x800,
    kShapeFlagHeaderBit14 = 0x1000,
    kShapeFlagTwiddled = 0x2000,
    kShapeFlagNoName = 0x8000,
    kShapeFlagMetal0 = 0x10000,
    kShapeFlagMetal1 = 0x20000,
    kShapeFlagCubeMap = 0x40000,
    kShapeFlagMetal3 = 0x80000,
    kShapeFlagDxtStream = 0x100000,
    kShapeFlagBinText = 0x200000,
    kShapeFlagExtended = 0x400000,
    kShapeFlagMetal5 = 0x1000000,
    kShapeFlagMetal6 = 0x2000000,
    kShapeFlagMetal7 = 0x4000000,
};
// The format flags that stand for metal-bin flag bits 0 to 7, in order.
inline constexpr uint32 kShapeMetalFlags[8] = {kShapeFlagMetal0, kShapeFlagMetal1, kShapeFlagCubeMap,
                                               kShapeFlagMetal3, kShapeFlagBinText, kShapeFlagMetal5,
                                               kShapeFlagMetal6, kShapeFlagMetal7};
inline constexpr char kShapeBinText[] = "OMRA64 metal bin attachment for runtime texture management";

// The frame description of a shape frame: the standard fields and the shape's own.
struct FSHINFO {
    GINFO base;
    int32 paletteX;
    int32 paletteY;
    int32 animationCount;       // at most 32
    int32 animation[32][4];     // per entry: two signed and two unsigned bytes
    int32 texturePageWord;
    uint8 texturePage6;
    uint8 texturePage8;
    uint8 zero[6];
    int32 alignment;            // of this frame's pixel data when written; 0 for the standard 16
};
static_assert(sizeof(FSHINFO) == kShapeInfoSize);
static_assert(offsetof(FSHINFO, paletteX) == 10864);
static_assert(offsetof(FSHINFO, animation) == 10876);
static_assert(offsetof(FSHINFO, texturePageWord) == 11388);
static_assert(offsetof(FSHINFO, alignment) == 11400);

// One shape, or after mipmap expansion one frame. Records are own copies; empty means absent.
// A plain bitmap just read may instead be a view into the file's bytes (`file`), which the entry
// keeps alive; Bitmap() and BitmapSize() see either, and OwnBitmap() makes the view a copy before
// the bitmap is changed.
struct GShapeInfo {
    char tag[4] = {' ', ' ', ' ', ' '};
    std::vector<uint8> bitmap;
    std::shared_ptr<const std::vector<uint8>> file;
    int64 bitmapAt = 0;
    int64 bitmapBytes = 0;
    char secondTag[4] = {' ', ' ', ' ', ' '};
    std::vector<uint8> palette;
    std::vector<uint8> hotSpots;
    std::vector<uint8> comment;
    std::vector<uint8> name;
    std::vector<uint8> animation;
    std::vector<uint8> texturePage;
    std::vector<uint8> metalBin;
    uint32 flags = 0;
    int32 packing = kShapePlain;
    int64 sizeRead = 0;
    int32 alignment = 0; // writer: the frame's alignment mask, 0 for the standard

    const uint8* Bitmap() const { return file ? file->data() + bitmapAt : bitmap.data(); }
    int64 BitmapSize() const { return file ? bitmapBytes : int64(bitmap.size()); }
    bool HasBitmap() const { return BitmapSize() > 0; }
    void OwnBitmap() {
        if (file) {
            bitmap.assign(Bitmap(), Bitmap() + bitmapBytes);
            file.reset();
        }
    }
};
using ShapeList = std::vector<GShapeInfo>;

// Record class of a code byte (bit 7 ignored).
int32 SHPRGetShapetype(uint8 code);
// Nominal bits per pixel of a bitmap code (bit 7 ignored); 0 for a code that is no bitmap.
int32 SHPRGetBpp(uint8 code);
// (width x bpp + 7) / 8, bpp 15 counted as 16.
int64 SHPRCalcRowBytes(int64 width, int32 bpp);
// True for the DXT codes 60, 61, 62 and 1E.
bool ShapeIsDxtCode(uint8 code);
// Bytes of one DXT block of a code: 16 for 61 and 62, else 8.
int32 ShapeDxtBlockBytes(uint8 code);
// The pixel bytes of one level of a plain bitmap code (YUV 4:2:0 w x h x 3 / 2, packed 4:2:2 four
// bytes a started pair, DXT whole blocks, 1E whole 2 x 2-block tiles).
int64 ShapeLevelBytes(uint8 code, int64 width, int64 height);
// The pixel bytes of a level of DXT blocks of `blockBytes` each.
int64 ShapeDxtLevelBytes(int64 width, int64 height, int32 blockBytes);
// Width or height at a level: halved per level, never below 1.
inline int64 ShapeLevelSide(int64 side, int32 level) {
    const int64 v = side >> level;
    return v < 1 ? 1 : v;
}
// How many of a DXT cube map's first `levels` levels have faces of whole 4 x 4 blocks (`face` is a
// face's height at level 0): only those can be laid out face by face.
inline int32 ShapeWholeBlockCubeLevels(int64 width, int64 face, int32 levels) {
    int32 whole = 0;
    while (whole < levels && ShapeLevelSide(face, whole) % 4 == 0 && ShapeLevelSide(width, whole) % 4 == 0)
        ++whole;
    return whole;
}

// The bitmap header's fields.
struct tShapeBitmapHeader {
    uint8 code = 0;
    int32 width = 0;
    int32 height = 0;
    int32 centerX = 0;
    int32 centerY = 0;
    int32 xPosition = 0;
    int32 yPosition = 0;
    uint32 xWord = 0; // the whole word at offset 12
    int32 mipmaps = 0; // levels after the first as stored (0-15)
};
tShapeBitmapHeader ShapeReadBitmapHeader(const uint8* record);
// Levels of a bitmap including the first: 1 + the stored count, or 1 when the count is 15 or
// 2 to its power exceeds the width.
int32 SHPRGetMipmapLevels(const tShapeBitmapHeader& h);
// True when the bitmap's pixels are stored twiddled (bit 13 set, bit 12 clear).
inline bool ShapeIsTwiddled(const tShapeBitmapHeader& h) {
    return (h.xWord & 0x2000) != 0 && (h.xWord & 0x1000) == 0;
}

// Palette-entry bytes of a palette code; 0 for codes whose entries are not converted.
int32 ShapePaletteEntryBytes(uint8 code);

// The next-record offset of a record: signed 24 bits.
int32 ShapeNextOffset(const uint8* record);
void ShapeSetNextOffset(uint8* record, int32 offset);
