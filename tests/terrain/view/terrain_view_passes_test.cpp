// The ground's passes as they reach a recording driver: draws per pass, textures bound once, rows
// culled, texture weights in the vertex alpha, the vertex-buffer path, cliffs, grid and texture
// coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "terrain/view/terrain_view_world.h"

namespace viewtest3 {
namespace {

using PassesTest = ViewWorld;

// A triangle as its three corner positions, for comparing the two drawing paths.
using Triangle = std::array<float, 9>;

struct SurfaceDraw {
    int32 texture;           // -1 untextured
    int32 row;               // vertex row of the vertex pointer (context path)
    std::vector<uint16> indices;
};

// Collects the surface draws of the context path: texture, row and indices of every DrawElements.
class Collector {
public:
    explicit Collector(PassesTest* t) : test(t) {}
    void Attach(BufferedDriver& driver, cLNDTerrainView3D* view) {
        driver.onDraw = [&driver, view, this] {
            const std::string& c = driver.calls.back();
            int type = 0, count = 0;
            if (std::sscanf(c.c_str(), "DrawElements(%d,%d", &type, &count) != 2)
                return;
            const auto* p = static_cast<const tLNDSurfaceItem*>(driver.lastVertices);
            const tLNDSurfaceItem* base = view->Points().data();
            if (p < base || p >= base + view->Points().size())
                return;
            SurfaceDraw d;
            d.texture = texturing ? int32(texture) : -1;
            d.row = int32((p - base) / (view->CellsX() + 1));
            const auto* i = static_cast<const uint16*>(driver.lastIndices);
            d.indices.assign(i, i + count);
            for (uint16 k : d.indices) {
                const tLNDSurfaceItem& v = p[k];
                alphaAt[{d.texture, int32(v.x), int32(v.z)}] = v.a;
            }
            for (size_t k = 0; k + 2 < d.indices.size(); k += 3) {
                Triangle t{};
                for (int j = 0; j < 3; ++j) {
                    const tLNDSurfaceItem& v = p[d.indices[k + size_t(j)]];
                    t[size_t(3 * j)] = v.x, t[size_t(3 * j + 1)] = v.y, t[size_t(3 * j + 2)] = v.z;
                }
                tris[d.texture].push_back(t);
            }
            draws.push_back(std::move(d));
        };
    }
    PassesTest* test;
    bool texturing = false;
    uint32 texture = 0;
    std::vector<SurfaceDraw> draws;
    std::map<std::array<int32, 3>, uint8> alphaAt; // (texture, x, z) -> alpha when drawn
    std::map<int32, std::vector<Triangle>> tris;
};

// Watches SetTexture and texturing switches to know which texture a draw is made with.
void FollowTextures(BufferedDriver& driver, Collector& collector) {
    auto draw = driver.onDraw;
    driver.onDraw = [&driver, &collector, draw] {
        // Replay the state calls since the last draw.
        collector.texturing = false;
        for (auto it = driver.calls.rbegin(); it != driver.calls.rend(); ++it) {
            unsigned id = 0, stage = 0;
            if (std::sscanf(it->c_str(), "SetTexture(%u,%u)", &id, &stage) == 2 && stage == 0) {
                collector.texture = id;
                break;
            }
        }
        for (auto it = driver.calls.rbegin(); it != driver.calls.rend(); ++it) {
            if (*it == "Enable(5)") {
                collector.texturing = true;
                break;
            }
            if (*it == "Disable(5)")
                break;
        }
        draw();
    };
}

// Vertex (x, z) gets texture `id` in its first slot with the weight.
void Lay(cLNDTerrain* terrain, int32 x, int32 z, uint16 id, uint16 weight, int32 slot = 0) {
    terrain->Vertex(terrain->GetVertIndex(x, z)).landTypes[slot] = {id, weight};
}

TEST_F(PassesTest, OneUntexturedDrawPerRowAndEachTextureBoundOnce) {
    StartView(4, 4);
    Lay(terrain, 2, 1, 3, 200);
    Lay(terrain, 2, 3, 3, 180);
    Collector c(this);
    c.Attach(driver, view);
    FollowTextures(driver, c);
    Frame();
    int untextured = 0;
    std::set<int32> rows;
    for (const SurfaceDraw& d : c.draws)
        if (d.texture < 0)
            ++untextured, rows.insert(d.row);
    EXPECT_EQ(untextured, 4);
    EXPECT_EQ(rows, (std::set<int32>{0, 1, 2, 3}));
    // Textures 1 and 3 are each bound once for the whole ground, in their zoom-2 images (id + 512).
    EXPECT_EQ(driver.Count("SetTexture(513,0)"), 1);
    EXPECT_EQ(driver.Count("SetTexture(515,0)"), 1);
    // Texture 3 is drawn on the cell rows meeting vertex rows 1 and 3 only: rows 0, 1, 2, 3.
    std::set<int32> rows3;
    for (const SurfaceDraw& d : c.draws)
        if (d.texture == 515)
            rows3.insert(d.row);
    EXPECT_EQ(rows3, (std::set<int32>{0, 1, 2, 3}));
    // Its weight rides in the alpha of its vertices; neighbours without it get 0.
    EXPECT_EQ((c.alphaAt[{515, 32, 16}]), 200);
    EXPECT_EQ((c.alphaAt[{515, 32, 48}]), 180);
    EXPECT_EQ((c.alphaAt[{515, 16, 16}]), 0);
    EXPECT_EQ((c.alphaAt[{513, 16, 16}]), 255);
    // Untextured, the ground is in the vertices' second lit colour; textured, in the first.
    EXPECT_EQ(view->Points()[0].r, 200);
    // The textured pass adds onto the untextured one.
    EXPECT_GE(driver.Count("BlendFunc(4,1)"), 1);
}

TEST_F(PassesTest, TextureWeightIsTheFirstSlotHoldingIt) {
    StartView(4, 4);
    struct Case {
        tLNDLandType slots[3];
        uint32 texture;
        uint8 expected;
    };
    const Case cases[] = {
        {{{3, 200}, {5, 0x1234}, {}}, 3, 200},
        {{{3, 200}, {5, 0x1234}, {}}, 5, 0x34},
        {{{3, 200}, {}, {5, 90}}, 5, 0},   // an empty slot ends the list
        {{{3, 200}, {3, 10}, {}}, 3, 200}, // the first one counts
        {{{1, 255}, {}, {}}, 4, 0},
    };
    for (const Case& k : cases) {
        tLNDVertexInfo& v = terrain->Vertex(terrain->GetVertIndex(1, 1));
        std::copy(k.slots, k.slots + 3, v.landTypes);
        EXPECT_EQ(view->TextureWeightAt(terrain->GetVertIndex(1, 1), k.texture), k.expected) << k.texture;
    }
}

TEST_F(PassesTest, RowsOutsideTheDrawnRegionAreNotDrawn) {
    StartView(8, 8);
    view->SetFootprints(Rect(0, 64, 128, 100), Rect(0, 0, 128, 128));
    Collector c(this);
    c.Attach(driver, view);
    FollowTextures(driver, c);
    Frame();
    ASSERT_FALSE(c.draws.empty());
    for (const SurfaceDraw& d : c.draws) {
        EXPECT_GE(d.row, 4);
        EXPECT_LT(d.row, 8);
    }
    // Columns: the whole width, 8 cells of 6 indices each.
    for (const SurfaceDraw& d : c.draws)
        if (d.texture < 0)
            EXPECT_EQ(d.indices.size(), 48u);
    // Nothing at all when the region lies beyond the city.
    view->SetFootprints(Rect(0, 400, 128, 500), Rect(0, 0, 128, 128));
    c.draws.clear();
    Frame();
    EXPECT_TRUE(c.draws.empty());
}

TEST_F(PassesTest, TheVertexBufferPathDrawsTheSameTrianglesInOneCallPerFlush) {
    StartView(6, 5);
    Lay(terrain, 3, 2, 4, 120);
    Alt(2, 2) = 70.0f;
    FlagsAt(1, 1) = 0x1000; // a flipped cell
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 6, 5));
    view->SetTriangleIndicesForCell(1, 1);
    Collector c(this);
    c.Attach(driver, view);
    FollowTextures(driver, c);
    Frame();
    // Through the buffer: one indexed draw per flush, none through the context.
    driver.offerBuffer = true;
    driver.Forget();
    const size_t before = c.draws.size();
    Frame();
    EXPECT_EQ(c.draws.size(), before);
    // Untextured pass, texture 1, texture 4.
    ASSERT_EQ(driver.buffer.draws.size(), 3u);
    EXPECT_EQ(driver.buffer.refs, 1u); // let go at the end of the frame
    std::map<int32, std::vector<Triangle>> buffered;
    const int32 order[3] = {-1, 513, 516}; // zoom 2's images of textures 1 and 4
    for (size_t k = 0; k < 3; ++k) {
        const FakeVertexBuffer::Draw& d = driver.buffer.draws[k];
        for (uint16 i : d.indices)
            ASSERT_LT(i, d.vertices.size());
        for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
            Triangle t{};
            for (int j = 0; j < 3; ++j) {
                const tLNDSurfaceItem& v = d.vertices[d.indices[i + size_t(j)]];
                t[size_t(3 * j)] = v.x, t[size_t(3 * j + 1)] = v.y, t[size_t(3 * j + 2)] = v.z;
            }
            buffered[order[k]].push_back(t);
        }
    }
    for (int32 t : order) {
        std::vector<Triangle> a = c.tris[t], b = buffered[t];
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "texture " << t;
        EXPECT_FALSE(a.empty());
    }
}

