// A network piece under the ground (a water pipe or a subway piece): the terrain heights above its
// corners, the trench dug from the terrain down to it (up to four walls and a floor), where it
// sits in the city and the kind of piece it is. Its mesh is made again at the first draw after a
// change; a change spreads to the connected pieces of the same kind that have not been drawn
// since their own last change.
//
// Stored form, version 3: u16 version, the network piece record, u8 and u8 draw attribute bytes,
// f32 draw alpha, u32 wall count, 4 wall lists, the floor list and the highlight list (each a u32
// count and that many vertices stored as x, y, z, u, v as f32 and R, G, B, A as u8), 16 x f32
// placement matrix, s32 cell x and z, 3 x u8 quad split (flip, hide first, hide second), 4 x f32
// terrain heights, f32 floor height, u32 kind id, u32 reserved.
#pragma once

#include <vector>

#include "networks/pieces/vx9_network_occupant.h"

inline constexpr uint32 kVX9UndergroundPipeKind = 0x49C05B9F;
inline constexpr uint32 kVX9UndergroundSubwayKind = 0xCA16374F;
// Posted (with the piece as object, data 2 its occupant flag 0x4, data 3 its type, data 4 the
// extra word) when an underground piece enters or leaves the occupant manager.
inline constexpr uint32 kVX9MsgUndergroundPieceInserted = 0x8B87A974;
inline constexpr uint32 kVX9MsgUndergroundPieceRemoved = 0x8B87A975;

class cVX9UndergroundOccupant : public cVX9NetworkOccupant, public cIVX9UndergroundNetworkOccupant {
public:
    static constexpr uint16 kUndergroundVersion = 3;
    using tVertexList = std::vector<tVertex>;

    // `networkType` is the type the piece connects by (4 pipes, 7 subways).
    cVX9UndergroundOccupant(uint32 kind = kVX9UndergroundPipeKind, uint32 networkType = 4);

    // Besides the network piece faces: 0x4A10AFC2 the underground face, and the kind id the piece
    // itself as a cVX9UndergroundOccupant (only this class answers a kind id).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9NetworkOccupant::AddRef(); }
    uint32 Release() override { return cVX9NetworkOccupant::Release(); }

    void GetHiddenTriangles(int32 cellX, int32 cellZ, bool& first, bool& second) const override;

    uint32 GetKWIID() const { return mKind; }
    uint32 GetNetworkType() const { return mNetworkType; }
    void SetCell(int32 x, int32 z) {
        mCellX = x;
        mCellZ = z;
    }
    void GetCell(int32& x, int32& z) const {
        x = mCellX;
        z = mCellZ;
    }
    void SetTerrainHeights(const float in[4]);
    void GetTerrainHeights(float out[4]) const;
    // A change of the state bits 0x30000 marks the geometry changed.
    void SetNetworkFlag(uint32 mask) override;
    void ClearNetworkFlag(uint32 mask) override;
    // x and z the means of the corners, y the lowest terrain height.
    void GetPosition(float out[3]) const override;
    uint32 GetSortValue() const;

    // Marks the piece (and, with `notifyNeighbours`, every connected piece of its kind reached
    // through pieces not yet marked) for a new mesh. Walks a work list, so a long chain takes no
    // deep recursion.
    void ModelStateChanged(bool notifyNeighbours);
    bool IsGeometryChanged() const { return mGeometryChanged; }
    bool NeedsModelRebuild() const { return mModelRebuild; }
    // The first draw after a change has made the mesh again.
    void MarkDrawn() { mGeometryChanged = mModelRebuild = false; }

    void PostOccupantMessage(uint32 type, uint32 extra) override;

    const tVertexList& GetWall(uint32 i) const { return mWalls[i & 3]; }
    uint32 GetWallCount() const { return mWallCount; }
    const tVertexList& GetFloor() const { return mFloor; }
    void SetTrench(uint32 wallCount, const tVertexList walls[4], const tVertexList& floor);
    float GetFloorHeight() const { return mFloorHeight; }
    void SetFloorHeight(float h) { mFloorHeight = h; }
    uint32 GetReserved() const { return mReserved; }

    bool Write(cIKWOStream& stream) const override;
    // Versions other than 3, wall counts above 4, lists beyond the bytes left and non-finite
    // values are refused by name (GetReadError); the underground fields are then left as they were.
    bool Read(cIKWIStream& stream) override;

protected:
    uint32 mKind;
    uint32 mNetworkType;
    uint8 mDrawFlags = 0;
    uint8 mDrawSecond = 0;
    float mDrawAlpha = 1.0f;
    uint32 mWallCount = 0;
    tVertexList mWalls[4];
    tVertexList mFloor;
    tVertexList mHighlight;
    float mMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32 mCellX = 0;
    int32 mCellZ = 0;
    bool mFlipQuad = false;
    bool mHideFirst = false;
    bool mHideSecond = false;
    float mTerrainHeights[4] = {0, 0, 0, 0};
    float mFloorHeight = 0;
    uint32 mReserved = 0;
    bool mGeometryChanged = false;
    bool mModelRebuild = false;
};

// The underground piece of `kind` in cell (x, z) of the occupant manager, with a reference; null
// when there is none (or no occupant manager).
cVX9UndergroundOccupant* VX9FindUndergroundOccupant(int32 x, int32 z, uint32 kind);
