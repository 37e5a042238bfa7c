// Meshes: the shared arrays and their counts, triangles of every primitive type with and without
// indices, malformed primitives that must not read outside the arrays, and the mesh builder's
// vertices, colours, primitives and bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_mesh_builder.h"
#include "model3d/mesh/y3d_triangle_iterator.h"

namespace {

// Counts the arrays alive, to see that releases free them.
int gLiveVertexArrays = 0;
class CountedVertexArray final : public cY3DVertexArray {
public:
    CountedVertexArray() : cY3DVertexArray(kGDVertexFormatV3F, 12) { ++gLiveVertexArrays; }
    ~CountedVertexArray() override { --gLiveVertexArrays; }
};

// A mesh of `n` vertices of format V3F at x = 0, 1, 2, ... with one primitive, indexed by `indices`
// when given.
cY3DMesh MakeMesh(uint32 n, cY3DPrimitiveData primitive, const std::vector<uint16>* indices = nullptr) {
    cY3DMesh mesh;
    auto* v = new cY3DVertexArray(kGDVertexFormatV3F, 12);
    v->SetCount(static_cast<uint16>(n));
    for (uint32 k = 0; k < n; ++k) {
        const float p[3] = {float(k), float(k) * 10, 0};
        std::memcpy(v->GetVertices() + k * 12, p, 12);
    }
    mesh.SetVertexArray(v);
    auto* prims = new cY3DPrimitiveArray();
    prims->Primitives().push_back(primitive);
    mesh.SetPrimitiveArray(prims);
    if (indices) {
        auto* i = new cY3DIndexArray();
        i->Indices() = *indices;
        mesh.SetIndexArray(i);
    }
    return mesh;
}

using Triangle = std::vector<uint32>;
std::vector<Triangle> Triangles(const cY3DMesh& mesh, uint32 primitive = 0) {
    cY3DTriangleIterator it;
    const uint32 count = it.Init(mesh, primitive);
    std::vector<Triangle> out;
    uint32 t[3];
    while (it.GetNextTriangleIndices(t))
        out.push_back({t[0], t[1], t[2]});
    EXPECT_LE(out.size(), count);
    return out;
}

TEST(Y3DTriangleIterator, TrianglesOfEveryPrimitiveType) {
    struct Case {
        eGDPrimType type;
        uint32 count;
        std::vector<Triangle> triangles;
    };
    const Case cases[] = {
        {kGDPrimTriangleList, 6, {{0, 1, 2}, {3, 4, 5}}},
        {kGDPrimTriangleList, 4, {{0, 1, 2}}},
        {kGDPrimTriangleStrip, 5, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}},
        {kGDPrimTriangleFan, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {kGDPrimPoints, 2, {{0, 0, 0}, {1, 1, 1}}},
        {kGDPrimLines, 4, {{0, 1, 0}, {2, 3, 2}}},
        {kGDPrimLineStrip, 3, {{0, 1, 0}, {1, 2, 1}}},
        {kGDPrimQuads, 8, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}},
        {kGDPrimQuads, 6, {{0, 1, 2}, {0, 2, 3}}},
        {kGDPrimQuadStrip, 6, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}},
        {kGDPrimQuadStrip, 5, {{0, 1, 3}, {0, 3, 2}}},
        {kGDPrimTriangleStrip, 1, {}},
        {eGDPrimType(8), 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.count);
        EXPECT_EQ(Triangles(MakeMesh(c.count, {c.type, 0, c.count})), c.triangles);
    }

    // Through an index array, from the primitive's first index; positions come from the vertices.
    const std::vector<uint16> indices = {9, 9, 4, 2, 0, 1};
    const cY3DMesh indexed = MakeMesh(5, {kGDPrimTriangleStrip, 2, 4}, &indices);
    EXPECT_EQ(Triangles(indexed), (std::vector<Triangle>{{4, 2, 0}, {2, 0, 1}}));
    cY3DTriangleIterator it;
    ASSERT_EQ(it.Init(indexed, 0), 2u);
    cY3DVector3 p[3];
    ASSERT_TRUE(it.GetNextTrianglePoints(p));
    EXPECT_EQ(p[0], cY3DVector3(4, 40, 0));
    EXPECT_EQ(p[2], cY3DVector3(0, 0, 0));

    // Without indices the primitive starts at its first vertex; the numbers stay the mesh's.
    EXPECT_EQ(Triangles(MakeMesh(7, {kGDPrimTriangleList, 3, 3})), (std::vector<Triangle>{{3, 4, 5}}));

    // Index data of other element types, floats through FloorToSint32.
    const float floats[] = {2.7f, 0.2f, 5.0f};
    const uint32 positions[3] = {0, 1, 2};
    uint32 out[3];
    ASSERT_TRUE(cY3DTriangleIterator::GetIndicesFromIndexData(floats, kGDTypeFloat, positions, out));
    EXPECT_EQ(Triangle(out, out + 3), (Triangle{2, 0, 5}));
    const int8 bytes[] = {3, -1, 4};
    EXPECT_FALSE(cY3DTriangleIterator::GetIndicesFromIndexData(bytes, kGDTypeByte, positions, out));
}

