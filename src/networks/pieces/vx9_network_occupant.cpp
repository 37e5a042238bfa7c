#include "networks/pieces/vx9_network_occupant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "networks/pieces/vx9_network_flag_upgrade.h"
#include "networks/pieces/vx9_network_piece_paths.h"
#include "networks/pieces/vx9_network_piece_textures.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "props/vx_property_help.h"

namespace {

// The avenue pieces that are crossings.
constexpr uint32 kAvenueIntersections[] = {
    0x04003500, 0x04003600, 0x04005200, 0x04005300, 0x04005400, 0x04006900, 0x04007100,
    0x04007400, 0x04007500, 0x04008500, 0x04009000, 0x04009300, 0x04009400,
};

constexpr uint32 kAvenueFlag = VX9FlagForNetworkType(static_cast<uint32>(eVX9NetworkType::Avenue));

cIKWMessageServer2* Server() { return QP::spMS2; }

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void WriteVertex(cIKWOStream& stream, const cVX9NetworkOccupant::tVertex& v) {
    stream.SetFloat32(v.x);
    stream.SetFloat32(v.y);
    stream.SetFloat32(v.z);
    stream.SetFloat32(v.u);
    stream.SetFloat32(v.v);
    stream.SetUint8(v.r);
    stream.SetUint8(v.g);
    stream.SetUint8(v.b);
    stream.SetUint8(v.a);
}

bool ReadVertex(cIKWIStream& stream, cVX9NetworkOccupant::tVertex& v) {
    return stream.GetFloat32(v.x) && stream.GetFloat32(v.y) && stream.GetFloat32(v.z) && stream.GetFloat32(v.u) &&
           stream.GetFloat32(v.v) && stream.GetUint8(v.r) && stream.GetUint8(v.g) && stream.GetUint8(v.b) &&
           stream.GetUint8(v.a);
}

bool FinitePosition(const cVX9NetworkOccupant::tVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A map coordinate divided into cells, held to the range of a cell index.
uint32 CellOf(double v) {
    if (!std::isfinite(v) || v <= 0.0)
        return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32>(v);
}

} // namespace

cVX9NetworkOccupant::cVX9NetworkOccupant() {
    mType = kVX9OccupantTypeNetwork;
}

cVX9NetworkOccupant::~cVX9NetworkOccupant() = default;

bool cVX9NetworkOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9NetworkOccupantIID || iid == kIVX9NetworkPieceAltIID || iid == kVX9NetworkOccupantCLSID) {
        *out = static_cast<cIVX9NetworkOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9Occupant::QueryInterface(iid, out);
}

bool cVX9NetworkOccupant::Init() {
    if (IsInitialized()) {
        // A second start repeats the usable announcement.
        if (mFlags32 & kVX9NetworkPieceUsable) {
            mFlags32 &= ~kVX9NetworkPieceUsable;
            SetNetworkFlag(kVX9NetworkPieceUsable);
        }
        if (mFlags32 & kVX9NetworkPieceReapplied)
            SetNetworkFlag(kVX9NetworkPieceReapplied);
        return true;
    }
    ClearNetworkFlag(kVX9NetworkPiecePathTableFilled);
    // A piece marked for conversion keeps its mark until the network manager takes it at city
    // start; there is none to hand it to yet.
    return cVX9Occupant::Init();
}

bool cVX9NetworkOccupant::Init(const float corners[4][3]) {
    if (!Init())
        return false;
    for (int i = 0; i < 4; ++i) {
        mCorners[i].x = corners[i][0];
        mCorners[i].y = corners[i][1];
        mCorners[i].z = corners[i][2];
    }
    ComputeBoundingBox(mBoxMin, mBoxMax);
    return true;
}

void cVX9NetworkOccupant::PostUsable(uint32 data1) {
    cIKWMessageServer2* server = Server();
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgNetworkPieceUsable);
    message->SetIKWUnknown(static_cast<cIVX9NetworkOccupant*>(this));
    message->SetData1(data1);
    server->MessagePost(message, false);
}

