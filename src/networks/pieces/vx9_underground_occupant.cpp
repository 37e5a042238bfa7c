#include "networks/pieces/vx9_underground_occupant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"

namespace {

constexpr uint32 kStateBits = 0x30000;
constexpr int32 kEdgeToCellOffset[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
constexpr uint32 kMaxWalls = 4;
constexpr uint32 kStoredVertexBytes = 24;

void WriteList(cIKWOStream& stream, const cVX9UndergroundOccupant::tVertexList& list) {
    stream.SetUint32(static_cast<uint32>(list.size()));
    for (const auto& v : list) {
        for (float f : {v.x, v.y, v.z, v.u, v.v})
            stream.SetFloat32(f);
        for (uint8 b : {v.r, v.g, v.b, v.a})
            stream.SetUint8(b);
    }
}

const char* ReadList(cIKWIStream& stream, cVX9UndergroundOccupant::tVertexList& list) {
    uint32 count = 0;
    if (!stream.GetUint32(count))
        return "cut short at a vertex list";
    if (!stream.CheckCount(count, kStoredVertexBytes))
        return "vertex list beyond the bytes left";
    list.assign(count, {});
    for (auto& v : list) {
        if (!stream.GetFloat32(v.x) || !stream.GetFloat32(v.y) || !stream.GetFloat32(v.z) || !stream.GetFloat32(v.u) ||
            !stream.GetFloat32(v.v) || !stream.GetUint8(v.r) || !stream.GetUint8(v.g) || !stream.GetUint8(v.b) ||
            !stream.GetUint8(v.a))
            return "cut short in a vertex list";
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return "vertex position not finite";
    }
    return nullptr;
}

// Takes the underground piece of one kind.
class cUndergroundKindFilter final : public cVX9OccupantFilter {
public:
    explicit cUndergroundKindFilter(uint32 kind) : mKind(kind) {}
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        void* face = nullptr;
        if (!occupant || !occupant->QueryInterface(mKind, &face) || !face)
            return false;
        static_cast<cVX9UndergroundOccupant*>(face)->Release();
        return true;
    }

private:
    uint32 mKind;
};

} // namespace

cVX9UndergroundOccupant::cVX9UndergroundOccupant(uint32 kind, uint32 networkType)
    : mKind(kind), mNetworkType(networkType) {}

bool cVX9UndergroundOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9UndergroundNetworkOccupantIID) {
        *out = static_cast<cIVX9UndergroundNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    if (iid == mKind && iid != 0) {
        *out = this;
        AddRef();
        return true;
    }
    return cVX9NetworkOccupant::QueryInterface(iid, out);
}

void cVX9UndergroundOccupant::GetHiddenTriangles(int32, int32, bool& first, bool& second) const {
    first = mHideFirst;
    second = mHideSecond;
}

void cVX9UndergroundOccupant::SetTerrainHeights(const float in[4]) {
    std::copy(in, in + 4, mTerrainHeights);
    ComputeBoundingBox(mBoxMin, mBoxMax);
}

void cVX9UndergroundOccupant::GetTerrainHeights(float out[4]) const {
    std::copy(mTerrainHeights, mTerrainHeights + 4, out);
}

void cVX9UndergroundOccupant::SetNetworkFlag(uint32 mask) {
    const uint32 before = mFlags32 & kStateBits;
    cVX9NetworkOccupant::SetNetworkFlag(mask);
    if ((mFlags32 & kStateBits) != before)
        mGeometryChanged = true;
}

void cVX9UndergroundOccupant::ClearNetworkFlag(uint32 mask) {
    const uint32 before = mFlags32 & kStateBits;
    cVX9NetworkOccupant::ClearNetworkFlag(mask);
    if ((mFlags32 & kStateBits) != before)
        mGeometryChanged = true;
}

void cVX9UndergroundOccupant::GetPosition(float out[3]) const {
    cVX9NetworkOccupant::GetPosition(out);
    out[1] = *std::min_element(mTerrainHeights, mTerrainHeights + 4);
}

