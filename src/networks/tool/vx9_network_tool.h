// The back end of the drawing tool of one network type. The player's drag arrives as anchor
// points; each pass (PlaceAllSegments) turns every segment between two anchors into drag steps and
// dragged cells, checks them (start, reserved cells, what must be demolished, water), plans a cell
// record for each, gives every cell its piece by the type's tile rules (and mixed-type solutions
// where two types share a cell), solves the corner heights under the type's slope and bend limits,
// checks that the ground can carry them, and then either previews the result or builds it: the
// ground moves, what stood in the way is demolished and the pieces go into the occupant manager.
// A pass that cuts the drag short records a failure code (0xF0000001 to 0xF0000008) and leaves no
// valid step.
//
// The later stages of a pass (tunnels, bridges, highway intersections, one-way conflicts,
// neighbour connections, support structures and construction crews) are not part of this tool yet:
// they accept every step and add nothing, and built pieces are usable at once.
//
// Every set and map whose walk decides a result is ordered by packed cell id or vertex id.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "ground/auto_ref_count.h"
#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"
#include "networks/placement/vx9_network_demolition.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "networks/tool/heights/vx9_vertex_ht_constraint_satisfier.h"
#include "networks/tool/vx9_network_world_cache.h"
#include "util/data/jn_geometry.h"

class cIVX9Occupant;
class cIVX9OccupantFilter;
class cVX9NetworkORFilter;
class cVX9NetworkOccupant;
class cVX9NetworkOccupantWithPreBuiltModel;
class cIVXResExemplar;
class cVX9NetworkPreview;
class cVX9NetworkConstructionCrew;
struct cVX9NetworkSupportStructInfo;
class cILNDTerrain;

inline constexpr uint32 kIVX9NetworkToolIID = 0x0A74CA15;

enum : uint32 {
    kVX9NetworkFailStart = 0xF0000001,
    kVX9NetworkFailReserved = 0xF0000002,
    kVX9NetworkFailBridge = 0xF0000003,
    kVX9NetworkFailTunnel = 0xF0000004,
    kVX9NetworkFailIntersection = 0xF0000005,
    kVX9NetworkFailHeights = 0xF0000006,
    kVX9NetworkFailRules = 0xF0000007,
    kVX9NetworkFailTerrain = 0xF0000008,
};
inline constexpr uint32 kVX9NetworkFailureStringGroup = 0x2A592FD1;
inline constexpr int32 kVX9ConnectionNodeVertexOffset = 0x40000000; // beyond any real vertex id

// The price of earth moved: the amount times the cost per unit, rounded half to even at any size
// (never below 0). The price of a drag as shown: the 64-bit sum, saturated to 32 bits.
int64 VX9NetworkEarthCost(float moved, float costPerUnit);
uint32 VX9NetworkSaturatedCost(int64 sum);

// The tool is its own message target (its one face beside the root one).
class cVX9NetworkTool : public cIKWMessageTarget2 {
public:
    static constexpr uint32 kMsgViewChanged = 0xA6B79602;

    struct tSolvedCell {
        uint32 pieceId = 0;
        uint8 orientation = 0;
        uint32 cell = 0;
    };
    struct tDraggedStep {
        uint32 first = 0, last = 0;
        uint32 kind = 0; // 0 regular, 1 bridge, 2 tunnel portal, 3 inside a tunnel
    };
    using tPoint = VX9Point<uint32>;

    explicit cVX9NetworkTool(uint32 type);
    virtual ~cVX9NetworkTool();

    bool QueryInterface(uint32 iid, void** out) override;
    // The view zoom (added to a piece id for its preview texture) follows the view's changes: the
    // first word of the new view settings the message's second pointer points at.
    bool DoMessage(cIKWMessage2* message) override;
    int32 GetViewZoom() const { return mViewZoom; }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    // Takes the terrain, the occupant manager and the city size from the cached pointers; true.
    virtual bool Init();
    virtual bool Shutdown();
    void Reset();
    bool IsInitialized() const { return mInitialized; }
    uint32 NetworkType() const { return mType; }

