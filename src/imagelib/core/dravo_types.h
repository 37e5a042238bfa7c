// The plain records of the image library: the pixel (`ARGB`), the frame description (`GINFO`), the
// open-stream instance (`GINSTANCE`), the module description (`GMODULEDESC`) and the stream handle.
//
// The library is a set of free functions over these records, so they stay plain structs with
// fixed sizes: a `GINFO` is what readers hand out and writers take, and callers outside the
// library (the image factory, tools) build one themselves. Every integer is a 32-bit field in the
// machine's own order; the records are never written to a file as they stand.
#pragma once

#include <cstddef>

#include "ground/types.h"

class cIKWFile;

// The stream handle the library passes unchanged to the host callbacks: an open file object.
using GSTREAM = cIKWFile*;

// One pixel or palette entry: the bytes alpha, red, green, blue in memory order. A 32-bit frame is
// rows of these, so a pixel read as a big-endian word is 0xAARRGGBB.
struct ARGB {
    uint8 a;
    uint8 r;
    uint8 g;
    uint8 b;
};
static_assert(sizeof(ARGB) == 4);

// The library version the modules write into their records; the image factory writes its own.
inline constexpr int32 kDravoVersion = 345;
inline constexpr int32 kDravoFactoryVersion = 343;
inline constexpr uint32 kDravoInfoSize = 10864;
inline constexpr uint32 kDravoModuleDescSize = 256;
// The size an instance records of itself (the layout of the original 32-bit record); a constant
// kept for callers that look at it, never used for memory.
inline constexpr uint32 kDravoInstanceRecordSize = 24;
inline constexpr int32 kDravoMaxPalette = 256;
inline constexpr int32 kDravoMaxHotSpots = 1024;

// Module codes, as the four characters of the code field.
inline constexpr char kDravoCodeNull[4] = {'N', 'U', 'L', 'L'};
inline constexpr char kDravoCodeFSH[4] = {'S', 'H', 'P', 'I'};
inline constexpr char kDravoCodeJPEG[4] = {'J', 'P', 'E', 'G'};
inline constexpr char kDravoCodePNG[4] = {'G', 'N', 'P', '\0'}; // the word 0x00504E47 in memory
inline constexpr char kDravoCodeBMP[4] = {'.', 'B', 'M', 'P'};
inline constexpr char kDravoCodeTGA[4] = {'.', 'T', 'G', 'A'};
inline constexpr char kDravoCodeGIF[4] = {'.', 'G', 'I', 'F'};

// The description of one frame. info allocates it (zero-filled) with galloc and the caller frees it
// with gfree; a writer's caller builds one itself. A module may append fields and record the larger
// size in `size`.
struct GINFO {
    char code[4];             // module that filled it
    uint32 size;              // kDravoInfoSize, or larger for an extended record
    int32 version;            // kDravoVersion from the modules
    int32 frame;              // frame index
    int32 width;              // pixels
    int32 height;             // pixels
    int32 bitsPerPixel;       // of the pixels read and written: 8 (palette indexes) or 32 (ARGB)
    int32 storedBits;         // as stored in the file (1, 4, 8, 15, 16, 24, 32 ...)
    int32 firstPalette;       // first palette entry in use
    int32 paletteCount;       // at most 256; 0 for 32-bit frames
    ARGB palette[256];
    uint32 formatFlags;       // module-specific: BMP header variant, GIF interlace, JPEG alpha marker
    int32 packing;            // 0 plain; 1 run-length, LZW or JPEG
    int32 quality;            // 0..100
    int32 storedSize;         // module-specific size of the stored data
    int32 alphaBits;
    int32 redBits;
    int32 greenBits;
    int32 blueBits;
    int32 centerX;
    int32 centerY;
    int32 xPosition;
    int32 yPosition;
    int32 hotSpotCount;       // at most 1024
    char name[512];
    char comment[1024];
    int32 hotSpots[1024][2];
    float dotsPerInch;
    float framesPerSecond;
    uint32 reserved[3];
};
static_assert(sizeof(GINFO) == kDravoInfoSize);
static_assert(offsetof(GINFO, palette) == 40);
static_assert(offsetof(GINFO, formatFlags) == 1064);
static_assert(offsetof(GINFO, name) == 1116);
static_assert(offsetof(GINFO, hotSpots) == 2652);
static_assert(offsetof(GINFO, dotsPerInch) == 10844);

// The framework's name for the frame description.
using cKWDravoInfo = GINFO;

// One open stream of a module, allocated by open or wopen and freed by close or wclose.
struct GINSTANCE {
    char code[4];        // module code; 0 for write instances
    uint32 size;         // kDravoInstanceRecordSize; 0 for write instances
    int32 frames;        // frames in the stream
    int32 state;         // module state word
    GSTREAM stream;
    void* moduleData;    // the module's private state, else null
};

// A module's description, allocated by about (zero-filled) and freed by the caller with gfree.
struct GMODULEDESC {
    char code[4];
    uint32 size;             // kDravoModuleDescSize
    int32 version;           // kDravoVersion
    uint32 flags;            // capability bits
    uint32 zero0;
    int32 moduleCount;       // FSH 504, others 0
    int32 defaultQuality;
    char typeCodes[8][4];
    char extensions[8][8];   // with the dot, NUL-terminated
    char author[32];
    char moduleVersion[8];
    char shortName[8];
    char name[16];
    char longName[32];
    uint8 channelDepths[4];  // alpha, red, green, blue
    uint32 zero1[8];
};
static_assert(sizeof(GMODULEDESC) == kDravoModuleDescSize);

// Capability bits the library reads: the module recognises streams with is, and it is preferred
// for its extensions.
inline constexpr uint32 kDravoFlagRecognises = 0x00010000;
inline constexpr uint32 kDravoFlagPreferred = 0x40000000;

// A convenience loader's result: one block may hold all three (see DRAVO_freeimage).
struct GIMAGE {
    GINFO* info;
    void* pixels;
    int32 rowBytes;
};

// A row of the format table: the nine entry points of one module.
struct GMODULE {
    GMODULEDESC* (*about)();
    int32 (*is)(GSTREAM stream);
    int32 (*open)(GINSTANCE** instance, GSTREAM stream, const char* name, int32 flag);
    GINFO* (*info)(GINSTANCE* instance, int32 frame);
    int32 (*read)(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes);
    int32 (*close)(GINSTANCE* instance);
    int32 (*wopen)(GINSTANCE** instance, GSTREAM stream, const char* name, int32 frames);
    int32 (*write)(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes);
    int32 (*wclose)(GINSTANCE* instance);
};
