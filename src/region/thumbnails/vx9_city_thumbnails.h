// The region view's thumbnails of a city: a picture of the city seen from straight above with a
// fixed light from the north-west, and its alpha, in two sizes (64 and 32 pixels a tile), stored in
// the city's saved file beside its other records:
//   picture (0x8A2482B9, 0x4A2482BB, 0 large, 2 small): u32 width, u32 height, then width x height
//       pixels of three bytes (red, green, blue), rows from the north
//   alpha   (0x2026960B, 0x4A2482BB, 1 large, 3 small): u32 width, u32 height, then one byte a pixel
// A thumbnail is read only whole: a size past 1024 pixels a side, pixels cut short, or an alpha whose
// size is not its picture's is refused, and that thumbnail counts as missing.
//
// The pictures come from the city's terrain (heights and water) as the city is saved; a city without
// ground takes the default picture of its size, plain ground.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

class cIKWBuffer;
class cIKWPersistDBSegment;
class cILNDTerrain;

inline constexpr uint32 kVX9ThumbnailPictureType = 0x8A2482B9;
inline constexpr uint32 kVX9ThumbnailAlphaType = 0x2026960B;
inline constexpr uint32 kVX9ThumbnailRecordGroup = 0x4A2482BB;
inline constexpr uint32 kVX9ThumbnailLargePixelsPerTile = 64;
inline constexpr uint32 kVX9ThumbnailSmallPixelsPerTile = 32;
inline constexpr uint32 kVX9MaxThumbnailSide = 1024;

struct sVX9Thumbnail {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> rgb;   // width x height x 3
    std::vector<uint8> alpha; // width x height
    bool Valid() const {
        return width != 0 && height != 0 && rgb.size() == size_t(width) * height * 3 &&
               alpha.size() == size_t(width) * height;
    }
};

// The stored forms of a picture and of its alpha.
std::vector<uint8> VX9ThumbnailPictureBytes(const sVX9Thumbnail& thumbnail);
std::vector<uint8> VX9ThumbnailAlphaBytes(const sVX9Thumbnail& thumbnail);
// Both stored forms into one thumbnail; false (`out` unchanged) when either breaks its rule.
bool VX9ParseThumbnail(const std::vector<uint8>& picture, const std::vector<uint8>& alpha, sVX9Thumbnail& out,
                       std::string& error);

// The default picture of a city `tiles` tiles a side.
sVX9Thumbnail VX9DefaultThumbnail(int32 tiles, uint32 pixelsPerTile);
// The picture of the terrain: `pixelsPerTile` a tile of 64 cells.
sVX9Thumbnail VX9TerrainThumbnail(const cILNDTerrain& terrain, uint32 pixelsPerTile);

// Writes both sizes; false when a record cannot be written.
bool VX9WriteThumbnails(cIKWPersistDBSegment* segment, const sVX9Thumbnail& large,
                        const sVX9Thumbnail& small);
// Reads one size (`small` false: the large one); false when it is missing or refused.
bool VX9ReadThumbnail(cIKWPersistDBSegment* segment, bool small, sVX9Thumbnail& out);
// The thumbnail as a 32-bit buffer (alpha in its top byte) and its alpha as an 8-bit buffer, each
// with one reference for the caller (null pointers are skipped).
bool VX9ThumbnailBuffers(const sVX9Thumbnail& thumbnail, cIKWBuffer** picture, cIKWBuffer** alpha);

// The picture (32 bits, alpha in its top byte) laid over a ground of colour 0xRRGGBB: a new opaque
// buffer with one reference for the caller, null when none can be made.
cIKWBuffer* VX9ThumbnailOverGround(cIKWBuffer* picture, uint32 ground);

// Installs the writers and the reader the city and the progress screen call.
void VX9InstallThumbnailWriters();
void VX9RemoveThumbnailWriters();
