// New pieces, and network piece records made byte by byte as each stored version laid them out, for the reader's
// tests and the fuzz target's seeds. Records go through the saved city's kind of stream, since the
// pieces' own properties are variant values that only such a stream carries.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "persist/ram_record.h"
#include "persist/records/stream_variants.h"
#include "props/props_streams.h"
#include "util/data/kw_variant.h"

namespace nettest {

// While alive, the test streams carry variant values as a saved city's do: a u32 tag 0, then the
// value's bytes as a record field gives them, behind their u32 length.
class SavedCityValues {
public:
    SavedCityValues() { VX9SetStreamVariantOps(&kOps); }
    ~SavedCityValues() { VX9SetStreamVariantOps(nullptr); }
    SavedCityValues(const SavedCityValues&) = delete;
    SavedCityValues& operator=(const SavedCityValues&) = delete;

private:
    static bool WriteVariant(cIKWOStream& s, const cIKWVariant& v) {
        cJNAutoRefCount<cRamRecord> record(new cRamRecord());
        if (!record->SetFieldVariant(&v))
            return false;
        s.SetUint32(0);
        s.SetUint32(uint32(record->mBytes.size()));
        return s.SetVoid(record->mBytes.data(), uint32(record->mBytes.size()));
    }
    static bool ReadVariant(cIKWIStream& s, cIKWVariant& v) {
        uint32 tag = 1, size = 0;
        if (!s.GetUint32(tag) || tag != 0 || !s.GetUint32(size) || !s.CheckCount(size, 1))
            return false;
        std::vector<uint8> bytes(size);
        if (size != 0 && !s.GetVoid(bytes.data(), size))
            return false;
        cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
        cJNAutoRefCount<cIKWVariant> value;
        return record->GetFieldVariant(value.AsPPTypeParam()) && v.CopyFrom(*value);
    }
    static constexpr tVX9StreamVariantOps kOps{&WriteVariant, &ReadVariant, nullptr};
};

inline cJNAutoRefCount<cVX9NetworkOccupant> NewPiece() {
    return cJNAutoRefCount<cVX9NetworkOccupant>(new cVX9NetworkOccupant);
}

struct PieceRecord {
    uint16 version = cVX9NetworkOccupant::kVersion;
    float heights[4] = {1, 2, 3, 4};
    float x0 = 32, z0 = 48;
    uint32 pieceId = 0x5D00;
    uint8 variation = 1;
    uint32 underTexture = 0x77;
    uint8 rotationFlip = 0x81;
    uint16 storeVersion = 2;
    uint8 storeCount = 1;
    uint32 partCount = 1;   // as stored
    uint32 partsWritten = 1; // as many parts as follow
    uint8 alpha = 0;        // of every corner and part vertex
    float box[6] = {32, 48, 1, 4, 48, 64};
    uint32 flags = 0x02000001;
    uint32 pathIdOverride = 0;
    float pathOffset[2] = {40, -8}; // versions below 7 with an override only
    int64 cost = 123;
};

inline void PutVertex(propstest::VecOStream& out, float x, float y, float z, uint8 alpha) {
    out.SetFloat32(x);
    out.SetFloat32(y);
    out.SetFloat32(z);
    out.SetFloat32(0.5f);
    out.SetFloat32(0.25f);
    out.SetUint8(10);
    out.SetUint8(20);
    out.SetUint8(30);
    out.SetUint8(alpha);
}


inline std::vector<uint8> Written(const cIKWSerializable& object) {
    SavedCityValues values;
    propstest::VecOStream out(true);
    object.Write(out);
    return out.bytes;
}

inline std::vector<uint8> MakeRecord(const PieceRecord& r) {
    SavedCityValues values;
    propstest::VecOStream out(true);
    out.SetUint16(r.version);
    cJNAutoRefCount<cVX9NetworkOccupant> base(new cVX9NetworkOccupant);
    base->cVX9Occupant::Write(out);
    if (r.version == 4) {
        const float legacy[13] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (float v : legacy)
            out.SetFloat32(v);
        out.SetUint32(3);
    } else {
        out.SetUint8(0x01);
        for (float v : {1.0f, 2.0f, 3.0f})
            out.SetFloat32(v);
    }
    const float cx[4] = {r.x0, r.x0, r.x0 + 16, r.x0 + 16};
    const float cz[4] = {r.z0, r.z0 + 16, r.z0 + 16, r.z0};
    for (int i = 0; i < 4; ++i)
        PutVertex(out, cx[i], r.heights[i], cz[i], r.alpha);
    out.SetUint32(r.pieceId);
    out.SetUint8(r.variation);
    out.SetUint32(r.underTexture);
    out.SetUint8(r.rotationFlip);
    out.SetUint16(r.storeVersion);
    out.SetUint8(r.storeCount);
    out.SetUint8(0);
    out.SetUint32(0x00020002);
    for (uint8 i = 0; i < r.storeCount && i < 12; ++i) {
        out.SetUint8(uint8(i + 1));
        out.SetUint32(0x02000200);
    }
    out.SetUint32(r.partCount);
    for (uint32 p = 0; p < r.partsWritten; ++p) {
        out.SetUint32(0xABC0 + p);
        for (int v = 0; v < 3; ++v)
            PutVertex(out, r.x0 + float(v), 9, r.z0, r.alpha);
    }
    for (float v : r.box)
        out.SetFloat32(v);
    out.SetUint32(r.flags);
    out.SetUint32(r.pathIdOverride);
    if (r.pathIdOverride != 0 && r.version < 7) {
        out.SetFloat32(r.pathOffset[0]);
        out.SetFloat32(r.pathOffset[1]);
    }
    for (int i = 0; i < 3; ++i)
        out.SetUint32(0);
    out.SetSint64(r.cost);
    return out.bytes;
}

// Reads `bytes` into `object`.
inline bool ReadBytes(cIKWSerializable& object, const std::vector<uint8>& bytes) {
    SavedCityValues values;
    propstest::VecIStream in(bytes, true);
    return object.Read(in);
}

} // namespace nettest
