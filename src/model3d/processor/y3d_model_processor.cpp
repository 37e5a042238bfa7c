#include "model3d/processor/y3d_model_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdriver/standard_vertex_formats.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/math/y3d_color.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_triangle_iterator.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"

namespace {

constexpr uint32 kSourceStride = 20; // position, texture pair
constexpr uint32 kCopyStride = 24;   // position, colour, texture pair
constexpr uint32 kColorOffset = 12;

struct tVector64 {
    double x = 0, y = 0, z = 0;
};

// Twice the triangle's area along its normal (Newell's sums), in double precision: in float the
// products of a triangle with finite corners past about 1e19 overflow, and its face would be lost.
tVector64 DoubleAreaNormal(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c) {
    const cY3DVector3* v[3] = {&a, &b, &c};
    tVector64 n;
    for (int k = 0; k < 3; ++k) {
        const cY3DVector3& i = *v[k];
        const cY3DVector3& j = *v[(k + 1) % 3];
        n.x += (double(i.y) - j.y) * (double(i.z) + j.z);
        n.y += (double(i.z) - j.z) * (double(i.x) + j.x);
        n.z += (double(i.x) - j.x) * (double(i.y) + j.y);
    }
    return n;
}

bool IsSourceLayout(const cY3DVertexArray* v) {
    return v &&
           nJNKorGL::PackStandardVertexFormat(v->GetFormat()) ==
               nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_T2F) &&
           v->GetStride() == kSourceStride;
}

bool IsCopyLayout(const cY3DVertexArray* v) {
    return v &&
           nJNKorGL::PackStandardVertexFormat(v->GetFormat()) ==
               nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_C4UB_T2F) &&
           v->GetStride() == kCopyStride;
}

} // namespace

cY3DModelProcessor::~cY3DModelProcessor() {
    RestoreModel();
    if (mInstance)
        mInstance->Release();
}

void cY3DModelProcessor::RestoreModel() {
    if (mMeshes) {
        // Only where the mesh still holds its working copy: a list filled again since holds the
        // blocks of its new model, which the old ones would not match.
        for (uint32 i = 0; i < mSaved.size() && i < mMeshes->MeshCount(); ++i)
            if (mMeshes->Mesh(i).GetVertexArray() == mCopies[i])
                mMeshes->Mesh(i).SetVertexArray(mSaved[i]);
        mMeshes->Release();
        mMeshes = nullptr;
    }
    for (cY3DVertexArray* v : mSaved)
        v->Release();
    mSaved.clear();
    for (cY3DVertexArray* v : mCopies)
        v->Release();
    mCopies.clear();
    mNormals.clear();
    mOrder.clear();
}

bool cY3DModelProcessor::SetModel(cIY3DModelInstance* instance) {
    RestoreModel();
    if (instance)
        instance->AddRef();
    if (mInstance)
        mInstance->Release();
    mInstance = instance;
    auto refuse = [this](cIY3DMeshAndMaterial* meshes) {
        if (meshes)
            meshes->Release();
        if (mInstance)
            mInstance->Release();
        mInstance = nullptr;
        return false;
    };
    if (!instance)
        return false;
    void* face = nullptr;
    if (instance->QueryInterface(kIY3DModelInstanceAnimatedIID, &face) && face) {
        auto* animated = static_cast<cIY3DModelInstanceAnimated*>(face);
        const int32 frames = animated->GetFrameCount();
        animated->Release();
        if (frames > 1)
            return refuse(nullptr);
    }
    if (nJNKorGL::PackStandardVertexFormat(mDestFormat) !=
        nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_C4UB_T2F))
        return refuse(nullptr);
    face = nullptr;
    if (!instance->QueryInterface(kIY3DMeshAndMaterialIID, &face) || !face)
        return refuse(nullptr);
    auto* meshes = static_cast<cIY3DMeshAndMaterial*>(face);
    if (meshes->MeshCount() == 0)
        return refuse(meshes);
    for (uint32 i = 0; i < meshes->MeshCount(); ++i) {
        if (!IsSourceLayout(meshes->Mesh(i).GetVertexArray()))
            return refuse(meshes);
    }

    mMeshes = meshes;
    for (uint32 i = 0; i < meshes->MeshCount(); ++i) {
        cY3DMesh& mesh = meshes->Mesh(i);
        cY3DVertexArray* source = mesh.GetVertexArray();
        auto* copy = new cY3DVertexArray(mDestFormat, static_cast<uint16>(kCopyStride));
        copy->SetCount(source->GetCount());
        copy->SetBounds(source->GetBounds());
        const uint8* from = source->GetVertices();
        uint8* to = copy->GetVertices();
        for (uint32 k = 0; k < source->GetCount(); ++k, from += kSourceStride, to += kCopyStride) {
            std::memcpy(to, from, 12);
            std::memcpy(to + kColorOffset, &nY3D::kColorARGB8White, 4);
            std::memcpy(to + 16, from + 12, 8);
        }
        source->AddRef();
        mSaved.push_back(source);
        mesh.SetVertexArray(copy);
        copy->AddRef();
        mCopies.push_back(copy);
    }
    return true;
}