TEST_F(PassesTest, TheOverlaysMeshSubsetIsTheSameThroughTheVertexBuffer) {
    StartView(6, 5);
    Alt(2, 2) = 70.0f;
    FlagsAt(3, 1) = 0x1000; // a flipped cell
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 6, 5));
    view->SetTriangleIndicesForCell(3, 1);
    view->LevelCell(4, 3, 40.0f);
    Frame();
    const LNDRect rect(1, 1, 6, 5); // vertices, the right and far ends exclusive
    Collector c(this);
    c.Attach(driver, view);
    const auto all = [](std::map<int32, std::vector<Triangle>>& tris) {
        std::vector<Triangle> out;
        for (auto& [texture, list] : tris)
            out.insert(out.end(), list.begin(), list.end());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto quadDraws = [this] {
        size_t n = 0;
        for (const std::string& call : driver.calls)
            n += call.rfind("DrawArrays(", 0) == 0;
        return n;
    };

    driver.Forget();
    view->DrawTerrainMeshSubsetInDrawFrustum(rect, &dc);
    const std::vector<Triangle> direct = all(c.tris);
    const size_t directQuads = quadDraws();
    // Cells 1..4 of rows 1..3.
    EXPECT_EQ(direct.size(), size_t(2 * 4 * 3));
    EXPECT_EQ(directQuads, 1u) << "the levelled cell";

    // Without an extension the same draws go through the context.
    c.tris.clear();
    driver.Forget();
    view->DrawTerrainMeshSubsetWithVertBufExtension(&dc, nullptr, rect, false);
    EXPECT_EQ(all(c.tris), direct);
    EXPECT_EQ(quadDraws(), directQuads);

    driver.offerBuffer = true;
    cLNDVertBufExtn ext;
    ASSERT_EQ(ext.GetVertexBufferExtension(&driver, 6, 5), &ext);
    c.tris.clear();
    driver.Forget();
    driver.buffer.draws.clear();
    view->DrawTerrainMeshSubsetWithVertBufExtension(&dc, &ext, rect, false);
    EXPECT_TRUE(c.tris.empty()) << "no mesh through the context";
    EXPECT_EQ(quadDraws(), directQuads) << "levelled cells still go through the context";
    ASSERT_EQ(driver.buffer.draws.size(), 1u);
    std::vector<Triangle> buffered;
    const FakeVertexBuffer::Draw& d = driver.buffer.draws[0];
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        Triangle t{};
        for (int j = 0; j < 3; ++j) {
            ASSERT_LT(d.indices[i + size_t(j)], d.vertices.size());
            const tLNDSurfaceItem& v = d.vertices[d.indices[i + size_t(j)]];
            t[size_t(3 * j)] = v.x, t[size_t(3 * j + 1)] = v.y, t[size_t(3 * j + 2)] = v.z;
        }
        buffered.push_back(t);
    }
    std::sort(buffered.begin(), buffered.end());
    EXPECT_EQ(buffered, direct);
}

