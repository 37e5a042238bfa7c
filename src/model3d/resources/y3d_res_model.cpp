#include "model3d/resources/y3d_res_model.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/standard_vertex_formats.h"
#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_frame_instance.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/instance/y3d_model_instance_animated.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/material/y3d_material.h"
#include "model3d/material/y3d_material_manager.h"
#include "model3d/material/y3d_res_material.h"
#include "os/alerts.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "util/text/jn_string.h"

namespace {

// The smallest number of bytes each stored item takes, for checking counts before anything is
// allocated for them.
constexpr uint32 kMinVertexBlockBytes = 8;
constexpr uint32 kMinIndexBlockBytes = 6;
constexpr uint32 kMinPrimitiveBlockBytes = 2;
constexpr uint32 kMinMaterialBytes = 16;
constexpr uint32 kMinMeshBytes = 2;
constexpr uint32 kMinPropertyBytes = 6;
constexpr uint32 kMinRegPointBytes = 3;
constexpr uint32 kRegTransformBytes = 28;
constexpr uint32 kPrimitiveBytes = 12;
constexpr uint32 kLastPrimType = kGDPrimQuadStrip;

// Reads fields in order while every read so far succeeded; the first failure sticks.
class cModelRecordReader {
public:
    explicit cModelRecordReader(cIKWPersistDBSerialRecord& record) : mRecord(record) {}

    bool Ok() const { return mOk; }
    void Fail() { mOk = false; }

    uint32 Remaining() {
        const uint32 size = mRecord.GetSize();
        const uint32 position = mRecord.GetPosition();
        return position <= size ? size - position : 0;
    }
    // Fails unless `count` items of at least `each` bytes can still follow.
    bool Fits(uint32 count, uint32 each) {
        if (mOk && uint64(count) * each > Remaining())
            mOk = false;
        return mOk;
    }

    uint8 U8() {
        uint8 v = 0;
        if (mOk)
            mOk = mRecord.GetFieldUint8(v);
        return v;
    }
    uint16 U16() {
        uint16 v = 0;
        if (mOk)
            mOk = mRecord.GetFieldUint16(v);
        return v;
    }
    int16 S16() { return static_cast<int16>(U16()); }
    uint32 U32() {
        uint32 v = 0;
        if (mOk)
            mOk = mRecord.GetFieldUint32(v);
        return v;
    }
    float F32() {
        float v = 0.0f;
        if (mOk)
            mOk = mRecord.GetFieldFloat32(v);
        return v;
    }
    bool Raw(void* to, uint32 n) {
        if (mOk && n != 0)
            mOk = mRecord.GetFieldVoid(to, n);
        return mOk;
    }
    // A chunk: its four-character tag, then a length that is not used.
    bool Chunk(const char* tag) {
        char stored[4] = {};
        if (Raw(stored, 4) && std::memcmp(stored, tag, 4) != 0)
            mOk = false;
        U32();
        return mOk;
    }
    // A u8 length N and N bytes holding a zero-terminated text.
    std::string Text() {
        const uint8 n = U8();
        char bytes[256] = {};
        if (!Raw(bytes, n))
            return {};
        return std::string(bytes, strnlen(bytes, n));
    }

private:
    cIKWPersistDBSerialRecord& mRecord;
    bool mOk = true;
};

template <class T> void ReleaseAll(std::vector<T*>& list) {
    for (T*& item : list) {
        if (item)
            item->Release();
        item = nullptr;
    }
    list.clear();
}

// The material manager service, or a manager of this library's own when none is registered (it
// keeps no state, so both make the same materials).
cJNAutoRefCount<cIY3DMaterialManager> GetMaterialManager() {
    cJNAutoRefCount<cIY3DMaterialManager> manager;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kY3DMaterialManagerServiceID, kIY3DMaterialManagerIID, manager.AsPPVoidParam());
    if (!manager)
        manager = static_cast<cIY3DMaterialManager*>(new cY3DMaterialManager());
    return manager;
}

