// The network tool of the networks under the ground (pipes, subways). Every corner of a new piece
// starts at a fixed depth below the terrain and may sink but never rise above that depth line;
// pieces whose tile rules make them flat keep their four corners at one height; existing pieces
// the new ones connect to may move too, up to four steps away and further along bends. Existing
// pieces of the tool's kind are reused rather than made again. When the terrain changes, the heights
// of the underground pieces in the changed area are solved again, and a piece that can no longer
// stay below the ground is removed.
//
// The concrete tools (pipes, subways) make the pieces (CreateNetworkOccupant) and rebuild their
// geometry; without a subclass no piece is made and every cell is left without one.
//
// Every walk over cells goes through ordered containers and work lists.
#pragma once

#include <map>
#include <vector>

#include "networks/tool/vx9_network_tool.h"

class cVX9UndergroundOccupant;

inline constexpr uint32 kVX9UndergroundDepthProperty = 0xA96E5641;
inline constexpr uint32 kVX9UndergroundPieceDepthProperty = 0x496E564C;
inline constexpr uint32 kVX9UndergroundUsePieceDepthProperty = 0x496E5A36;
inline constexpr uint32 kVX9UndergroundIntersectionHeightProperty = 0x096E5653;

class cVX9UndergroundNetworkTool : public cVX9NetworkTool {
public:
    explicit cVX9UndergroundNetworkTool(uint32 type);
    ~cVX9UndergroundNetworkTool() override;

    bool Init() override;
    bool Shutdown() override;
    // Reads the depth values of the type's placement exemplar; what it lacks stays as it was.
    void ReloadNetworkSpecificInfo(uint32 exemplarInstance);

    // The piece kind of the tool's own pieces (the pipe or subway piece id).
    virtual uint32 NetworkKWIID() const = 0;
    // A new piece for the cell (one reference for the caller), or null.
    virtual cVX9UndergroundOccupant* CreateNetworkOccupant(const cVX9NetworkCellInfo& cell, uint32 classId) = 0;
    // The piece makes its walls, floor and mesh again (`reused`: it stood there before).
    virtual void RebuildGeometry(cVX9UndergroundOccupant& piece, bool reused);

    float DepthBelowTerrain() const { return mDepth; }
    float PieceDepth() const { return mPieceDepth; }
    bool UsePieceDepth() const { return mUsePieceDepth; }
    float PieceIntersectionHeight() const { return mIntersectionHeight; }
    float GetNetworkHeightForTerrainHeight(float h) const { return h - mDepth; }
    // The solved height of a vertex, else the depth line under it.
    float GetUndergroundVertexHt(int32 vertex) const;

    // ---- one drag ----
    // The records of the current drag's cells, their corners at the depth line.
    void CreateUndergroundCellInfos(uint32 type);
    // The records of the current drag with the edges the drag gives them.
    void PrepareDragRecords(uint32 type);
    void InsertUndergroundRangeConstraintsForCell(uint32 id);
    void InsertNetworkSpecificConstraintsForCell(uint32 id);
    // Widens the region the solver may move with the existing pieces connected to the solved ones.
    void PropagateSolvedCellsForSmoothing();
    // Heights of the solved cells (and the pieces they reach); false when there is no solution.
    bool SmoothenUnderground(int32 radius);
    // The cell gets a piece: the one of the tool's kind already there, or a new one. False when
    // none could be made; `found` tells which.
    bool CreateNewUndergroundOccupant(const cVX9NetworkCellInfo& cell, const tSolvedCell& solved,
                                      cJNAutoRefCount<cVX9UndergroundOccupant>& piece, bool& found);
    // Builds every solved cell (placing) at its solved heights.
    uint32 InsertUndergroundPieces();
    // Pieces already there whose corners the solution moved by more than 0.001 are moved.
    uint32 StartPlacing();
    void SetSolvedCells(const std::vector<tSolvedCell>& solved);
    void SetPlacing(bool placing) { mPlacing = placing; }

    // ---- finding pieces ----
    // The last piece of `kind` the occupant manager lists in the cell, with a reference; null when
    // none.
    static cJNAutoRefCount<cVX9UndergroundOccupant> FindUndergroundOccupant(uint32 x, uint32 z, uint32 kind);
    bool TestForAutoConnectOccupant(uint32 x, uint32 z) const;
    static bool IsStraight(const cVX9NetworkCellInfo& cell, uint32 type);

    // ---- the terrain changed ----
    // Solves the heights of the pieces again where their ground moved; the pieces that cannot stay
    // below it are removed. The pieces left in `pieces` are released and the list emptied. Returns
    // the number removed.
    uint32 UpdateUndergroundOccupantTerrainHeights(std::vector<cVX9NetworkOccupant*>& pieces, uint32 type);

    // Record access for checks.
    cVX9NetworkCellInfo* UndergroundCell(uint32 id) { return GetCellInfo(id); }

private:
    float CornerTerrain(const cVX9NetworkCellInfo& cell, int k) const;

    bool mUndergroundInitialized = false;
    float mDepth = 8.0f;
    float mPieceDepth = 3.0f;
    bool mUsePieceDepth = true;
    float mIntersectionHeight = 10.0f;
    std::map<uint32, size_t> mSolvedIndex; // packed cell id -> index in the solved cells
};