uint32 cVX9UndergroundOccupant::GetSortValue() const {
    return HasAnyNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle)
               ? mPieceId
               : kIVX9UndergroundNetworkOccupantIID;
}

void cVX9UndergroundOccupant::ModelStateChanged(bool notifyNeighbours) {
    // Each piece reached is marked once; one already marked ends the spread through it. The
    // neighbours found are held until the walk ends.
    std::vector<cVX9UndergroundOccupant*> work{this};
    std::vector<cJNAutoRefCount<cVX9UndergroundOccupant>> held;
    while (!work.empty()) {
        cVX9UndergroundOccupant* piece = work.back();
        work.pop_back();
        if (piece->mGeometryChanged)
            continue;
        piece->mGeometryChanged = piece->mModelRebuild = true;
        piece->ComputeBoundingBox(piece->mBoxMin, piece->mBoxMax);
        if (!notifyNeighbours)
            continue;
        for (uint32 e = 0; e < 4; ++e) {
            if (!piece->ConnectsToNeighbor(e, piece->mNetworkType))
                continue;
            const int64 x = int64(piece->mCellX) + kEdgeToCellOffset[e][0];
            const int64 z = int64(piece->mCellZ) + kEdgeToCellOffset[e][1];
            if (x < 0 || z < 0 || x > 0xFFFF || z > 0xFFFF)
                continue;
            cVX9UndergroundOccupant* next = VX9FindUndergroundOccupant(int32(x), int32(z), piece->mKind);
            if (!next)
                continue;
            held.emplace_back(next);
            next->Release(); // `held` keeps the reference the lookup gave
            if (!next->mGeometryChanged)
                work.push_back(next);
        }
    }
}

void cVX9UndergroundOccupant::PostOccupantMessage(uint32 type, uint32 extra) {
    cVX9NetworkOccupant::PostOccupantMessage(type, extra);
    if (type != kVX9MsgOccupantInserted && type != kVX9MsgOccupantRemoved)
        return;
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cIVX9Occupant* occupant = this;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type == kVX9MsgOccupantInserted ? kVX9MsgUndergroundPieceInserted : kVX9MsgUndergroundPieceRemoved);
    message->SetVoid1(occupant);
    message->SetIKWUnknown(occupant);
    message->SetData2(IsFlagSet(0x4) ? 1 : 0);
    message->SetData3(GetType());
    message->SetData4(extra);
    server->MessagePost(message, false);
}

void cVX9UndergroundOccupant::SetTrench(uint32 wallCount, const tVertexList walls[4], const tVertexList& floor) {
    mWallCount = std::min(wallCount, kMaxWalls);
    for (uint32 i = 0; i < 4; ++i)
        mWalls[i] = walls[i];
    mFloor = floor;
}

bool cVX9UndergroundOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kUndergroundVersion);
    if (!cVX9NetworkOccupant::Write(stream))
        return false;
    stream.SetUint8(mDrawFlags);
    stream.SetUint8(mDrawSecond);
    stream.SetFloat32(mDrawAlpha);
    stream.SetUint32(mWallCount);
    for (const tVertexList& wall : mWalls)
        WriteList(stream, wall);
    WriteList(stream, mFloor);
    WriteList(stream, mHighlight);
    for (float f : mMatrix)
        stream.SetFloat32(f);
    stream.SetSint32(mCellX);
    stream.SetSint32(mCellZ);
    for (bool b : {mFlipQuad, mHideFirst, mHideSecond})
        stream.SetUint8(b ? 1 : 0);
    for (float f : mTerrainHeights)
        stream.SetFloat32(f);
    stream.SetFloat32(mFloorHeight);
    stream.SetUint32(mKind);
    stream.SetUint32(mReserved);
    return !stream.GetError();
}