void cVX9NetworkOccupant::PostAppearance() {
    cIKWMessageServer2* server = Server();
    if (!server)
        return;
    cIVX9Occupant* occupant = this;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgOccupantAppearance);
    message->SetIKWUnknown(occupant);
    message->SetVoid1(occupant);
    message->SetData2(1);
    message->SetData3(kVX9OccupantTypeNetwork);
    server->MessagePost(message, false);
}

void cVX9NetworkOccupant::SetNetworkFlag(uint32 mask) {
    if ((mask & kVX9NetworkPieceUsable) && !(mFlags32 & kVX9NetworkPieceUsable) && IsPlaced())
        PostUsable(1);
    if (mask & kVX9NetworkPieceTranslucent)
        SetTranslucency(true, 128);
    mFlags32 |= mask;
}

void cVX9NetworkOccupant::ClearNetworkFlag(uint32 mask) {
    if ((mask & kVX9NetworkPieceUsable) && (mFlags32 & kVX9NetworkPieceUsable))
        PostUsable(0);
    if (mask & kVX9NetworkPieceTranslucent)
        SetTranslucency(false, 255);
    mFlags32 &= ~mask;
}

void cVX9NetworkOccupant::SetLit(bool lit) {
    if (!CanBeLit() || lit == IsLit())
        return;
    mFlags32 ^= kVX9NetworkPieceFlagLit;
    cIKWMessageServer2* server = Server();
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgNetworkPieceLit);
    message->SetIKWUnknown(static_cast<cIVX9Occupant*>(this));
    server->MessagePost(message, false);
}

void cVX9NetworkOccupant::SetTranslucency(bool on, uint8 alpha) {
    const uint8 a = on ? alpha : 255;
    for (tVertex& c : mCorners)
        c.a = a;
    VX9DrawAttributes attributes = mModel.GetDrawAttributes();
    attributes.flags = on ? (attributes.flags | VX9DrawAttributes::kTranslucent)
                          : (attributes.flags & ~VX9DrawAttributes::kTranslucent);
    attributes.alpha = float(a) / 255.0f;
    mModel.SetDrawAttributes(attributes);
    PostOccupantMessage(kVX9MsgOccupantAppearance, 0);
}

void cVX9NetworkOccupant::SetVariation(uint8 variation) {
    mTextureGeneration = 0;
    if (variation == mVariation)
        return;
    mVariation = variation;
    PostAppearance();
}

void cVX9NetworkOccupant::SetUnderTexture(uint32 id) {
    mTextureGeneration = 0;
    if (id == mUnderTexture)
        return;
    mUnderTexture = id;
    PostAppearance();
}

void cVX9NetworkOccupant::SetQuadDraw(uint32 pieceId, uint8 rotationAndFlip) {
    mTextureGeneration = 0;
    if (!(mFlags32 & kVX9NetworkPieceConnectionNode))
        SetNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
    ReleasePathInfo();
    mPieceId = pieceId;
    // Four quarter turns at most, as a stored piece is read; the mirror bit is kept.
    mRotationFlip = static_cast<uint8>((rotationAndFlip & 0x80) | (rotationAndFlip & 0x03));
    SetTextureCoordinates(mRotationFlip);
    for (tVertex& c : mCorners)
        c.a = 255;
}

void cVX9NetworkOccupant::SetTextureCoordinates(uint8 rotationAndFlip) {
    float u[4], v[4];
    VX9NetworkCornerTextureCoordinates(rotationAndFlip, u, v);
    for (int k = 0; k < 4; ++k) {
        mCorners[k].u = u[k];
        mCorners[k].v = v[k];
    }
}

void cVX9NetworkOccupant::AddPart(const tAddOnPart& part) {
    mParts.push_back(part);
    ComputeBoundingBox(mBoxMin, mBoxMax);
    MarkLightingUpdateNeeded();
}