bool GetTextureBinding(uint32 group, uint32 instance, cY3DTextureBinding** out) {
    *out = nullptr;
    return QP::spTextureBindingFactory->GetBinding(cKWPersistResourceKey(kY3DTextureType, group, instance),
                                                   out) &&
           *out != nullptr;
}

} // namespace

cY3DResModel::~cY3DResModel() {
    ReleaseBlocks();
}

void cY3DResModel::ReleaseBlocks() {
    ReleaseAll(mVertexBlocks);
    ReleaseAll(mIndexBlocks);
    ReleaseAll(mPrimitiveBlocks);
    ReleaseAll(mMaterials);
}

bool cY3DResModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DResModelIID) {
        *out = static_cast<cIY3DResModel*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cY3DResModel::Read(cIKWPersistDBSerialRecord& record) {
    ReleaseBlocks();
    mMeshes.clear();
    mAnimInfo = cY3DAnimInfo();
    cModelRecordReader in(record);

    // Head and version.
    in.Chunk("3DMD");
    in.Chunk("HEAD");
    mMajor = in.U16();
    mMinor = in.U16();
    if (!in.Ok() || mMajor > 1 || (mMajor == 1 && mMinor > 5))
        return false;
    const bool v1 = mMajor == 1;
    const bool u16Format = v1 && mMinor <= 3;
    const bool filters = v1 && mMinor >= 5;
    const bool hasProps = v1 && mMinor >= 1;
    const bool hasRegPoints = v1 && mMinor >= 2;

    // Vertex blocks. A block's stride must be its format's own (drawing and the triangle iterator
    // step by it) and hold at least a position.
    in.Chunk("VERT");
    uint32 count = in.U32();
    if (!in.Fits(count, kMinVertexBlockBytes))
        return false;
    mVertexBlocks.assign(count, nullptr);
    for (uint32 b = 0; b < count && in.Ok(); ++b) {
        auto* block = new cY3DVertexArray(kGDVertexFormatV3F_T2F, 20);
        block->AddRef();
        mVertexBlocks[b] = block;
        in.U16(); // flags
        const uint16 vertices = in.U16();
        uint32 format = 0;
        uint32 stride = 0;
        if (u16Format) {
            format = in.U16();
            stride = in.U16();
        } else {
            format = in.U32();
            stride = nJNKorGL::StandardVFStride(static_cast<eGDVertexFormat>(format));
        }
        if (!in.Ok())
            break;
        if (stride < 12 || stride > 0xFFFF ||
            stride != nJNKorGL::StandardVFStride(static_cast<eGDVertexFormat>(format)) ||
            !in.Fits(vertices, stride))
            return false;
        block->SetFormat(static_cast<eGDVertexFormat>(format), static_cast<uint16>(stride));
        block->SetCount(vertices);
        std::vector<uint8>& bytes = block->Bytes();
        if (!in.Raw(bytes.data(), static_cast<uint32>(bytes.size())))
            break;
        for (size_t w = 0; w + 4 <= bytes.size(); w += 4) {
            const uint32 word = load_le32(bytes.data() + w);
            std::memcpy(bytes.data() + w, &word, 4);
        }
        // A block without vertices keeps the empty box.
        block->UpdateBounds();
    }
    if (!in.Ok())
        return false;

    // Index blocks: 16-bit indices only. A block of another element size cannot be stepped over
    // (its data has no length of its own), so it refuses the record.
    in.Chunk("INDX");
    count = in.U32();
    if (!in.Fits(count, kMinIndexBlockBytes))
        return false;
    mIndexBlocks.assign(count, nullptr);
    for (uint32 b = 0; b < count && in.Ok(); ++b) {
        in.U16(); // flags
        const uint16 elementSize = in.U16();
        const uint16 indices = in.U16();
        if (!in.Ok())
            break;
        if (elementSize != 2 || !in.Fits(indices, 2))
            return false;
        if (indices == 0)
            continue;
        auto* block = new cY3DIndexArray();
        block->AddRef();
        mIndexBlocks[b] = block;
        std::vector<uint16>& list = block->Indices();
        list.resize(indices);
        if (!in.Raw(list.data(), indices * 2u))
            break;
        for (uint16& index : list)
            index = load_le16(&index);
    }
    if (!in.Ok())
        return false;

    // Primitive blocks.
    in.Chunk("PRIM");
    count = in.U32();
    if (!in.Fits(count, kMinPrimitiveBlockBytes))
        return false;
    mPrimitiveBlocks.assign(count, nullptr);
    for (uint32 b = 0; b < count && in.Ok(); ++b) {
        auto* block = new cY3DPrimitiveArray();
        block->AddRef();
        mPrimitiveBlocks[b] = block;
        const uint16 primitives = in.U16();
        if (!in.Fits(primitives, kPrimitiveBytes))
            return false;
        std::vector<uint8> bytes(size_t(primitives) * kPrimitiveBytes);
        if (!in.Raw(bytes.data(), static_cast<uint32>(bytes.size())))
            return false;
        std::vector<cY3DPrimitiveData>& list = block->Primitives();
        list.resize(primitives);
        for (uint32 p = 0; p < primitives; ++p) {
            const uint8* at = bytes.data() + size_t(p) * kPrimitiveBytes;
            const uint32 type = load_le32(at);
            if (type > kLastPrimType)
                return false;
            list[p].type = static_cast<eGDPrimType>(type);
            list[p].first = load_le32(at + 4);
            list[p].count = load_le32(at + 8);
        }
    }
    if (!in.Ok())
        return false;

    // Materials, made by the material manager.
    in.Chunk("MATS");
    count = in.U32();
    if (!in.Fits(count, kMinMaterialBytes))
        return false;
    mMaterials.assign(count, nullptr);
    if (count != 0) {
        cJNAutoRefCount<cIY3DMaterialManager> manager = GetMaterialManager();
        for (uint32 m = 0; m < count && in.Ok(); ++m) {
            cY3DResMaterial r;
            r.renderFlags = in.U32();
            r.alphaFunc = in.U8();
            r.depthFunc = in.U8();
            r.blendSource = in.U8();
            r.blendDest = in.U8();
            r.alphaRef = in.U16();
            r.unused = in.U32();
            in.U8(); // not used
            r.stageCount = in.U8();
            // A material holds two stages at most.
            if (!in.Ok() || r.stageCount > cY3DMaterial::kMaxStages)
                return false;
            for (uint32 s = 0; s < r.stageCount && in.Ok(); ++s) {
                cY3DResTexInfo& stage = r.stages[s];
                stage.textureId = in.U32();
                stage.wrapS = in.U8();
                stage.wrapT = in.U8();
                if (filters) {
                    stage.magFilter = in.U8();
                    stage.minFilter = in.U8();
                }
                stage.unused0 = in.U16();
                stage.unused1 = in.U16();
                stage.name = in.Text();
            }
            if (!in.Ok())
                return false;
            // Stages at the end that name no texture are dropped; a stage before them keeps its
            // texture.
            while (r.stageCount != 0 && r.stages[r.stageCount - 1].textureId == 0)
                --r.stageCount;
            cY3DMaterial* material = nullptr;
            if (!manager->CreateMaterial(r, &material) || !material)
                return false;
            mMaterials[m] = material;
        }
        if (!in.Ok())
            return false;
    }

    // Animation: the meshes and, per frame, the blocks each is drawn with.
    in.Chunk("ANIM");
    mAnimInfo.frameCount = in.U16();
    mAnimInfo.frameRate = in.U16();
    // The play mode is stored as a u16 and the option as a u32; each keeps its low byte.
    mAnimInfo.playMode = static_cast<uint8>(in.U16());
    mAnimInfo.option = static_cast<uint8>(in.U32());
    mAnimInfo.value = in.F32();
    const uint16 meshes = in.U16();
    if (!in.Fits(meshes, kMinMeshBytes))
        return false;
    const uint32 frames = mAnimInfo.frameCount;
    mMeshes.reserve(meshes);
    // What each index block and each primitive block reaches, found once: frames check against
    // these instead of walking a shared block again for every frame that names it.
    std::vector<uint32> indexReach(mIndexBlocks.size(), 0);
    for (size_t b = 0; b < mIndexBlocks.size(); ++b) {
        if (mIndexBlocks[b]) {
            for (uint16 index : mIndexBlocks[b]->Indices())
                indexReach[b] = std::max<uint32>(indexReach[b], index + 1u);
        }
    }
    std::vector<uint64> primitiveReach(mPrimitiveBlocks.size(), 0);
    for (size_t b = 0; b < mPrimitiveBlocks.size(); ++b) {
        for (const cY3DPrimitiveData& p : mPrimitiveBlocks[b]->Primitives())
            primitiveReach[b] = std::max<uint64>(primitiveReach[b], uint64(p.first) + p.count);
    }
    for (uint32 k = 0; k < meshes && in.Ok(); ++k) {
        cMesh mesh;
        const uint8 nameLength = in.U8();
        mesh.flags = in.U8();
        char name[256] = {};
        in.Raw(name, nameLength);
        mesh.name.assign(name, strnlen(name, nameLength));
        if (!in.Fits(frames, 8))
            return false;
        mesh.frames.resize(frames);
        for (cFrameEntry& e : mesh.frames) {
            e.vertices = in.S16();
            e.indices = in.S16();
            e.primitives = in.S16();
            e.material = in.S16();
        }
        if (!in.Ok())
            return false;
        bool named = true;
        for (const cFrameEntry& e : mesh.frames) {
            named = named && e.vertices >= 0 && uint32(e.vertices) < mVertexBlocks.size() && e.indices >= 0 &&
                    uint32(e.indices) < mIndexBlocks.size() && e.primitives >= 0 &&
                    uint32(e.primitives) < mPrimitiveBlocks.size() && e.material >= 0 &&
                    uint32(e.material) < mMaterials.size();
        }
        if (!named)
            continue; // a mesh naming a block the model lacks is dropped
        for (const cFrameEntry& e : mesh.frames) {
            if (!EntryInRange(e, indexReach[e.indices], primitiveReach[e.primitives]))
                return false;
        }
        mMeshes.push_back(std::move(mesh));
    }
    if (!in.Ok())
        return false;
    mAnimInfo.meshCount = static_cast<uint16>(mMeshes.size());

    // Properties, sorted by their second number.
    if (hasProps) {
        in.Chunk("PROP");
        count = in.U32();
        if (!in.Fits(count, kMinPropertyBytes))
            return false;
        mAnimInfo.properties.resize(count);
        for (cY3DResProp& prop : mAnimInfo.properties) {
            prop.first = in.S16();
            prop.second = in.S16();
            prop.name = in.Text();
            prop.value = in.Text();
            if (!in.Ok())
                return false;
        }
        std::stable_sort(mAnimInfo.properties.begin(), mAnimInfo.properties.end(),
                         [](const cY3DResProp& a, const cY3DResProp& b) { return a.second < b.second; });
    }

    // Registration points by lower-case name; transforms of a repeated name join its first list.
    if (hasRegPoints) {
        in.Chunk("REGP");
        count = in.U32();
        if (!in.Fits(count, kMinRegPointBytes))
            return false;
        for (uint32 r = 0; r < count && in.Ok(); ++r) {
            std::string name = in.Text();
            for (char& c : name)
                c = static_cast<char>(JNTolowerWImp(static_cast<unsigned char>(c)));
            const uint32 transforms = in.U16();
            if (!in.Fits(transforms, kRegTransformBytes))
                return false;
            std::vector<cY3DRegPoints::cTransform>& list = mAnimInfo.regPoints.points[name];
            for (uint32 t = 0; t < transforms && in.Ok(); ++t) {
                cY3DRegPoints::cTransform transform;
                transform.position.x = in.F32();
                transform.position.y = in.F32();
                transform.position.z = in.F32();
                transform.axis.x = in.F32();
                transform.axis.y = in.F32();
                transform.axis.z = in.F32();
                transform.angle = in.F32();
                list.push_back(transform);
            }
        }
    }
    return in.Ok();
}

bool cY3DResModel::EntryInRange(const cFrameEntry& e, uint32 indexReach, uint64 primitiveReach) const {
    const uint32 vertexCount = mVertexBlocks[e.vertices]->GetCount();
    const cY3DIndexArray* indices = mIndexBlocks[e.indices];
    if (indexReach > vertexCount)
        return false;
    // Without indices a primitive reads vertices straight from the block.
    const uint64 reach = indices ? indices->Indices().size() : vertexCount;
    return primitiveReach <= reach;
}

void cY3DResModel::BindStages(cY3DMaterial& material) const {
    if (!QP::spTextureBindingFactory)
        return; // nothing can be bound yet; the stages keep their ids for later
    for (uint32 s = 0; s < material.stageCount && s < cY3DMaterial::kMaxStages; ++s) {
        cY3DTexStageInfo& stage = material.stages[s];
        if (stage.GetBinding() || stage.textureId == 0)
            continue;
        cY3DTextureBinding* binding = nullptr;
        if (!GetTextureBinding(kY3DDefaultTextureGroup, stage.textureId, &binding) &&
            !GetTextureBinding(GetGroup(), stage.textureId, &binding)) {
            const bool fallback = GetTextureBinding(kY3DDefaultTextureGroup, kY3DFallbackTextureID, &binding);
            // Said once: the id is forgotten, so the stage is not looked up again.
            MacDebug::MessageToConsole("Model 0x%08X-0x%08X-0x%08X: texture 0x%08X is in neither group 0x%08X nor "
                                       "0x%08X; %s",
                                       GetType(), GetGroup(), GetInstance(), stage.textureId,
                                       kY3DDefaultTextureGroup, GetGroup(),
                                       fallback ? "drawn with the fallback texture"
                                                : "the fallback texture is missing too, drawn untextured");
            stage.textureId = 0;
        }
        if (binding) {
            stage.SetBinding(binding);
            binding->Release();
        }
    }
}

bool cY3DResModel::GetModelFrame(uint32 frame, cY3DModelData* data) {
    if (!data || frame >= mAnimInfo.frameCount)
        return false;
    data->meshes.resize(mMeshes.size());
    data->materials.resize(mMeshes.size());
    for (size_t i = 0; i < mMeshes.size(); ++i) {
        const cFrameEntry& e = mMeshes[i].frames[frame];
        if (e.material >= 0) {
            cY3DMaterial& shared = *mMaterials[e.material];
            BindStages(shared);
            data->materials[i] = shared;
        } else {
            data->materials[i] = cY3DMaterial();
            data->materials[i].valid = 0;
        }
        cY3DMesh& mesh = data->meshes[i];
        mesh.SetVertexArray(mVertexBlocks[e.vertices]);
        mesh.SetIndexArray(mIndexBlocks[e.indices]);
        mesh.SetPrimitiveArray(mPrimitiveBlocks[e.primitives]);
    }
    return true;
}

bool cY3DResModel::GetModelInstance(uint32 frame, cIY3DModelInstance** out) {
    return Y3DMakeFrameInstance<cY3DModelInstance>(this, frame, out);
}

bool cY3DResModel::GetModelInstance(uint32 frame, cIY3DModelInstanceAnimated** out) {
    return Y3DMakeFrameInstance<cY3DModelInstanceAnimated>(this, frame, out);
}

bool cY3DResModel::GetMeshAndMaterial(uint32 frame, cIY3DMeshAndMaterial** out) {
    *out = nullptr;
    auto* list = new cY3DMeshAndMaterial();
    list->AddRef();
    if (!GetModelFrame(frame, &list->ModelData())) {
        list->Release();
        return false;
    }
    *out = list;
    return true;
}

void cY3DResModel::GetModelBounds(cY3DBoundingBox& box) {
    box.MakeEmpty();
    for (const cMesh& mesh : mMeshes) {
        for (const cFrameEntry& e : mesh.frames)
            box += mVertexBlocks[e.vertices]->GetBounds();
    }
}