TEST(Y3DTriangleIterator, MalformedPrimitivesEndTheWalkInsideTheArrays) {
    // A range past the index array, past the vertices, an index naming a missing vertex, a
    // primitive number past the list, and a mesh without arrays.
    const std::vector<uint16> indices = {0, 1, 2, 0, 2, 7};
    EXPECT_TRUE(Triangles(MakeMesh(3, {kGDPrimTriangleList, 3, 6}, &indices)).empty());
    EXPECT_TRUE(Triangles(MakeMesh(4, {kGDPrimTriangleList, 2, 3})).empty());
    EXPECT_EQ(Triangles(MakeMesh(3, {kGDPrimTriangleList, 0, 6}, &indices)), (std::vector<Triangle>{{0, 1, 2}}));
    EXPECT_TRUE(Triangles(MakeMesh(3, {kGDPrimTriangleList, 0, 3}), 1).empty());
    EXPECT_TRUE(Triangles(cY3DMesh()).empty());
    EXPECT_TRUE(Triangles(MakeMesh(3, {kGDPrimTriangleList, 0xFFFFFFFF, 3})).empty()) << "first + count overflows";
    // Strips and fans through indices: a repeated index gives the degenerate triangles as stored;
    // 0xFFFF (a restart mark to some drivers, here an index past every vertex) ends the walk with
    // the triangles before it.
    const std::vector<uint16> repeated = {0, 1, 1, 2, 3};
    EXPECT_EQ(Triangles(MakeMesh(4, {kGDPrimTriangleStrip, 0, 5}, &repeated)),
              (std::vector<Triangle>{{0, 1, 1}, {1, 1, 2}, {1, 2, 3}}));
    const std::vector<uint16> restart = {0, 1, 2, 3, 0xFFFF, 4, 5, 6};
    EXPECT_EQ(Triangles(MakeMesh(7, {kGDPrimTriangleStrip, 0, 8}, &restart)),
              (std::vector<Triangle>{{0, 1, 2}, {1, 2, 3}}));
    EXPECT_EQ(Triangles(MakeMesh(7, {kGDPrimTriangleFan, 0, 8}, &restart)),
              (std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}}));
}

TEST(Y3DMesh, ArraysAreSharedByCountAndFreedWithTheirLastHolder) {
    ASSERT_EQ(gLiveVertexArrays, 0);
    {
        cY3DMesh a;
        a.SetVertexArray(new CountedVertexArray());
        EXPECT_EQ(a.GetVertexArray()->RefCount(), 1u);
        {
            cY3DMesh b = a;
            cY3DMesh c;
            c = b;
            EXPECT_EQ(a.GetVertexArray()->RefCount(), 3u);
            const cY3DMesh& same = c;
            c = same;
            b = c;
            EXPECT_EQ(a.GetVertexArray()->RefCount(), 3u) << "assigning a mesh to itself or a sharer";
            cY3DMesh moved = std::move(b);
            EXPECT_EQ(b.GetVertexArray(), nullptr);
            EXPECT_EQ(a.GetVertexArray()->RefCount(), 3u);
        }
        EXPECT_EQ(a.GetVertexArray()->RefCount(), 1u);
        EXPECT_EQ(gLiveVertexArrays, 1) << "still held by one mesh";
    }
    EXPECT_EQ(gLiveVertexArrays, 0);

    // The mesh-and-material object owns its lists and answers its two ids.
    auto* list = new cY3DMeshAndMaterial();
    list->AddRef();
    list->ModelData().meshes.push_back(MakeMesh(3, {kGDPrimTriangleList, 0, 3}));
    list->ModelData().materials.emplace_back();
    EXPECT_EQ(list->MeshCount(), 1u);
    EXPECT_EQ(list->Mesh(0).GetVertexCount(), 3u);
    void* face = nullptr;
    EXPECT_TRUE(list->QueryInterface(kIY3DMeshAndMaterialIID, &face));
    EXPECT_FALSE(list->QueryInterface(kIKWUnknownIID + 1, &face));
    EXPECT_EQ(list->Release(), 1u);
    EXPECT_EQ(list->Release(), 0u);
}