void cVX9NetworkOccupant::AddPart(const float (*positions)[3], const float (*uvs)[2], const uint32* indices,
                                  uint32 texture) {
    tAddOnPart part;
    part.texture = texture;
    for (int k = 0; k < 3; ++k) {
        const uint32 i = indices[k];
        part.vertices[k] = {positions[i][0], positions[i][1], positions[i][2], 255, 255, 255, 255, uvs[i][0], uvs[i][1]};
    }
    AddPart(part);
}

uint32 cVX9NetworkOccupant::GetSortValue() const {
    if (mFlags32 & (kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle))
        return mPieceId;
    return mParts.empty() ? kIVX9NetworkOccupantIID : mParts.front().texture;
}

bool cVX9NetworkOccupant::GetAltitude(float x, float z, float& out) const {
    const float dx = x - mCorners[0].x, dz = z - mCorners[0].z;
    const float h0 = mCorners[0].y, h1 = mCorners[1].y, h2 = mCorners[2].y, h3 = mCorners[3].y;
    out = dx <= dz ? h0 + ((h1 - h0) * dz + (h2 - h1) * dx) / kCellSize
                   : h0 + ((h3 - h0) * dx + (h2 - h3) * dz) / kCellSize;
    return true;
}

bool cVX9NetworkOccupant::GetNormal(float x, float z, float out[3]) const {
    const float dx = x - mCorners[0].x, dz = z - mCorners[0].z;
    const float h0 = mCorners[0].y, h1 = mCorners[1].y, h2 = mCorners[2].y, h3 = mCorners[3].y;
    out[1] = kCellSize;
    if (dx >= dz) {
        out[0] = h1 - h2;
        out[2] = h3 - h2;
    } else {
        out[0] = h0 - h3;
        out[2] = h0 - h1;
    }
    return true;
}

void cVX9NetworkOccupant::GetVertexHeights(float out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = mCorners[i].y;
}

void cVX9NetworkOccupant::SetVertexHeights(const float in[4]) {
    for (int i = 0; i < 4; ++i)
        mCorners[i].y = in[i];
}

void cVX9NetworkOccupant::SetEdgeType(uint32 type, uint32 edge, uint8 value) {
    uint32 word = GetEdgeTypesFlag(type);
    const uint32 e = edge % 8;
    if (e < 4)
        word = (word & ~(0xFFu << (8 * e))) | (uint32(value) << (8 * e));
    SetEdgeTypesFlag(type, word);
}

bool cVX9NetworkOccupant::ConnectsToNeighbor(uint32 edge, uint32 type) const {
    if (!IsOfType(type) || edge > 3)
        return false;
    return ((GetEdgeTypesFlag(type) >> (8 * edge)) & 0x3) != 0;
}

bool cVX9NetworkOccupant::CheckForRetrofit() const {
    return cVXExemplarPropertyHolder::HasProperty(kVX9PropertyRetrofitMark);
}

void cVX9NetworkOccupant::SetRetrofitFlag(bool on) {
    if (on)
        cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyRetrofitMark, true);
    else
        RemoveProperty(kVX9PropertyRetrofitMark, false);
}

bool cVX9NetworkOccupant::GetConnectionNodeEdgeTypes(uint32& a, uint32& b) const {
    std::vector<uint32> words;
    if (!cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyConnectionNodeEdgeTypes, words) || words.size() != 2)
        return false;
    a = words[0];
    b = words[1];
    return true;
}

void cVX9NetworkOccupant::SetConnectionNodeEdgeTypes(uint32 a, uint32 b) {
    cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyConnectionNodeEdgeTypes, std::vector<uint32>{a, b});
}

uint32 cVX9NetworkOccupant::GetConnectionPathIDOverride() const {
    uint32 id = 0;
    return cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyConnectionPathIdOverride, id) ? id : 0;
}

void cVX9NetworkOccupant::SetConnectionPathIDOverride(uint32 id) {
    if (id == 0)
        RemoveProperty(kVX9PropertyConnectionPathIdOverride, false);
    else
        cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyConnectionPathIdOverride, id);
    mPathIdOverride = id;
    ReleasePathInfo();
}