TEST_F(PassesTest, VertexBufferExtensionEdgeCases) {
    StartView(8, 4);
    const int32 VX = 9;
    cLNDVertBufExtn ext;
    // Refused: no buffer, a buffer of another type, a buffer under two rows.
    EXPECT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), nullptr);
    driver.offerBuffer = true;
    driver.buffer.type = kGDVertexFormatV3F_C4UB_T2F;
    EXPECT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), nullptr);
    EXPECT_EQ(driver.buffer.refs, 1u);
    driver.buffer.type = kGDVertexFormatV3F_C4UB_2T2F;
    driver.buffer.capacity = 2 * VX - 1;
    EXPECT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), nullptr);
    // A driver offering more than 16-bit indices can address is held to 65,536 vertices.
    driver.buffer.capacity = 200000;
    ASSERT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), &ext);
    EXPECT_EQ(ext.Capacity(), 65536u);
    ext.ReleaseVertexBufferExtension();
    EXPECT_EQ(driver.buffer.refs, 1u);

    // Exactly two rows: every full-width row pair fills the region, so each gather flushes the last.
    driver.buffer.capacity = 2 * VX;
    ASSERT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), &ext);
    ext.SetVertexData(view->Points().data());
    ext.SetIndexBuffer(view->AllTriangleIndices().data(), true);
    ASSERT_TRUE(ext.CreateBuffer());
    for (int32 z = 0; z < 4; ++z)
        ext.DrawPrimsIndexedUsingVertBuf(z, 0, 8);
    EXPECT_EQ(driver.buffer.draws.size(), 3u);
    ext.FlushBuffer();
    EXPECT_EQ(driver.buffer.draws.size(), 4u);
    for (const FakeVertexBuffer::Draw& d : driver.buffer.draws) {
        EXPECT_EQ(d.vertices.size(), size_t(2 * VX));
        EXPECT_EQ(d.indices.size(), 48u);
    }

    // One cell: 4 vertices and 6 indices; the source index VX + 3 from column 2 is the second vertex of
    // the lower row.
    driver.buffer.draws.clear();
    driver.buffer.capacity = 1000;
    ASSERT_EQ(ext.GetVertexBufferExtension(&driver, 8, 4), &ext);
    ext.SetVertexData(view->Points().data());
    ASSERT_TRUE(ext.CreateBuffer());
    ext.DrawPrimsIndexedUsingVertBuf(1, 2, 3);
    EXPECT_EQ(ext.VertexCount(), 4u);
    EXPECT_EQ(ext.IndexCount(), 6u);
    // Cell (2, 1): a = 2, c = VX + 2, d = VX + 3, b = 3 -> 0, 2, 3, 0, 3, 1.
    EXPECT_EQ(std::vector<uint16>(ext.Indices(), ext.Indices() + 6), (std::vector<uint16>{0, 2, 3, 0, 3, 1}));
    // Rows and columns outside the grid gather nothing.
    ext.DrawPrimsIndexedUsingVertBuf(4, 0, 8);
    ext.DrawPrimsIndexedUsingVertBuf(-1, 0, 8);
    ext.DrawPrimsIndexedUsingVertBuf(0, 6, 6);
    EXPECT_EQ(ext.VertexCount(), 4u);
    ext.FlushBuffer();
    ASSERT_EQ(driver.buffer.draws.size(), 1u);
    EXPECT_EQ(driver.buffer.draws[0].vertices[3].x, 48.0f);
    EXPECT_EQ(driver.buffer.draws[0].vertices[3].z, 32.0f);
    // A region that cannot be opened makes gathering do nothing.
    driver.buffer.refuse = true;
    EXPECT_FALSE(ext.CreateBuffer());
    ext.DrawPrimsIndexedUsingVertBuf(1, 0, 8);
    ext.FlushBuffer();
    EXPECT_EQ(driver.buffer.draws.size(), 1u);
}