bool cVX9UndergroundOccupant::Read(cIKWIStream& stream) {
    auto fail = [this](const std::string& what) {
        mReadError = "underground network piece record: " + what;
        return false;
    };
    uint16 version = 0;
    if (!stream.GetUint16(version))
        return fail("cut short");
    if (version != kUndergroundVersion)
        return fail("version " + std::to_string(version) + " is not 3");
    if (!cVX9NetworkOccupant::Read(stream))
        return false;
    uint8 drawFlags = 0, drawSecond = 0, split[3] = {};
    float alpha = 0, matrix[16], terrain[4], floorHeight = 0;
    uint32 wallCount = 0, kind = 0, reserved = 0;
    int32 cellX = 0, cellZ = 0;
    tVertexList walls[4], floor, highlight;
    if (!stream.GetUint8(drawFlags) || !stream.GetUint8(drawSecond) || !stream.GetFloat32(alpha) ||
        !stream.GetUint32(wallCount))
        return fail("cut short at the draw attributes");
    if (wallCount > kMaxWalls)
        return fail(std::to_string(wallCount) + " walls, more than 4");
    for (tVertexList* list : {&walls[0], &walls[1], &walls[2], &walls[3], &floor, &highlight})
        if (const char* error = ReadList(stream, *list))
            return fail(error);
    for (float& f : matrix)
        if (!stream.GetFloat32(f))
            return fail("cut short in the placement matrix");
    if (!stream.GetSint32(cellX) || !stream.GetSint32(cellZ) || !stream.GetUint8(split[0]) ||
        !stream.GetUint8(split[1]) || !stream.GetUint8(split[2]))
        return fail("cut short at the cell");
    for (float& f : terrain)
        if (!stream.GetFloat32(f))
            return fail("cut short at the terrain heights");
    if (!stream.GetFloat32(floorHeight) || !stream.GetUint32(kind) || !stream.GetUint32(reserved))
        return fail("cut short at the floor height");
    const auto finite = [](float f) { return std::isfinite(f); };
    if (!std::isfinite(alpha) || !std::all_of(matrix, matrix + 16, finite) || !std::all_of(terrain, terrain + 4, finite) ||
        !std::isfinite(floorHeight))
        return fail("matrix, heights or alpha not finite");
    if (kind != mKind)
        return fail("kind id does not match the piece");
    if (stream.GetError())
        return fail("stream error");
    mDrawFlags = drawFlags & static_cast<uint8>(~0x2); // never translucent after loading
    mDrawSecond = drawSecond;
    mDrawAlpha = 1.0f;
    mWallCount = wallCount;
    for (uint32 i = 0; i < 4; ++i)
        mWalls[i] = std::move(walls[i]);
    mFloor = std::move(floor);
    mHighlight = std::move(highlight);
    std::copy(matrix, matrix + 16, mMatrix);
    mCellX = cellX;
    mCellZ = cellZ;
    mFlipQuad = split[0] != 0;
    mHideFirst = split[1] != 0;
    mHideSecond = split[2] != 0;
    std::copy(terrain, terrain + 4, mTerrainHeights);
    mFloorHeight = floorHeight;
    mReserved = reserved;
    // The mesh is made again at the first draw.
    mModelRebuild = true;
    return true;
}

cVX9UndergroundOccupant* VX9FindUndergroundOccupant(int32 x, int32 z, uint32 kind) {
    if (!QP::spOccupantManager || kind == 0)
        return nullptr;
    cJNAutoRefCount<cUndergroundKindFilter> filter(new cUndergroundKindFilter(kind));
    cIVX9Occupant* found = nullptr;
    if (!QP::spOccupantManager->GetFirstOccupantByStandardCityCell(found, x, z, filter.get()) || !found)
        return nullptr;
    void* piece = nullptr;
    const bool ok = found->QueryInterface(kind, &piece) && piece;
    found->Release();
    return ok ? static_cast<cVX9UndergroundOccupant*>(piece) : nullptr;
}