bool cVX9NetworkOccupant::GetPassageCeiling(float& h) const {
    return cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyPassageCeiling, h);
}

void cVX9NetworkOccupant::SetPassageCeiling(float h) {
    cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyPassageCeiling, h);
}

uint8 cVX9NetworkOccupant::GetOneWayDirections() const {
    uint8 d = 0;
    return cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyOneWayDirections, d) ? d : 0;
}

void cVX9NetworkOccupant::SetOneWayDirections(uint8 directions) {
    if (directions != 0 || cVXExemplarPropertyHolder::HasProperty(kVX9PropertyOneWayDirections))
        cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyOneWayDirections, directions);
}

bool cVX9NetworkOccupant::GetComplexPieceOrigin(uint32& x, uint32& z) const {
    uint32 word = 0;
    if (!cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyComplexPieceOrigin, word))
        return false;
    x = word & 0xFFFF;
    z = word >> 16;
    return true;
}

void cVX9NetworkOccupant::SetComplexPieceOrigin(uint32 x, uint32 z) {
    cVXPropertyHelp::SetPropertyValue(this, kVX9PropertyComplexPieceOrigin, (x & 0xFFFF) | (z << 16));
}

bool cVX9NetworkOccupant::IsPartOfTheSameStructure(const cVX9NetworkOccupant& other) const {
    uint32 ax = 0, az = 0, bx = 0, bz = 0;
    return GetComplexPieceOrigin(ax, az) && other.GetComplexPieceOrigin(bx, bz) && ax == bx && az == bz;
}

bool cVX9NetworkOccupant::HasProperty(uint32 id) const {
    return id == kVX9PropertyAlwaysOnNetworkPiece || cVXExemplarPropertyHolder::HasProperty(id);
}

void cVX9NetworkOccupant::AddPathConnection(uint32 type, uint8 entry, uint8 exit) {
    if (type < 8 && entry < 4 && exit < 4) {
        mPathTable[type * 4 + entry] |= uint8(1u << exit);
        mPathTable[entry] |= uint8(1u << exit); // row 0 collects every type
    }
    SetNetworkFlag(kVX9NetworkPiecePathTableFilled);
}

uint32 cVX9NetworkOccupant::PathConnectionExists(uint32 type, uint8 entry, uint8 exit) {
    if (!(mFlags32 & kVX9NetworkPiecePathTableFilled)) {
        std::vector<uint32> keys;
        if (VX9GetPiecePathKeys(*this, keys)) {
            std::fill(std::begin(mPathTable), std::end(mPathTable), uint8(0));
            for (uint32 key : keys)
                if ((key >> 28) == 0)
                    AddPathConnection((key >> 24) & 0xF, uint8(key >> 8), uint8(key));
            SetNetworkFlag(kVX9NetworkPiecePathTableFilled);
        }
    }
    if (!(mFlags32 & kVX9NetworkPiecePathTableFilled) || type >= 8)
        return 0;
    const uint8* row = mPathTable + type * 4;
    constexpr uint8 kAny = 255;
    if ((entry != kAny && entry > 3) || (exit != kAny && exit > 3))
        return 0;
    if (entry == kAny && exit == kAny) {
        uint32 n = 0;
        for (int e = 0; e < 4; ++e)
            n += uint32(std::popcount(uint32(row[e] & 0xF)));
        return n;
    }
    if (entry == kAny) {
        uint32 n = 0;
        for (int e = 0; e < 4; ++e)
            n += (row[e] >> exit) & 1u;
        return n;
    }
    if (exit == kAny)
        return uint32(std::popcount(uint32(row[entry] & 0xF)));
    return (row[entry] >> exit) & 1u;
}

bool cVX9NetworkOccupant::IsIntersection() const {
    return HasNetworkFlag(kAvenueFlag) &&
           std::find(std::begin(kAvenueIntersections), std::end(kAvenueIntersections), mPieceId) !=
               std::end(kAvenueIntersections);
}