    // ---- one drag ----
    void SetAnchorPoints(const std::vector<tPoint>& points) { mAnchors = points; }
    const std::vector<tPoint>& GetAnchorPoints() const { return mAnchors; }
    bool DrawNetworkLine(tPoint start, tPoint end, bool snap, uint32 type);
    void PlaceAllSegments(bool placing, bool snap, bool neighbourConnections, uint32 type);
    bool PlaceNetwork(bool placing, bool snap, uint32 type);
    // One piece by id in a cell, at the ground's heights, turned by two quarter turns; usable at
    // once when asked. True when it went into the city.
    bool PlaceNetworkOccupantById(uint32 x, uint32 z, uint32 pieceId, bool usable, uint32 type);
    // A straight network between two cells, for callers outside a drag.
    bool PlaceNetworkOccupants(uint32 x1, uint32 z1, uint32 x2, uint32 z2, bool place, int32 typeOverride);
    void EnablePreviewUpdate(bool on) { mPreviewUpdate = on; }

    const std::vector<tPoint>& GetDraggedCells() const { return mDraggedCells; }
    const std::vector<tDraggedStep>& GetDraggedSteps() const { return mSteps; }
    int32 GetTotalStepCount() const { return mTotalSteps; }
    int32 GetStraightStepCount() const { return mStraightSteps; }
    int32 GetValidStepCount() const { return mValidSteps; }
    void SetValidStepCount(int32 n);
    bool IsRegularStep(uint32 i) const { return i < mSteps.size() && mSteps[i].kind == 0; }
    bool GetLastValidPoint(tPoint& out) const;
    uint32 StraightDirection() const { return mStraightDir; }
    uint32 DiagonalDirection() const { return mDiagonalDir; }
    const std::vector<tSolvedCell>& GetSolvedCells() const { return mSolved; }

    // ---- cost and failure ----
    uint32 GetCostOfSolution() const;
    // What the segments built by the last building pass cost, priced as each was built.
    int64 GetCostOfLastBuild() const { return mBuiltCost; }
    void ClearFailureReason() { mFailure = 0; }
    bool GetFailureState() const { return mFailure != 0; }
    uint32 GetFailureCode() const { return mFailure; }
    // Empty for code 0; the fallback text when the string is missing.
    static std::string GetFailureReasonString(uint32 code);
    std::string GetFailureReasonString() const { return GetFailureReasonString(mFailure); }

    // ---- previews, highlights, records ----
    void ClearCellPreviews();
    void ClearOccupantHighlights();
    cVX9NetworkPreview* GetPreview() const { return mPreview; }
    size_t PreviewOccupantCount() const { return mPreviewOccupants.size(); }
    const tVX9OccupantRefSet& HighlightedOccupants() const { return mHighlighted; }
    cVX9NetworkCellInfo* GetCellInfo(uint32 id);
    cVX9NetworkCellInfo* CreatePlaceholderCellInfo(uint32 x, uint32 z, uint32 type);
    bool OccupantExists(uint32 x, uint32 z, uint32 flags, uint32& edges);
    // Removes the pieces and every piece bound to them, and solves their neighbours again.
    void DestroyOccupantsAndResolve(const std::vector<cIVX9Occupant*>& pieces);
    float GetNetworkVertexHt(int32 vertex) const;
    const tVX9PlacementParams& GetPlacementParams() const { return mParams; }
    int32 CellCountX() const { return mCellsX; }
    int32 CellCountZ() const { return mCellsZ; }

