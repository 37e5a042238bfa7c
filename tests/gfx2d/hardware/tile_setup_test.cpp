#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gfx2d/hardware/tile_setup.h"

namespace {

struct LayoutCase {
    int32 width, height;
    std::vector<std::pair<cJNSize, std::vector<cJNSubTile>>> tiles;
    uint32 maxFragments;
};

TEST(TileSetup, KnownLayouts) {
    const LayoutCase cases[] = {
        {256, 256, {{{256, 256}, {{0, 0, 0, 0, 256, 256}}}}, 1},
        {300,
         100,
         {{{256, 128},
           {{0, 0, 0, 0, 256, 100},
            {256, 0, 0, 100, 44, 28},
            {256, 28, 44, 100, 44, 28},
            {256, 56, 88, 100, 44, 28},
            {256, 84, 132, 100, 44, 16}}}},
         5},
        {100, 100, {{{128, 128}, {{0, 0, 0, 0, 100, 100}}}}, 1},
        {512,
         300,
         {{{256, 256}, {{0, 0, 0, 0, 256, 256}}},
          {{256, 256}, {{256, 0, 0, 0, 256, 256}}},
          {{256, 128}, {{0, 256, 0, 0, 256, 44}, {256, 256, 0, 44, 256, 44}}}},
         2},
        {0, 0, {}, 1},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        cJNTileSetup setup;
        setup.Init({c.width, c.height}, 16, 256, 1);
        ASSERT_EQ(setup.GetTileCount(), int32(c.tiles.size()));
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const cJNTile* tile = setup.GetTile(int32(i));
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->width, c.tiles[i].first.width);
            EXPECT_EQ(tile->height, c.tiles[i].first.height);
            EXPECT_EQ(tile->subTiles, c.tiles[i].second) << "tile " << i;
        }
        EXPECT_EQ(setup.GetTile(setup.GetTileCount()), nullptr);
        EXPECT_EQ(setup.GetMaxFragmentsPerTile(), c.maxFragments);
    }
}

// Whatever the size, every image pixel lies in exactly one piece, every piece lies inside its
// texture, and no two pieces of one texture overlap.
TEST(TileSetup, EveryPixelIsPlacedOnceAndPiecesStayInsideTheirTextures) {
    const cJNSize sizes[] = {{1, 1}, {17, 3}, {257, 1}, {640, 480}, {1000, 37}, {33, 1023}, {1280, 800}};
    for (const cJNSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        cJNTileSetup setup;
        setup.Init(size, 16, 256, 1);
        std::vector<uint8> covered(size_t(size.width) * size_t(size.height), 0);
        for (int32 t = 0; t < setup.GetTileCount(); ++t) {
            const cJNTile& tile = *setup.GetTile(t);
            ASSERT_LE(tile.width, 256);
            ASSERT_LE(tile.height, 256);
            std::vector<uint8> texels(size_t(tile.width) * size_t(tile.height), 0);
            for (const cJNSubTile& s : tile.subTiles) {
                ASSERT_GT(s.width, 0);
                ASSERT_GT(s.height, 0);
                ASSERT_LE(s.textureX + s.width, tile.width);
                ASSERT_LE(s.textureY + s.height, tile.height);
                for (int32 y = 0; y < s.height; ++y)
                    for (int32 x = 0; x < s.width; ++x) {
                        ASSERT_EQ(
                            texels[size_t(s.textureY + y) * size_t(tile.width) + size_t(s.textureX + x)]++,
                            0);
                        ASSERT_LT(s.imageX + x, size.width);
                        ASSERT_LT(s.imageY + y, size.height);
                        ++covered[size_t(s.imageY + y) * size_t(size.width) + size_t(s.imageX + x)];
                    }
            }
        }
        for (uint8 n : covered)
            ASSERT_EQ(n, 1);
    }
}

} // namespace