void cVX9NetworkOccupant::GetOccupiedCell(uint32& x, uint32& z) const {
    x = CellOf(std::nearbyint(double(mCorners[0].x) / kCellSize));
    z = CellOf(std::nearbyint(double(mCorners[0].z) / kCellSize));
}

void cVX9NetworkOccupant::GetPosition(float out[3]) const {
    float x = 0, z = 0, y = -std::numeric_limits<float>::max();
    for (const tVertex& c : mCorners) {
        x += c.x;
        z += c.z;
        y = std::max(y, c.y);
    }
    out[0] = x * 0.25f;
    out[1] = y;
    out[2] = z * 0.25f;
}

void cVX9NetworkOccupant::GetBoundingBox(float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i) {
        min[i] = mBoxMin[i];
        max[i] = mBoxMax[i];
    }
}

void cVX9NetworkOccupant::ComputeBoundingBox(float min[3], float max[3]) const {
    auto take = [&](const tVertex& v, bool first) {
        const float p[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            min[i] = first ? p[i] : std::min(min[i], p[i]);
            max[i] = first ? p[i] : std::max(max[i], p[i]);
        }
    };
    for (int i = 0; i < 4; ++i)
        take(mCorners[i], i == 0);
    for (const tAddOnPart& part : mParts)
        for (const tVertex& v : part.vertices)
            take(v, false);
}

bool cVX9NetworkOccupant::Fail(std::string what) {
    mReadError = "network piece record: " + std::move(what);
    return false;
}

bool cVX9NetworkOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    mTransform.Write(stream);
    for (const tVertex& c : mCorners)
        WriteVertex(stream, c);
    stream.SetUint32(mPieceId);
    stream.SetUint8(mVariation);
    stream.SetUint32(mUnderTexture);
    stream.SetUint8(mRotationFlip);
    mEdges.Write(stream);
    stream.SetUint32(static_cast<uint32>(mParts.size()));
    for (const tAddOnPart& part : mParts) {
        stream.SetUint32(part.texture);
        for (const tVertex& v : part.vertices)
            WriteVertex(stream, v);
    }
    for (int i = 0; i < 3; ++i) {
        stream.SetFloat32(mBoxMin[i]);
        stream.SetFloat32(mBoxMax[i]);
    }
    stream.SetUint32(mFlags32);
    stream.SetUint32(mPathIdOverride);
    // No piece holds path information yet, so the reference is always empty.
    for (int i = 0; i < 3; ++i)
        stream.SetUint32(0);
    stream.SetSint64(mCostOfDemolition);
    return !stream.GetError();
}

bool cVX9NetworkOccupant::Read(cIKWIStream& stream) {
    mReadError.clear();
    uint16 version = 0;
    if (!stream.GetUint16(version))
        return Fail("cut short");
    if (version < kOldestVersion || version > kVersion)
        return Fail("version " + std::to_string(version) + " outside " + std::to_string(kOldestVersion) + "-" +
                    std::to_string(kVersion));
    if (!cVX9Occupant::Read(stream))
        return Fail("occupant base refused");
    return ReadPieceFields(stream, version);
}

