#include "model3d/resources/y3d_model_record_writer.h"

#include <cstring>

#include "gdriver/standard_vertex_formats.h"

namespace {

class cBytesOut {
public:
    void U8(uint32 v) { mBytes.push_back(static_cast<uint8>(v)); }
    void U16(uint32 v) {
        uint8 b[2];
        store_le16(b, static_cast<uint16>(v));
        mBytes.insert(mBytes.end(), b, b + 2);
    }
    void U32(uint32 v) {
        uint8 b[4];
        store_le32(b, v);
        mBytes.insert(mBytes.end(), b, b + 4);
    }
    void F32(float f) {
        uint32 v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Tag(const char* tag) { mBytes.insert(mBytes.end(), tag, tag + 4); }
    // A text of at most 254 characters and its zero, after a u8 length that counts the zero.
    void Text(const std::string& text) {
        const size_t n = text.size() < 254 ? text.size() : 254;
        U8(static_cast<uint32>(n + 1));
        mBytes.insert(mBytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        U8(0);
    }
    // A chunk's tag and a length patched in by End.
    size_t Begin(const char* tag) {
        Tag(tag);
        U32(0);
        return mBytes.size();
    }
    void End(size_t start) {
        store_le32(mBytes.data() + start - 4, static_cast<uint32>(mBytes.size() - start));
    }

    std::vector<uint8> mBytes;
};

} // namespace

uint32 cY3DModelRecordWriter::AddVertices(eGDVertexFormat format, const void* vertices, uint16 count) {
    const auto stride = static_cast<uint16>(nJNKorGL::StandardVFStride(format));
    cVertexBlock block{format, stride, count, {}};
    block.bytes.resize(size_t(stride) * count);
    if (!block.bytes.empty())
        std::memcpy(block.bytes.data(), vertices, block.bytes.size());
    mVertices.push_back(std::move(block));
    return static_cast<uint32>(mVertices.size() - 1);
}

uint32 cY3DModelRecordWriter::AddIndices(const std::vector<uint16>& indices) {
    mIndices.push_back(indices);
    return static_cast<uint32>(mIndices.size() - 1);
}

uint32 cY3DModelRecordWriter::AddPrimitives(const std::vector<cY3DPrimitiveData>& primitives) {
    mPrimitives.push_back(primitives);
    return static_cast<uint32>(mPrimitives.size() - 1);
}

uint32 cY3DModelRecordWriter::AddMaterial(const cY3DResMaterial& material) {
    mMaterials.push_back(material);
    return static_cast<uint32>(mMaterials.size() - 1);
}

void cY3DModelRecordWriter::AddMesh(const std::string& name,
                                    const std::vector<cY3DResModel::cFrameEntry>& frames, uint8 flags) {
    mMeshes.push_back({name, flags, frames});
}

void cY3DModelRecordWriter::SetAnimation(uint16 frameCount, uint16 frameRate, uint8 playMode) {
    mFrameCount = frameCount;
    mFrameRate = frameRate;
    mPlayMode = playMode;
}

void cY3DModelRecordWriter::AddProperty(const cY3DResProp& property) {
    mProperties.push_back(property);
}

void cY3DModelRecordWriter::AddRegPoint(const std::string& name,
                                        const std::vector<cY3DRegPoints::cTransform>& transforms) {
    mRegPoints.push_back({name, transforms});
}

std::vector<uint8> cY3DModelRecordWriter::Bytes() const {
    const bool v1 = mMajor == 1;
    cBytesOut out;
    const size_t whole = out.Begin("3DMD");
    size_t chunk = out.Begin("HEAD");
    out.U16(mMajor);
    out.U16(mMinor);
    out.End(chunk);

    chunk = out.Begin("VERT");
    out.U32(static_cast<uint32>(mVertices.size()));
    for (const cVertexBlock& block : mVertices) {
        out.U16(0);
        out.U16(block.count);
        if (v1 && mMinor <= 3) {
            out.U16(block.format);
            out.U16(block.stride);
        } else {
            out.U32(block.format);
        }
        // Native words out as little-endian ones.
        for (size_t w = 0; w + 4 <= block.bytes.size(); w += 4) {
            uint32 v;
            std::memcpy(&v, block.bytes.data() + w, 4);
            out.U32(v);
        }
    }
    out.End(chunk);

    chunk = out.Begin("INDX");
    out.U32(static_cast<uint32>(mIndices.size()));
    for (const std::vector<uint16>& block : mIndices) {
        out.U16(0);
        out.U16(2);
        out.U16(static_cast<uint32>(block.size()));
        for (uint16 index : block)
            out.U16(index);
    }
    out.End(chunk);

    chunk = out.Begin("PRIM");
    out.U32(static_cast<uint32>(mPrimitives.size()));
    for (const std::vector<cY3DPrimitiveData>& block : mPrimitives) {
        out.U16(static_cast<uint32>(block.size()));
        for (const cY3DPrimitiveData& p : block) {
            out.U32(p.type);
            out.U32(p.first);
            out.U32(p.count);
        }
    }
    out.End(chunk);

    chunk = out.Begin("MATS");
    out.U32(static_cast<uint32>(mMaterials.size()));
    for (const cY3DResMaterial& m : mMaterials) {
        out.U32(m.renderFlags);
        out.U8(m.alphaFunc);
        out.U8(m.depthFunc);
        out.U8(m.blendSource);
        out.U8(m.blendDest);
        out.U16(m.alphaRef);
        out.U32(m.unused);
        out.U8(0);
        out.U8(m.stageCount);
        for (uint32 s = 0; s < m.stageCount && s < 2; ++s) {
            const cY3DResTexInfo& stage = m.stages[s];
            out.U32(stage.textureId);
            out.U8(stage.wrapS);
            out.U8(stage.wrapT);
            if (v1 && mMinor >= 5) {
                out.U8(stage.magFilter);
                out.U8(stage.minFilter);
            }
            out.U16(stage.unused0);
            out.U16(stage.unused1);
            out.Text(stage.name);
        }
    }
    out.End(chunk);

    chunk = out.Begin("ANIM");
    out.U16(mFrameCount);
    out.U16(mFrameRate);
    out.U16(mPlayMode);
    out.U32(0); // option
    out.F32(0.0f);
    out.U16(static_cast<uint32>(mMeshes.size()));
    for (const cMesh& mesh : mMeshes) {
        const size_t n = mesh.name.size() < 254 ? mesh.name.size() : 254;
        out.U8(static_cast<uint32>(n + 1));
        out.U8(mesh.flags);
        out.mBytes.insert(out.mBytes.end(), mesh.name.begin(),
                          mesh.name.begin() + static_cast<std::ptrdiff_t>(n));
        out.U8(0);
        for (uint32 f = 0; f < mFrameCount; ++f) {
            const cY3DResModel::cFrameEntry e =
                f < mesh.frames.size() ? mesh.frames[f] : cY3DResModel::cFrameEntry();
            out.U16(static_cast<uint16>(e.vertices));
            out.U16(static_cast<uint16>(e.indices));
            out.U16(static_cast<uint16>(e.primitives));
            out.U16(static_cast<uint16>(e.material));
        }
    }
    out.End(chunk);

    if (v1 && mMinor >= 1) {
        chunk = out.Begin("PROP");
        out.U32(static_cast<uint32>(mProperties.size()));
        for (const cY3DResProp& p : mProperties) {
            out.U16(static_cast<uint16>(p.first));
            out.U16(static_cast<uint16>(p.second));
            out.Text(p.name);
            out.Text(p.value);
        }
        out.End(chunk);
    }
    if (v1 && mMinor >= 2) {
        chunk = out.Begin("REGP");
        out.U32(static_cast<uint32>(mRegPoints.size()));
        for (const cRegPoint& r : mRegPoints) {
            out.Text(r.name);
            out.U16(static_cast<uint32>(r.transforms.size()));
            for (const cY3DRegPoints::cTransform& t : r.transforms) {
                for (float f :
                     {t.position.x, t.position.y, t.position.z, t.axis.x, t.axis.y, t.axis.z, t.angle})
                    out.F32(f);
            }
        }
        out.End(chunk);
    }
    out.End(whole);
    return out.mBytes;
}
