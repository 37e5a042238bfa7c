#include "render/networks/vx9_network_occupant_model_instance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/mesh/y3d_mesh_arrays.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "render/views/vx9_polygon_clipper.h"

namespace {

constexpr auto kPackedPositionTexture = static_cast<eGDVertexFormat>(0x80004001u);

bool ClippableFormat(eGDVertexFormat format) {
    return format == kGDVertexFormatV3F_T2F || format == kPackedPositionTexture ||
           format == kGDVertexFormatV3F_C4UB_T2F;
}

// A new array of the same layout holding `bytes` for `count` vertices.
cY3DVertexArray* NewVertexArrayLike(const cY3DVertexArray& like, const std::vector<uint8>& bytes, uint32 count) {
    auto* out = new cY3DVertexArray(like.GetFormat(), like.GetStride());
    out->SetCount(uint16(count));
    if (!bytes.empty())
        std::memcpy(out->GetVertices(), bytes.data(), std::min(bytes.size(), out->Bytes().size()));
    out->UpdateBounds();
    return out;
}

template <class V>
void ClipMesh(cY3DMesh& mesh, const cY3DVector3& min, const cY3DVector3& max, bool yOnly) {
    const cY3DVertexArray* vertices = mesh.GetVertexArray();
    const cY3DPrimitiveArray* primitives = mesh.GetPrimitiveArray();
    if (vertices == nullptr || primitives == nullptr || vertices->GetStride() < sizeof(V))
        return;
    std::vector<cY3DPrimitiveData> records = primitives->Primitives();
    const cY3DIndexArray* indexArray = mesh.GetIndexArray();
    const uint16* indices = indexArray != nullptr && !indexArray->Indices().empty() ? indexArray->Indices().data()
                                                                                    : nullptr;
    cVX9PolygonClipper<V>* clipper = cVX9PolygonClipper<V>::Allocate();
    if (clipper == nullptr)
        return;
    clipper->SetBounds(min, max, yOnly);
    clipper->SetVerts(vertices->GetVertices(), vertices->GetStride(), vertices->GetCount());
    records.resize(clipper->AddPrimitives(records.data(), indices, uint32(records.size())));
    std::vector<uint8> bytes;
    cJNAutoRefCount<cY3DIndexArray> newIndices(new cY3DIndexArray);
    const uint32 count = clipper->MoveTo(bytes, newIndices->Indices());
    cVX9PolygonClipper<V>::Free(clipper);
    // The clipper's vertices are of its own layout, which is the mesh's (checked by the stride).
    std::vector<uint8> laid(size_t(count) * vertices->GetStride(), 0);
    for (uint32 k = 0; k < count; ++k)
        std::memcpy(laid.data() + size_t(k) * vertices->GetStride(), bytes.data() + size_t(k) * sizeof(V), sizeof(V));
    cJNAutoRefCount<cY3DVertexArray> newVertices(NewVertexArrayLike(*vertices, laid, count));
    cJNAutoRefCount<cY3DPrimitiveArray> newPrimitives(new cY3DPrimitiveArray);
    newPrimitives->Primitives() = std::move(records);
    mesh.SetVertexArray(newVertices.get());
    mesh.SetIndexArray(newIndices.get());
    mesh.SetPrimitiveArray(newPrimitives.get());
}

} // namespace

bool cVX9NetworkOccupantModelInstance::Init(cIY3DResModel* model, uint32 frame) {
    SetModelResource(model);
    mFrame = uint16(frame);
    SetCurrentFrame(mFrame);
    mData.meshes.clear();
    mData.materials.clear();
    if (model == nullptr || !model->GetModelFrame(frame, &mData))
        return false;
    BoundsFromMeshes();
    return true;
}

void cVX9NetworkOccupantModelInstance::BoundsFromMeshes() {
    mBounds = cY3DBoundingBox();
    for (const cY3DMesh& mesh : mData.meshes) {
        const cY3DVertexArray* vertices = mesh.GetVertexArray();
        if (vertices == nullptr || vertices->GetStride() < 12)
            continue;
        for (uint32 k = 0; k < vertices->GetCount(); ++k)
            mBounds += vertices->GetPosition(k);
    }
    mBoundsDirty = false;
}