    // ---- stages (public for their own checks) ----
    bool BreakIntoStraightAndDiagSegments(tPoint start, tPoint& end, int32& total, int32& straight,
                                          uint32& straightDir, uint32& diagonalDir, bool& penAlongX, bool snap,
                                          int32 straightPen, int32 diagonalPen) const;
    bool IsTerrainOK(uint32 x, uint32 z) const;
    bool CheckForReservedTiles(uint32 x, uint32 z, uint32 type) const;
    int32 SolveNetwork(int32 type);
    bool SmoothenNetwork(int32 radius);
    bool CanTilesBeSupportedOnTerrain(uint32 type);
    void UpdateTerrainHeights(std::vector<uint32>& changed);
    const std::set<uint32>& SmoothingSet() const { return mSmoothing; }
    // The smoothing radius of the last pass's heights (-1 when none was found).
    int32 LastSmoothingRadius() const { return mLastRadius; }
    const std::set<int32>& FixedVertices() const { return mFixedVertices; }
    cVX9VertexHtConstraintSatisfier& NetworkSatisfier() { return mNetworkHeights; }
    cVX9VertexHtConstraintSatisfier& TerrainSatisfier() { return mTerrainHeights; }
    int32 VertexId(uint32 x, uint32 z) const { return int32(x + z * uint32(mVertsX)); }
    // The one-way value (1 towards +x or +z, 2 towards -x or -z, 0 none) a drag in direction
    // `direction` (eighths of a turn) gives an edge.
    static uint8 OneWayTypeForEdge(uint32 edge, uint32 direction);
    // The support structure of a piece id in the tool's network type; null when it has none.
    const cVX9NetworkSupportStructInfo* GetSupportStructureInfo(uint32 pieceId) const;
    // 0 on the ground, 1 a little above it (walls), 2 higher (a column).
    int32 DetermineSupportType(const cVX9NetworkCellInfo& cell) const;

private:
    friend class cVX9NetworkToolTestAccess;
    friend class cVX9UndergroundNetworkTool;

    bool InCity(int64 x, int64 z) const { return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ; }
    cIVX9NetworkOccupant* NetworkPieceAt(uint32 x, uint32 z) const; // no reference added; null when none
    cVX9NetworkCellInfo* ComputeAndStoreCellInfo(uint32 id);
    void SetVertexIndices(cVX9NetworkCellInfo& cell) const;
    void ComputeDraggedCells(tPoint start, tPoint end, bool penAlongX, uint32 type);
    bool IdentifyStartingConditions(int32& valid) const;
    void CheckForReservedTiles(int32& valid, uint32 type) const;
    bool CheckForGoodTerrain(int32& valid) const;
    int32 UpdateOccupantHighlights(int32 valid);
    void DestroyHilightedOccupants();
    void CreateCellInfosForCurrentPlacementTiles(uint32 type);
    void AssignEdgeMajorTypes(uint32 type);
    void AddGroupingInfo(uint32 type);
    void ResolveOneWayConflicts(uint32 type);
    void BuildSetOfCellsToBeSolved();
    void ExpandToSolveSetBasedOnConnectivity(std::vector<uint32> list, int32 rounds);
    void BuildPaddedNetworkSet(const std::set<uint32>& source, std::set<uint32>& destination, uint32 pad);
    void ApplyNetworkRules(std::set<uint32>& pending, std::set<uint32>& failed, const cVX9TileEvaluator& evaluator,
                           uint32 type);
    void SolveMultiTypeIntersections(std::vector<uint32>& solvedIds, int32 drawn);
    bool SolveMultiTypeSeparation(uint32 cell, uint32 type, uint32& piece, uint8& orientation);
    void AppendSolved(cVX9NetworkCellInfo& cell, uint32 piece, uint8 orientation);
    void ComputeInitialSmoothingSet(int32 radius);
    void InsertRangeConstraintsForCell(uint32 id);
    void InsertSlopeAndSmoothnessConstraintsForCell(uint32 id);
    bool GetCrossSections(const cVX9NetworkCellInfo& cell, uint32 type, uint32 edge, int32 current[2],
                          int32 next[2], int32 previous[2], bool& diagonal);
    void ApplyPlaneConstraintToRegularCells();
    void UpdatePositionChangedPreviewsForPreviousSegments();
    void MarkPositionChangedExistingOccupantsAsNewlySolved();
    void MarkTerrainChangedExistingOccupantsAsNewlySolved(const std::vector<uint32>& changed);
    void InsertOccupantsForSolvedCells(std::vector<cVX9NetworkOccupant*>* out);
    void AddCellPreview(const cVX9NetworkCellInfo& cell, const tSolvedCell& solved);
    void InsertNetworkOccupant(cVX9NetworkCellInfo& cell, const tSolvedCell& solved,
                               std::vector<cVX9NetworkOccupant*>* out);
    void ClearNetworkOccsFromCell(uint32 x, uint32 z);
    // The exemplar of a piece id in an exemplar group (0: the tool's type's), one reference; null
    // when there is none.
    cIVXResExemplar* GetOccupantExemplar(uint32 group, uint32 pieceId) const;
    // A lot's connection piece under a solved cell: kept, given the cell's edges and piece.
    void UpdateConnectionNode(cVX9NetworkCellInfo& cell, cVX9NetworkOccupant& piece, const tSolvedCell& solved);
    // The support model's place under a prebuilt piece of one type; false when the piece gets none.
    bool ChooseSupportModel(const cVX9NetworkCellInfo& cell, const cVX9NetworkOccupantWithPreBuiltModel& piece,
                            uint32 type, uint8 orientation, float offset[3], float& angle) const;
    // A neighbour along x (or z) holds a network type outside `flags`.
    bool AdjacentToOtherTypes(uint32 x, uint32 z, uint32 flags, bool alongX) const;
    // Straight pieces and ends (by their edge word) whose model bends along the other diagonal.
    static bool IsShearedAlongItself(uint32 edges);
    const cVX9NetworkSupportStructInfo* SupportOfCell(const cVX9NetworkCellInfo& cell) const;
    void AddSupportStructuresToPiece(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& cell, uint32 pieceId);
    void SetTerrainHilight();
    float TerrainAltitude(int32 vertex) const;

