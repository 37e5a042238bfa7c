// Terrain edits that undo each other: a raise stroke followed by the same stroke at the opposite
// strength gives back the ground it started from, as does raising the whole city and lowering it
// again; and smoothing moves earth from vertex to vertex without making or losing any. Seeded
// ground, falloff textures, places and strengths, kept clear of the height limits.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "terrain/terrain_world.h"

namespace brushpairs {

using namespace terraintest;

constexpr uint32 kRaiseBrush = 0x200, kSmoothBrush = 0x201;
constexpr uint32 kFalloff = 0x78;

class BrushStrokesUndone : public TerrainWorld {
protected:
    BrushStrokesUndone() : rng(0x7E55) { LNDSetFalloffTextures(&textures); }

    void Brush(uint32 id, uint32 function) {
        std::string props = "0x8A020102:{\"Step\"}=Float32:0:{0}\n";
        props += "0x8A020200:{\"Texture\"}=Uint32:0:{0x" + Hex(kFalloff) + "}\n";
        props += "0x8A020202:{\"Sizes\"}=Float32:5:{64,64,64,64,64}\n";
        props += "0x8A020203:{\"Strengths\"}=Float32:5:{0.5,0.5,0.5,0.5,0.5}\n";
        props += "0x8A020204:{\"Reference\"}=Uint8:0:{100}\n";
        props += "0x8A020205:{\"Function\"}=Uint32:0:{" + std::to_string(function) + "}\n";
        StoreExemplar({0x6534284A, kLNDBrushGroup, id}, props, 6);
    }
    // A new falloff texture of the seed for the next application.
    void NewFalloff() {
        const uint32 side = 2 + rng() % 9;
        std::vector<uint8> texels(size_t(side) * side);
        for (uint8& t : texels)
            t = uint8(rng());
        textures.textures[kFalloff] = {side, side, texels};
        for (auto& entry : LNDBrushDescriptions())
            for (auto& component : entry.second.components)
                component.texture.reset();
    }
    // Rough ground between lo and hi; the water reset to the sea level.
    void Rough(float lo, float hi) {
        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
            terrain->Vertex(i).altitude = std::uniform_real_distribution<float>(lo, hi)(rng);
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
    }
    tLNDBrushParameters Stroke(float strength) {
        tLNDBrushParameters p;
        p.previousX = p.currentX = std::uniform_real_distribution<float>(0, 256)(rng);
        p.previousZ = p.currentZ = std::uniform_real_distribution<float>(0, 256)(rng);
        p.zoom = 0;
        p.strength = strength;
        p.size = std::uniform_real_distribution<float>(0.5f, 3.0f)(rng);
        return p;
    }
    double Earth() const {
        double sum = 0;
        for (const tLNDVertexInfo& v : terrain->Vertices())
            sum += v.altitude;
        return sum;
    }

    std::mt19937 rng;
    FakeFalloffTextures textures;
};

TEST_F(BrushStrokesUndone, ARaiseStrokeAndItsOppositeGiveBackTheGround) {
    Brush(kRaiseBrush, 0);
    Start(16, 16);
    int changed = 0;
    for (int i = 0; i < 300; ++i) {
        // At most 0.5 x 155 up or 0.5 x 100 down: the ground stays inside 5 to 200 either way.
        Rough(60.0f, 110.0f);
        NewFalloff();
        const std::vector<float> before = Altitudes();
        tLNDBrushParameters there = Stroke(std::uniform_real_distribution<float>(0.1f, 1.0f)(rng));
        tLNDBrushParameters back = there;
        back.strength = -there.strength;
        ASSERT_TRUE(terrain->ApplyBrush(kRaiseBrush, there));
        changed += Altitudes() != before ? 1 : 0;
        ASSERT_TRUE(terrain->ApplyBrush(kRaiseBrush, back));
        EXPECT_EQ(back.changed, there.changed) << "case " << i << ": the same vertices change back";
        const std::vector<float> after = Altitudes();
        for (size_t v = 0; v < before.size(); ++v)
            ASSERT_NEAR(after[v], before[v], 1e-4f) << "case " << i << " vertex " << v;
    }
    EXPECT_GT(changed, 250);
}

TEST_F(BrushStrokesUndone, RaisingTheWholeCityAndLoweringItAgainGivesBackTheGround) {
    Start(16, 16);
    for (int i = 0; i < 100; ++i) {
        const float amount = std::uniform_real_distribution<float>(0.5f, 40.0f)(rng);
        Rough(5.0f + amount, 200.0f - amount);
        const std::vector<float> before = Altitudes();
        const bool upFirst = i % 2 == 0;
        terrain->ChangeTerrainLevel(upFirst, amount);
        terrain->ChangeTerrainLevel(!upFirst, amount);
        const std::vector<float> after = Altitudes();
        for (size_t v = 0; v < before.size(); ++v)
            ASSERT_NEAR(after[v], before[v], 1e-4f) << "case " << i << " by " << amount << " vertex " << v;
    }
}

TEST_F(BrushStrokesUndone, SmoothingMovesEarthWithoutMakingOrLosingAny) {
    Brush(kSmoothBrush, 2);
    Start(16, 16);
    int moved = 0;
    for (int i = 0; i < 300; ++i) {
        // Earth only runs downhill, so every vertex stays between the lowest and the highest.
        Rough(20.0f, 180.0f);
        NewFalloff();
        const double before = Earth();
        tLNDBrushParameters p = Stroke(std::uniform_real_distribution<float>(0.1f, 2.0f)(rng));
        ASSERT_TRUE(terrain->ApplyBrush(kSmoothBrush, p));
        moved += p.changed.IsEmpty() ? 0 : 1;
        ASSERT_NEAR(Earth(), before, 0.02) << "case " << i;
        for (const tLNDVertexInfo& v : terrain->Vertices()) {
            ASSERT_GE(v.altitude, 20.0f - 1e-3f) << "case " << i;
            ASSERT_LE(v.altitude, 180.0f + 1e-3f) << "case " << i;
        }
    }
    EXPECT_GT(moved, 250);
}

} // namespace brushpairs