struct BuiltVertex {
    float x, y, z;
    uint8 r, g, b, a;
};
static_assert(sizeof(BuiltVertex) == 16);

std::vector<BuiltVertex> Vertices(const cY3DMesh& mesh) {
    const cY3DVertexArray* v = mesh.GetVertexArray();
    std::vector<BuiltVertex> out(v->GetCount());
    std::memcpy(out.data(), v->GetVertices(), out.size() * sizeof(BuiltVertex));
    return out;
}

TEST(Y3DMeshBuilder, BoxesOfShadedQuads) {
    cY3DVector3 corners[8];
    nY3D::MakeBoxCorners(cY3DBoundingBox(0, 0, 0, 1, 2, 3), corners);
    EXPECT_EQ(corners[0], cY3DVector3(0, 0, 0));
    EXPECT_EQ(corners[5], cY3DVector3(1, 0, 3));
    EXPECT_EQ(corners[6], cY3DVector3(0, 2, 3));
    EXPECT_EQ(corners[7], cY3DVector3(1, 2, 3));

    cY3DMeshBuilder builder;
    builder.C(nY3D::kColorWhite);
    nY3D::AddBoxMesh(builder, corners);
    const cY3DMesh& mesh = builder.Mesh();
    EXPECT_EQ(mesh.GetVertexArray()->GetFormat(), kGDVertexFormatV3F_C4UB);
    EXPECT_EQ(mesh.GetVertexArray()->GetStride(), 16);
    EXPECT_EQ(mesh.GetIndexArray(), nullptr);
    ASSERT_EQ(mesh.GetPrimitiveCount(), 1u);
    EXPECT_EQ(mesh.GetPrimitiveArray()->Primitives()[0], (cY3DPrimitiveData{kGDPrimQuads, 0, 24}));
    for (const BuiltVertex& v : Vertices(mesh))
        EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.a}), (std::vector<int>{77, 77, 77, 255}))
            << "no light: 0.3 of white";
    EXPECT_EQ(mesh.GetVertexArray()->GetBounds(), cY3DBoundingBox(0, 0, 0, 1, 2, 3));
    // Every face of the box in its order of corners, the first the -Z face (2, 3, 1, 0).
    const std::vector<BuiltVertex> v = Vertices(mesh);
    EXPECT_EQ(cY3DVector3(v[0].x, v[0].y, v[0].z), corners[2]);
    EXPECT_EQ(cY3DVector3(v[23].x, v[23].y, v[23].z), corners[6]);

    // A light along +Y: the top face gets the full colour, the bottom 0.3 - 0.7 clamped to black,
    // the sides 0.3; alpha is never shaded.
    builder.Clear();
    EXPECT_EQ(builder.Mesh().GetVertexCount(), 0u);
    builder.SetDirLight({0, 1, 0});
    builder.C(cY3DVector4(1.0f, 0.5f, 0.0f, 0.5f));
    nY3D::MakeBoxCorners(cY3DBoundingBox(5, 5, 5, 6, 6, 6), corners);
    nY3D::AddBoxMesh(builder, corners);
    const std::vector<BuiltVertex> lit = Vertices(builder.Mesh());
    auto color = [&](int face) {
        const BuiltVertex& x = lit[face * 4];
        return std::vector<int>{x.r, x.g, x.b, x.a};
    };
    EXPECT_EQ(color(4), (std::vector<int>{255, 128, 0, 128})) << "top";
    EXPECT_EQ(color(2), (std::vector<int>{0, 0, 0, 128})) << "bottom";
    EXPECT_EQ(color(0), (std::vector<int>{77, 38, 0, 128})) << "side";
    EXPECT_EQ(builder.Mesh().GetVertexArray()->GetBounds(), cY3DBoundingBox(5, 5, 5, 6, 6, 6))
        << "the cleared box does not linger in the bounds";

    // Two primitives start at the vertex counts of their Begins.
    cY3DMeshBuilder two;
    two.Begin(kGDPrimTriangleList);
    for (int i = 0; i < 3; ++i)
        two.P({float(i), 0, 0});
    two.End();
    two.Begin(kGDPrimLines);
    two.P({0, 1, 0});
    two.P({0, 2, 0});
    two.End();
    const auto& prims = two.Mesh().GetPrimitiveArray()->Primitives();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0], (cY3DPrimitiveData{kGDPrimTriangleList, 0, 3}));
    EXPECT_EQ(prims[1], (cY3DPrimitiveData{kGDPrimLines, 3, 2}));
    EXPECT_EQ(two.Mesh().GetVertexArray()->GetBounds(), cY3DBoundingBox(0, 0, 0, 2, 2, 0));
    // Points added to the open primitive after the mesh was taken, with no new Begin, are in the
    // box of the mesh taken next (a box left short would cull them from the view).
    two.P({-4, 0, 0});
    two.P({0, 0, 7});
    two.End();
    EXPECT_EQ(two.Mesh().GetVertexArray()->GetBounds(), cY3DBoundingBox(-4, 0, 0, 2, 2, 7));
    EXPECT_EQ(two.Mesh().GetPrimitiveArray()->Primitives()[1], (cY3DPrimitiveData{kGDPrimLines, 3, 4}));
}