TEST_F(PassesTest, CliffsOnlyOnTheTwoEdgesFacingTheCameraWhereALayerHasThickness) {
    StartView(4, 4, 60.0f);
    for (int32 i = 0; i < 257; ++i) {
        view->EdgeLayerHeights(0)[i] = 10.0f;
        view->EdgeLayerHeights(1)[i] = 0.0f; // no thickness: layer 1 draws nothing
    }
    view->ObtainHeightFieldInfo(LNDRect(0, 0, 4, 4));
    std::vector<std::pair<const void*, int>> cliffDraws;
    driver.onDraw = [&] {
        const std::string& c = driver.calls.back();
        int type = 0, count = 0;
        if (std::sscanf(c.c_str(), "DrawElements(%d,%d", &type, &count) == 2)
            cliffDraws.push_back({driver.lastVertices, count});
    };
    Frame(0, 2, 0);
    std::set<int32> sides;
    std::map<int32, int> perLayer;
    for (const auto& [vertices, count] : cliffDraws) {
        for (int32 s = 0; s < 4; ++s)
            for (int32 l = 0; l < 3; ++l)
                if (vertices == view->BorderPoints(s, l)) {
                    sides.insert(s);
                    ++perLayer[l];
                    EXPECT_EQ(count, 24) << "the four cells of the edge in one run";
                }
    }
    // Rotation 0 faces the edges of high x and high z: sides 1 and 0.
    EXPECT_EQ(sides, (std::set<int32>{0, 1}));
    EXPECT_EQ(perLayer[1], 0);
    EXPECT_EQ(perLayer[0], 2);
    EXPECT_EQ(perLayer[2], 2);
    EXPECT_EQ(std::vector<int32>(view->FacingSides(), view->FacingSides() + 2), (std::vector<int32>{1, 0}));
    // Rotation 2 faces the other two.
    cliffDraws.clear();
    Frame(0, 2, 2);
    sides.clear();
    for (const auto& [vertices, count] : cliffDraws)
        for (int32 s = 0; s < 4; ++s)
            for (int32 l = 0; l < 3; ++l)
                if (vertices == view->BorderPoints(s, l))
                    sides.insert(s);
    EXPECT_EQ(sides, (std::set<int32>{2, 3}));
}

