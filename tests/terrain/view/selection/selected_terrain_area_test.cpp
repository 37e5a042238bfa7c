// The selection highlight: which mark a cell keeps, which cells a rectangle marks, and what each
// kind of mark hands the driver (corners on the ground or the water, colours, split, textures
// bound once per key, the combiner and tint).
#include <gtest/gtest.h>

#include <cstring>

#include "terrain/view/land_world.h"
#include "terrain/view/selection/lnd_selected_terrain_area.h"

namespace {

using Area = cLNDSelectedTerrainArea;
using Point = VX9Point<int32>;

class Selection : public landtest::LandWorld {
protected:
    Selection() : LandWorld(8) {
        area->AddRef();
        area->Init(&terrain);
        factory.Add(0x600, 32, 32);
        factory.Add(0x601, 32, 32);
        driver.onDraw = [this] {
            std::vector<float> v(4 * 5);
            // Untextured corners are 16 bytes, textured ones 20: both read as floats.
            const size_t bytes = lastFormat == 1 ? 16 : 20;
            std::memcpy(v.data(), driver.lastVertices, 4 * bytes);
            std::vector<uint16> idx(static_cast<const uint16*>(driver.lastIndices),
                                    static_cast<const uint16*>(driver.lastIndices) + 6);
            draws.push_back({v, idx, bytes});
        };
    }
    ~Selection() override {
        area->Shutdown();
        area->Release();
    }
    struct Drawn {
        std::vector<float> raw;
        std::vector<uint16> indices;
        size_t stride;
        float X(int i) const { return At(i, 0); }
        float Y(int i) const { return At(i, 1); }
        float Z(int i) const { return At(i, 2); }
        float U(int i) const { return At(i, 3); }
        float V(int i) const { return At(i, 4); }
        uint32 Colour(int i) const {
            uint32 c;
            std::memcpy(&c, reinterpret_cast<const uint8*>(raw.data()) + size_t(i) * stride + 12, 4);
            return c;
        }
        float At(int i, int k) const {
            float f;
            std::memcpy(&f, reinterpret_cast<const uint8*>(raw.data()) + size_t(i) * stride + size_t(k) * 4,
                        4);
            return f;
        }
    };
    void Draw(int format) {
        lastFormat = format;
        area->Update(&dc);
    }
    Area* area = new Area;
    std::vector<Drawn> draws;
    int lastFormat = 1;
};

TEST_F(Selection, TheNewestMarkOfACellWinsWhateverItsKind) {
    const cKWPersistResourceKey key(0x7AB50E44, 0, 0x600);
    area->MarkSelected(Point(2, 3), Area::kGreen, false);
    area->MarkSelected(Point(2, 3), key, 1, false, Area::kBlue, 200, false);
    EXPECT_TRUE(area->Untextured().empty());
    ASSERT_EQ(area->Textured().size(), 1u);
    EXPECT_EQ(area->Textured().begin()->first, 2u + 3u * 9u);
    area->MarkSelected(Point(2, 3), Area::kYellow, false);
    EXPECT_TRUE(area->Textured().empty());
    EXPECT_EQ(area->Untextured().at(2 + 3 * 9).color, Area::kYellow);
    area->MarkSelected(Point(5, 5), Area::kRed, true); // clears first
    EXPECT_EQ(area->Untextured().size(), 1u);
}

TEST_F(Selection, RectanglesIncludeBothBoundsAndOnlyCellsOfTheTerrain) {
    struct Case {
        VX9Rect<int32> rect;
        size_t marked;
    };
    const Case cases[] = {{{1, 1, 2, 3}, 6},  {{3, 3, 2, 5}, 0},   {{3, 5, 3, 4}, 0},
                          {{6, 6, 20, 7}, 4}, {{-5, -5, 0, 0}, 1}, {{8, 0, 9, 3}, 0}};
    for (const Case& c : cases) {
        area->MarkSelected(c.rect, Area::kRed, true);
        EXPECT_EQ(area->Untextured().size(), c.marked) << c.rect.left << "," << c.rect.top;
    }
    area->MarkSelected(std::vector<Point>{{0, 0}, {7, 7}, {8, 0}, {-1, 2}}, Area::kBlue, true);
    EXPECT_EQ(area->Untextured().size(), 2u);
}

TEST_F(Selection, UntexturedMarksLieOnTheGroundOrTheWaterInTheirColour) {
    terrain.Height(3, 2) = 5;
    terrain.Height(4, 2) = 6;
    terrain.Height(4, 3) = 2;
    terrain.Depth(4, 3) = 7; // water surface at 9 over ground at 2
    terrain.flipped.insert({3, 2});
    area->MarkSelected(Point(3, 2), Area::kBlack, false);
    area->MarkSelected(Point(1, 1), Area::kGreen, false);
    dc.SetDepthOffset(9);
    Draw(1);
    ASSERT_EQ(draws.size(), 2u);
    const Drawn& green = draws[0]; // (1, 1) comes first by key
    EXPECT_EQ(landtest::Bytes(green.Colour(0)), (std::vector<int>{0, 255, 0, 128}));
    EXPECT_EQ(green.indices, (std::vector<uint16>{0, 3, 2, 0, 2, 1}));
    const Drawn& black = draws[1];
    EXPECT_EQ(landtest::Bytes(black.Colour(0)), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(black.indices, (std::vector<uint16>{0, 3, 1, 1, 3, 2}));
    // Corners (3, 2), (4, 2), (4, 3), (3, 3).
    const float expected[4][3] = {{48, 5, 32}, {64, 6, 32}, {64, 9, 48}, {48, 0, 48}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(black.X(i), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(black.Y(i), expected[i][1]) << i;
        EXPECT_FLOAT_EQ(black.Z(i), expected[i][2]) << i;
    }
    EXPECT_EQ(dc.GetDepthOffset(), 9);
    EXPECT_EQ(Area::ColorByte(0.5f), 128);
    EXPECT_EQ(Area::ColorByte(1.0f), 255);
    EXPECT_EQ(Area::ColorByte(0.0f), 0);
}

TEST_F(Selection, TextureCoordinatesTurnAndMirror) {
    struct Case {
        uint8 rotation;
        bool mirror;
        float u[4], v[4];
    };
    const Case cases[] = {
        {0, false, {0, 0, 1, 1}, {0, 1, 1, 0}}, {1, false, {0, 1, 1, 0}, {1, 1, 0, 0}},
        {2, false, {1, 1, 0, 0}, {1, 0, 0, 1}}, {0, true, {1, 1, 0, 0}, {0, 1, 1, 0}},
        {1, true, {0, 1, 1, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        float u[4], v[4];
        Area::AssignTextureCoordinates(c.rotation, c.mirror, u, v);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(u[i], c.u[i]) << int(c.rotation) << c.mirror << i;
            EXPECT_EQ(v[i], c.v[i]) << int(c.rotation) << c.mirror << i;
        }
    }
}

TEST_F(Selection, TexturedMarksBindEachKeyOnceAndSetTintAndCombinerOnChange) {
    const cKWPersistResourceKey a(0x7AB50E44, 0, 0x600), b(0x7AB50E44, 0, 0x601),
        missing(0x7AB50E44, 0, 0x6FF);
    area->MarkSelected(Point(1, 0), a, 0, false, Area::kRed, 255, false);
    area->MarkSelected(Point(2, 0), a, 0, false, Area::kRed, 128, false);
    area->MarkSelected(Point(3, 0), missing, 0, false, Area::kRed, 255, false);
    area->MarkSelected(Point(4, 0), b, 0, false, 0xFF800040u, cGDCombiner::kModulate, false);
    factory.lookups = 0;
    Draw(2);
    EXPECT_EQ(factory.lookups, 3); // a, missing, b
    EXPECT_EQ(draws.size(), 3u);   // the mark without a texture is skipped
    EXPECT_EQ(Calls("SetTexture("),
              (std::vector<std::string>{"SetTexture(1536,0)", "SetTexture(1536,0)", "SetTexture(1537,0)"}));
    EXPECT_EQ(Calls("TexEnvColor").size(), 2u); // the red add-on, then b's own tint
    EXPECT_EQ(factory.Outstanding(0x600), 0);
    EXPECT_EQ(factory.Outstanding(0x601), 0);
    EXPECT_EQ(area->Textured().at(4).opacity, 0x40);
    EXPECT_FLOAT_EQ(area->Textured().at(4).tint[1], 128.0f / 255.0f);
}

TEST_F(Selection, WithoutAddSignedTheMarkModulatesAtHalfAlpha) {
    const cKWPersistResourceKey a(0x7AB50E44, 0, 0x600);
    area->MarkSelected(Point(1, 1), a, 0, false, 0xFFFFFFFFu, cGDCombiner::kAddSigned, false);
    EXPECT_EQ(area->Textured().at(10).op, uint32(cGDCombiner::kAddSigned));
    properties->SetBoolValue(kRPNoAddSigned, true);
    area->MarkSelected(Point(1, 1), a, 0, false, 0xFFFFFFFFu, cGDCombiner::kAddSigned, false);
    EXPECT_EQ(area->Textured().at(10).op, uint32(cGDCombiner::kModulate));
    EXPECT_FLOAT_EQ(area->Textured().at(10).tint[3], 0.5f);
}

} // namespace