void cVX9NetworkOccupantModelInstance::Clip(const cY3DVector3* min, const cY3DVector3* max, bool yOnly) {
    if (min == nullptr || max == nullptr)
        return;
    const cY3DBoundingBox b = mBounds;
    if (!yOnly && min->x <= b.min.x && min->z <= b.min.z && b.max.x <= max->x && b.max.z <= max->z)
        return;
    if (yOnly && min->y <= b.min.y && b.max.y <= max->y)
        return;
    for (cY3DMesh& mesh : mData.meshes) {
        const cY3DVertexArray* vertices = mesh.GetVertexArray();
        if (vertices == nullptr || !ClippableFormat(vertices->GetFormat()))
            continue; // no clipper for its layout: left whole
        if (vertices->GetFormat() == kGDVertexFormatV3F_C4UB_T2F)
            ClipMesh<sVF_V3F_C4UB_T2F>(mesh, *min, *max, yOnly);
        else
            ClipMesh<sVF_V3F_T2F>(mesh, *min, *max, yOnly);
    }
    if (mBounds.IsEmpty())
        return;
    for (int i = 0; i < 3; ++i) {
        mBounds.min[i] = std::max(b.min[i], (*min)[i]);
        mBounds.max[i] = std::min(b.max[i], (*max)[i]);
    }
}

void cVX9NetworkOccupantModelInstance::Prelight() {
    mPrelit = mProcessor.SetModel(this);
}

void cVX9NetworkOccupantModelInstance::Deform(int32 rotation, bool flip, const cY3DVector3& a, const cY3DVector3& b,
                                              const cY3DVector3& offset, bool other) {
    mBounds = cY3DBoundingBox();
    for (cY3DMesh& mesh : mData.meshes) {
        const cY3DVertexArray* vertices = mesh.GetVertexArray();
        if (vertices == nullptr || vertices->GetStride() < 12)
            continue;
        // The working copies made by Prelight are the instance's own and are bent where they are
        // (they are what the light is worked out on); otherwise a copy, the blocks being the model's.
        cJNAutoRefCount<cY3DVertexArray> bent(
            mPrelit ? mesh.GetVertexArray() : NewVertexArrayLike(*vertices, vertices->Bytes(), vertices->GetCount()));
        const uint32 stride = vertices->GetStride();
        for (uint32 k = 0; k < bent->GetCount(); ++k) {
            float p[3];
            uint8* at = bent->GetVertices() + size_t(k) * stride;
            std::memcpy(p, at, sizeof(p));
            float u = p[0], w = p[2];
            switch (rotation & 3) {
            case 1: u = -p[2], w = p[0]; break;
            case 2: u = -p[0], w = -p[2]; break;
            case 3: u = p[2], w = -p[0]; break;
            default: break;
            }
            if (flip)
                u = -u;
            u -= offset.x;
            w -= offset.z;
            const float side = other ? u + w : u - w;
            p[1] += side >= 0 ? b.z + u * b.x + w * b.y : a.z + u * a.x + w * a.y;
            std::memcpy(at, p, sizeof(p));
        }
        bent->UpdateBounds();
        if (!mPrelit)
            mesh.SetVertexArray(bent.get());
        for (uint32 k = 0; k < bent->GetCount(); ++k)
            mBounds += bent->GetPosition(k);
    }
    mBoundsDirty = false;
}

void cVX9NetworkOccupantModelInstance::FlipAndLight(bool flip) {
    if (flip) {
        for (cY3DMesh& mesh : mData.meshes) {
            const cY3DPrimitiveArray* primitives = mesh.GetPrimitiveArray();
            if (primitives == nullptr)
                continue;
            const cY3DIndexArray* indices = mesh.GetIndexArray();
            const bool indexed = indices != nullptr && !indices->Indices().empty();
            const uint32 n = indexed ? uint32(indices->Indices().size()) : mesh.GetVertexCount();
            cJNAutoRefCount<cY3DPrimitiveArray> turned(new cY3DPrimitiveArray);
            turned->Primitives() = primitives->Primitives();
            uint32 lowest = n, highest = 0;
            for (cY3DPrimitiveData& p : turned->Primitives()) {
                // A record beyond the list keeps its place (nothing of it is drawn either way).
                if (p.first > n || p.count > n - p.first)
                    continue;
                p.first = n - p.first - p.count;
                lowest = std::min(lowest, p.first);
                highest = std::max(highest, p.first + p.count);
            }
            cJNAutoRefCount<cY3DIndexArray> reversed(new cY3DIndexArray);
            if (indexed) {
                reversed->Indices().assign(indices->Indices().rbegin(), indices->Indices().rend());
            } else if (lowest < highest) {
                for (cY3DPrimitiveData& p : turned->Primitives())
                    if (p.first >= lowest)
                        p.first -= lowest;
                // Position j of the reversed order shows vertex n - 1 - j; the list starts at
                // the lowest position any primitive now reads.
                for (uint32 j = lowest; j < highest; ++j)
                    reversed->Indices().push_back(uint16(n - 1 - j));
            }
            mesh.SetPrimitiveArray(turned.get());
            if (indexed || lowest < highest)
                mesh.SetIndexArray(reversed.get());
        }
    }
    if (mPrelit) {
        mProcessor.LightModel(QP::spLightingManager, flip);
        // The processor is the instance's own: its hold on the instance's meshes goes too.
        mProcessor.KeepCopiesAndLetGo();
        mPrelit = false;
    }
}