TEST_F(PassesTest, TextureCoordinatesFollowTheRotation) {
    StartView(4, 4);
    Frame(0, 0, 2);
    const float W = 64.0f, s = view->TextureTilingFactor();
    const tLNDSurfaceItem& far = view->Points().back(); // (W, H)
    EXPECT_EQ(far.u, 0.0f);
    EXPECT_EQ(far.v, 0.0f);
    const tLNDSurfaceItem& origin = view->Points().front();
    EXPECT_FLOAT_EQ(origin.u, s * W);
    Frame(0, 0, 1);
    const tLNDSurfaceItem& p = view->Points()[size_t(1 + 2 * 5)]; // (16, 32)
    EXPECT_FLOAT_EQ(p.u, s * 32.0f);
    EXPECT_FLOAT_EQ(p.v, s * (W - 16.0f));
    // The zoom scales them: zoom 4 is 16 times zoom 0.
    Frame(0, 4, 1);
    EXPECT_FLOAT_EQ(view->Points()[size_t(1 + 2 * 5)].u, 16.0f * s * 32.0f);
    // The water surface gets the same coordinates.
    EXPECT_FLOAT_EQ(view->WaterPoints()[size_t(1 + 2 * 5)].u, 16.0f * s * 32.0f);
}

TEST_F(PassesTest, GridFadesNearTheWater) {
    StartView(4, 1, 10.0f);
    // The ground above the water: water surface at 10 everywhere (depth 0), ground raised by h + 2.
    struct Case {
        float above; // ground minus water
        uint8 alpha;
    };
    const Case cases[] = {{0.0f, 0}, {1.9f, 0}, {2.0f, 0}, {3.0f, 128}, {3.5f, 192}, {4.0f, 255}, {9.0f, 255}};
    view->SetDisplayGridFlag(true);
    for (const Case& k : cases) {
        for (int32 x = 0; x <= 4; ++x) {
            Alt(x, 0) = 10.0f + k.above;
            Alt(x, 1) = 10.0f + k.above;
        }
        view->ObtainHeightFieldInfo(LNDRect(0, 0, 4, 1));
        for (int32 x = 0; x <= 4; ++x)
            for (int32 z = 0; z <= 1; ++z)
                const_cast<tLNDSurfaceItem&>(view->WaterPoints()[size_t(x + 5 * z)]).y = 10.0f;
        uint8 seen = 0;
        bool drawn = false;
        driver.onDraw = [&] {
            if (driver.Count("EnableVertexColors(0,1)") > 0 && driver.Count("EnableVertexColors(1,1)") == 0) {
                seen = view->Points()[1].a;
                drawn = true;
            }
        };
        driver.Forget();
        Frame();
        EXPECT_TRUE(drawn) << k.above;
        EXPECT_EQ(seen, k.alpha) << k.above;
    }
}

TEST_F(PassesTest, MissingTexturesFallBackToTheZoomZeroImageOrBindNothing) {
    bindings.known = {1, 3 + 256 * 2, 4};
    StartView(4, 4);
    Lay(terrain, 1, 1, 3, 200);
    Lay(terrain, 2, 2, 5, 200);
    Frame(0, 2, 0);
    EXPECT_EQ(driver.Count("SetTexture(1,0)"), 1);   // zoom 2 missing: the zoom-0 image
    EXPECT_EQ(driver.Count("SetTexture(515,0)"), 1); // its own zoom-2 image
    EXPECT_EQ(view->GetTextureVariantCount(5, 2), 0u);
    EXPECT_EQ(view->GetTextureVariantCount(3, 2), 1u);
    view->Shutdown();
    EXPECT_EQ(bindings.Held(), 0);
}

} // namespace
} // namespace viewtest3
