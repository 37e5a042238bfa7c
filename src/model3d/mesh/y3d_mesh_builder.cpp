#include "model3d/mesh/y3d_mesh_builder.h"

#include <cstring>

#include "gdriver/standard_vertex_formats.h"

void cY3DMeshBuilder::Clear() {
    if (cY3DVertexArray* v = mMesh.GetVertexArray()) {
        v->SetCount(0);
        v->SetBounds(cY3DBoundingBox());
    }
    if (cY3DPrimitiveArray* p = mMesh.GetPrimitiveArray())
        p->Primitives().clear();
}

void cY3DMeshBuilder::Begin(eGDPrimType type) {
    mBoundsPending = true;
    if (!mMesh.GetVertexArray()) {
        const auto stride = static_cast<uint16>(nJNKorGL::StandardVFStride(kGDVertexFormatV3F_C4UB));
        mMesh.SetVertexArray(new cY3DVertexArray(kGDVertexFormatV3F_C4UB, stride));
    }
    if (!mMesh.GetPrimitiveArray())
        mMesh.SetPrimitiveArray(new cY3DPrimitiveArray());
    mMesh.GetPrimitiveArray()->Primitives().push_back({type, mMesh.GetVertexArray()->GetCount(), 0});
}

void cY3DMeshBuilder::End() {
    cY3DPrimitiveArray* p = mMesh.GetPrimitiveArray();
    if (!p || p->Primitives().empty())
        return;
    cY3DPrimitiveData& last = p->Primitives().back();
    last.count = mMesh.GetVertexArray()->GetCount() - last.first;
}

void cY3DMeshBuilder::P(const cY3DVector3& p) {
    cY3DVertexArray* v = mMesh.GetVertexArray();
    if (!v || v->GetCount() == 0xFFFF)
        return;
    const auto shade = static_cast<float>(0.7 * static_cast<double>(dot(mLight, mNormal)) + 0.3);
    cY3DColorARGB8 c;
    ColorToColorARGB8({mColor.x * shade, mColor.y * shade, mColor.z * shade, mColor.w}, c);
    const uint16 index = v->GetCount();
    v->SetCount(static_cast<uint16>(index + 1));
    // A point added after Mesh() without a new Begin widens the box the next Mesh() answers too.
    mBoundsPending = true;
    uint8* out = v->GetVertices() + size_t(index) * v->GetStride();
    const float position[3] = {p.x, p.y, p.z};
    std::memcpy(out, position, sizeof(position));
    const uint8 bytes[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(out + sizeof(position), bytes, sizeof(bytes));
}

const cY3DMesh& cY3DMeshBuilder::Mesh() {
    if (mBoundsPending) {
        if (cY3DVertexArray* v = mMesh.GetVertexArray())
            v->UpdateBounds();
        mBoundsPending = false;
    }
    return mMesh;
}

namespace nY3D {

void MakeBoxCorners(const cY3DBoundingBox& box, cY3DVector3 corners[8]) {
    for (int k = 0; k < 8; ++k)
        corners[k] = {(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                      (k & 4) ? box.max.z : box.min.z};
}

void AddBoxMesh(cY3DMeshBuilder& builder, const cY3DVector3 corners[8]) {
    static constexpr struct {
        cY3DVector3 normal;
        int corners[4];
    } kFaces[6] = {
        {{0, 0, -1}, {2, 3, 1, 0}}, {{0, 0, 1}, {4, 5, 7, 6}}, {{0, -1, 0}, {0, 1, 5, 4}},
        {{1, 0, 0}, {1, 3, 7, 5}},  {{0, 1, 0}, {3, 2, 6, 7}}, {{-1, 0, 0}, {2, 0, 4, 6}},
    };
    builder.Begin(kGDPrimQuads);
    for (const auto& face : kFaces) {
        builder.N(face.normal);
        for (int k : face.corners)
            builder.P(corners[k]);
    }
    builder.End();
}

} // namespace nY3D