// A builder given nothing hands out a mesh without arrays, and calls before the first Begin change
// nothing; one point is a box of that point; past 65,535 vertices (the most a 16-bit count holds)
// further points are not added, the open primitive ends at the last one kept, and every triangle
// of it still names a vertex that is there.
TEST(Y3DMeshBuilder, NothingOnePointAndMorePointsThanAMeshHolds) {
    cY3DMeshBuilder empty;
    empty.P({1, 2, 3});
    empty.End();
    const cY3DMesh& none = empty.Mesh();
    EXPECT_EQ(none.GetVertexArray(), nullptr);
    EXPECT_EQ(none.GetPrimitiveArray(), nullptr);
    EXPECT_EQ(none.GetVertexCount(), 0u);

    cY3DMeshBuilder one;
    one.Begin(kGDPrimPoints);
    one.P({1, 2, 3});
    one.End();
    EXPECT_EQ(one.Mesh().GetVertexArray()->GetBounds(), cY3DBoundingBox(1, 2, 3, 1, 2, 3));
    EXPECT_EQ(Triangles(one.Mesh()), (std::vector<Triangle>{{0, 0, 0}}));

    cY3DMeshBuilder many;
    many.Begin(kGDPrimTriangleList);
    for (int i = 0; i < 70000; ++i)
        many.P({float(i), 0, 0});
    many.End();
    const cY3DMesh& full = many.Mesh();
    ASSERT_EQ(full.GetVertexCount(), 65535u);
    EXPECT_EQ(full.GetVertexArray()->Bytes().size(), 65535u * 16);
    EXPECT_EQ(full.GetPrimitiveArray()->Primitives()[0], (cY3DPrimitiveData{kGDPrimTriangleList, 0, 65535}));
    EXPECT_EQ(full.GetVertexArray()->GetBounds(), cY3DBoundingBox(0, 0, 0, 65534, 0, 0));
    const std::vector<Triangle> triangles = Triangles(full);
    ASSERT_EQ(triangles.size(), 21845u);
    EXPECT_EQ(triangles.back(), (Triangle{65532, 65533, 65534}));
    // A primitive begun once the mesh is full holds nothing.
    many.Begin(kGDPrimLines);
    many.P({0, 0, 0});
    many.End();
    EXPECT_EQ(many.Mesh().GetPrimitiveArray()->Primitives()[1], (cY3DPrimitiveData{kGDPrimLines, 65535, 0}));
}

} // namespace
