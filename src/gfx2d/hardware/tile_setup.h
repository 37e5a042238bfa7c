// How an image of any size is kept in power-of-two textures: which textures (tiles) to make, how
// big, and which rectangle of the image goes where in which of them. Full tiles of the largest size
// cover what they can; the strips left over are packed piece by piece into further textures sized to
// the area still to place, and every free corner of a texture is used before a new one is made.
//
// The buffer texture cache lays its buffers out with it (smallest tile 16, largest 256, alignment
// 1); the hardware engine then draws each piece (fragment) with texture coordinates of its own.
#pragma once

#include <deque>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

// One piece of the image: its top left in the image, its top left in the tile's texture, its size.
struct cJNSubTile {
    int32 imageX = 0;
    int32 imageY = 0;
    int32 textureX = 0;
    int32 textureY = 0;
    int32 width = 0;
    int32 height = 0;
    bool operator==(const cJNSubTile&) const = default;
};

// One texture and the pieces it holds.
struct cJNTile {
    std::vector<cJNSubTile> subTiles;
    int32 width = 0;
    int32 height = 0;
};

class cJNTileSetup {
public:
    // Computes the layout of an image of `size`, replacing any earlier one. Sizes of 0 (or less)
    // give no tiles; `minTile` and `maxTile` are powers of two with minTile <= maxTile.
    void Init(const cJNSize& size, uint32 minTile, uint32 maxTile, uint32 align);

    // The i-th tile in creation order; null past the end.
    const cJNTile* GetTile(int32 i) const;
    int32 GetTileCount() const { return int32(mTiles.size()); }
    // The largest piece count of any tile (at least 1).
    uint32 GetMaxFragmentsPerTile() const { return mMaxFragments; }

private:
    std::deque<cJNTile> mTiles; // appending keeps the earlier tiles where they are
    uint32 mMinTile = 0;
    uint32 mMaxTile = 0;
    uint32 mAlign = 1;
    uint32 mMaxFragments = 1;
};