    uint32 mRefs = 0;
    bool mInitialized = false;
    uint32 mType;
    cVX9NetworkTypeInfo* mInfo = nullptr;
    tVX9PlacementParams mParams;
    uint32 mConnectableMask = 0;
    cJNAutoRefCount<cVX9NetworkORFilter> mFilter;
    cILNDTerrain* mTerrain = nullptr;
    int32 mCellsX = 0, mCellsZ = 0, mVertsX = 1, mVertsZ = 1;
    float mCellWidth = 16.0f;

    cVX9NetworkWorldCache mCache;
    bool mPlacing = false;
    bool mPreviewUpdate = true;
    std::vector<tPoint> mAnchors;
    std::vector<tDraggedStep> mSteps;
    std::vector<tPoint> mDraggedCells;
    std::vector<tPoint> mWalk; // the drag's path, one edge-adjacent cell after another
    int32 mTotalSteps = 0, mStraightSteps = 0, mValidSteps = 0;
    uint32 mStraightDir = 0, mDiagonalDir = 1;
    bool mXMajor = false;
    std::set<uint32> mSolveSet;
    std::vector<tSolvedCell> mSolved;
    std::set<uint32> mSmoothing;
    std::set<int32> mFixedVertices;
    cVX9VertexHtConstraintSatisfier mNetworkHeights;
    cVX9VertexHtConstraintSatisfier mTerrainHeights;
    cVX9NetworkPreview* mPreview = nullptr;
    uint32 mFailure = 0;
    std::unique_ptr<VX9CellRegion<int32>> mDemolitionRegion;
    tVX9OccupantRefSet mHighlighted;
    int64 mDemolitionCost = 0;
    tVX9OccupantRefSet mPreviewOccupants;
    uint32 mInsertFlags = 1;
    int32 mViewZoom = 0;
    int64 mBuiltCost = 0;
    int32 mLastRadius = -1;
    cVX9NetworkConstructionCrew* mCrew = nullptr; // the crew of the building pass under way
};