bool cVX9NetworkOccupant::ReadPieceFields(cIKWIStream& stream, uint16 version) {
    constexpr uint32 kVertexBytes = 24;
    constexpr uint32 kPartBytes = 4 + 3 * kVertexBytes;
    std::string error;
    tVX9NetworkPieceTransform transform;
    if (!(version == 4 ? transform.ReadLegacy(stream, error) : transform.Read(stream, error)))
        return Fail(error);
    tVertex corners[4];
    for (tVertex& c : corners) {
        if (!ReadVertex(stream, c))
            return Fail("cut short in the corners");
        if (!FinitePosition(c))
            return Fail("corner position or height not finite");
    }
    uint32 pieceId = 0, under = 0;
    uint8 variation = 0, rotationFlip = 0;
    if (!stream.GetUint32(pieceId) || !stream.GetUint8(variation) || !stream.GetUint32(under) ||
        !stream.GetUint8(rotationFlip))
        return Fail("cut short after the corners");
    if ((rotationFlip & 0x7F) > 3)
        return Fail("rotation " + std::to_string(rotationFlip & 0x7F) + " above 3");
    cVX9EdgeConnectionStore edges;
    if (!edges.Read(stream, &error))
        return Fail(error);
    uint32 count = 0;
    if (!stream.GetUint32(count))
        return Fail("cut short before the add-on parts");
    if (!stream.CheckCount(count, kPartBytes))
        return Fail(std::to_string(count) + " add-on parts beyond the bytes left");
    std::vector<tAddOnPart> parts(count);
    for (tAddOnPart& part : parts) {
        if (!stream.GetUint32(part.texture))
            return Fail("cut short in the add-on parts");
        for (tVertex& v : part.vertices) {
            if (!ReadVertex(stream, v))
                return Fail("cut short in the add-on parts");
            if (!FinitePosition(v))
                return Fail("add-on part position not finite");
            v.a = 255;
        }
    }
    float boxMin[3], boxMax[3];
    for (int i = 0; i < 3; ++i)
        if (!stream.GetFloat32(boxMin[i]) || !stream.GetFloat32(boxMax[i]))
            return Fail("cut short in the bounding box");
    if (!Finite3(boxMin) || !Finite3(boxMax))
        return Fail("bounding box not finite");
    uint32 flags = 0, pathOverride = 0;
    if (!stream.GetUint32(flags) || !stream.GetUint32(pathOverride))
        return Fail("cut short at the flags");
    if (version < 6)
        flags = VX9UpgradeOldNetworkFlags(flags);
    flags &= ~kVX9NetworkPieceRunTimeFlags;
    bool hasOrigin = false;
    uint32 originX = 0, originZ = 0;
    if (pathOverride != 0 && version < 7) {
        float a = 0, b = 0;
        if (!stream.GetFloat32(a) || !stream.GetFloat32(b))
            return Fail("cut short at the path offset");
        const double x = std::floor((0.5 * (double(corners[0].x) + corners[2].x) + a) / kCellSize);
        const double z = std::floor((0.5 * (double(corners[0].z) + corners[2].z) + b) / kCellSize);
        if (!(x >= 0 && x <= 0xFFFF && z >= 0 && z <= 0xFFFF))
            return Fail("path offset puts the structure's origin off the map");
        hasOrigin = true;
        originX = static_cast<uint32>(x);
        originZ = static_cast<uint32>(z);
    }
    uint32 key[3];
    int64 cost = 0;
    if (!stream.GetUint32(key[0]) || !stream.GetUint32(key[1]) || !stream.GetUint32(key[2]) ||
        !stream.GetSint64(cost))
        return Fail("cut short at the path reference");
    if (stream.GetError())
        return Fail("stream error");

    // A piece is never translucent after loading.
    for (tVertex& c : corners)
        c.a = 255;
    mTransform = transform;
    std::copy(std::begin(corners), std::end(corners), mCorners);
    mPieceId = pieceId;
    mVariation = variation;
    mUnderTexture = under;
    mTextureGeneration = 0;
    mRotationFlip = rotationFlip;
    mEdges = edges;
    mParts = std::move(parts);
    std::copy(boxMin, boxMin + 3, mBoxMin);
    std::copy(boxMax, boxMax + 3, mBoxMax);
    mFlags32 = flags;
    mPathIdOverride = pathOverride;
    // Path resources of the key are the traffic paths', which no piece has yet.
    std::fill(std::begin(mPathTable), std::end(mPathTable), uint8(0));
    mCostOfDemolition = cost;
    if (hasOrigin)
        SetComplexPieceOrigin(originX, originZ);
    if (pathOverride != 0 && version < 8)
        SetRetrofitFlag(true);
    return true;
}

uint32 cVX9NetworkOccupant::GetKWCLSID() const {
    return kVX9NetworkOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9NetworkOccupant() {
    return static_cast<cIVX9Occupant*>(new cVX9NetworkOccupant);
}
uint32 KWCOM_cVX9NetworkOccupantCLSID() {
    return kVX9NetworkOccupantCLSID;
}