void cY3DModelProcessor::CreateVertexNormals() {
    mNormals.clear();
    if (!mMeshes)
        return;
    mNormals.resize(mSaved.size());
    for (uint32 i = 0; i < mSaved.size() && i < mMeshes->MeshCount(); ++i) {
        const cY3DVertexArray* source = mSaved[i];
        const uint32 count = source->GetCount();
        std::vector<tVector64> sums(count);
        std::vector<double> weights(count, 0.0);
        const cY3DMesh& mesh = mMeshes->Mesh(i);
        for (uint32 p = 0; p < mesh.GetPrimitiveCount(); ++p) {
            cY3DTriangleIterator it;
            it.Init(mesh, p);
            uint32 t[3];
            while (it.GetNextTriangleIndices(t)) {
                if (t[0] >= count || t[1] >= count || t[2] >= count)
                    continue;
                const tVector64 n = DoubleAreaNormal(source->GetPosition(t[0]), source->GetPosition(t[1]),
                                                     source->GetPosition(t[2]));
                const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // A triangle with a corner that is not a number (a damaged model) has no face to
                // share: it would make the normals of its good corners NaN too, and light them black.
                if (!std::isfinite(length))
                    continue;
                for (uint32 v : t) {
                    sums[v].x += n.x;
                    sums[v].y += n.y;
                    sums[v].z += n.z;
                    weights[v] += length;
                }
            }
        }
        std::vector<cY3DVector3>& normals = mNormals[i];
        normals.assign(count, cY3DVector3(0, 0, 0));
        for (uint32 k = 0; k < count; ++k) {
            // Finite once the weight is: each sum is at most its weight in length.
            if (weights[k] > 0.0 && std::isfinite(weights[k]))
                normals[k] = cY3DVector3(float(sums[k].x / weights[k]), float(sums[k].y / weights[k]),
                                         float(sums[k].z / weights[k]));
        }
    }
}

void cY3DModelProcessor::LightModel(cIVX9LightingManager* manager, bool flip) {
    if (!mMeshes || !manager)
        return;
    if (mNormals.size() != mSaved.size())
        CreateVertexNormals();
    // The instance may have filled its lists again since (a frame or zoom change of an animated
    // instance puts the model's own blocks back): only meshes it still has, and only blocks that are
    // still working copies, are lit.
    if (mMeshes->MeshCount() == 0)
        return;
    mMeshes->Material(0).renderFlags |= kY3DMaterialCulling;
    cY3DMatrix3 rotation(nY3D::kIdentity);
    if (mInstance) {
        cY3DTransform transform;
        mInstance->GetTransform(transform);
        rotation = transform.GetRotation();
    }
    if (flip) {
        for (int r = 0; r < 3; ++r)
            rotation[r] = rotation[r] * -1.0f;
    }
    for (uint32 i = 0; i < mSaved.size() && i < mMeshes->MeshCount(); ++i) {
        cY3DVertexArray* copy = mMeshes->Mesh(i).GetVertexArray();
        if (!IsSourceLayout(mSaved[i]) || !IsCopyLayout(copy) || copy->GetCount() != mNormals[i].size() ||
            mNormals[i].empty())
            continue;
        manager->GetVertexColors(static_cast<int32>(copy->GetCount()), mNormals[i].data(),
                                 sizeof(cY3DVector3),
                                 reinterpret_cast<cY3DColorARGB8*>(copy->GetVertices() + kColorOffset),
                                 static_cast<int32>(kCopyStride), rotation);
    }
}

void cY3DModelProcessor::SortMeshes(const cY3DVector3& direction) {
    mOrder.clear();
    if (!mMeshes)
        return;
    const uint32 count = mMeshes->MeshCount();
    // Keys in doubles: a box far out but finite has a centre, and a slanted direction a sum, beyond
    // the float range, where keys of different places would all be infinite and equal.
    std::vector<double> keys(count, 0.0);
    for (uint32 i = 0; i < count; ++i) {
        const cY3DVertexArray* v = mMeshes->Mesh(i).GetVertexArray();
        double centre[3] = {0, 0, 0};
        if (v)
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] = (double(v->GetBounds().min[axis]) + double(v->GetBounds().max[axis])) * 0.5;
        // An axis the direction does not follow adds nothing, also where a damaged mesh's box has
        // no bounds (0 times infinity would make the whole key NaN).
        for (int axis = 0; axis < 3; ++axis)
            if (direction[axis] != 0.0f)
                keys[i] += centre[axis] * double(direction[axis]);
    }
    // Largest key first; among equal keys the later mesh first, which the stable sort keeps from
    // the order it starts in. A key that is still not a number sorts after every other.
    mOrder.resize(count);
    for (uint32 i = 0; i < count; ++i)
        mOrder[i] = count - 1 - i;
    std::stable_sort(mOrder.begin(), mOrder.end(), [&keys](uint32 a, uint32 b) {
        if (std::isnan(keys[b]))
            return !std::isnan(keys[a]);
        return keys[a] > keys[b];
    });
}

void cY3DModelProcessor::KeepCopiesAndLetGo() {
    ReleaseModel();
    if (mMeshes) {
        mMeshes->Release();
        mMeshes = nullptr;
    }
    for (cY3DVertexArray* v : mSaved)
        v->Release();
    mSaved.clear();
    for (cY3DVertexArray* v : mCopies)
        v->Release();
    mCopies.clear();
    mNormals.clear();
    mOrder.clear();
}

void cY3DModelProcessor::ReleaseModel() {
    if (mInstance) {
        mInstance->Release();
        mInstance = nullptr;
    }
}
