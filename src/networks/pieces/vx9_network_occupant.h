// One cell of a road, rail, pipe or other network placed in the city: its quad over the cell (four
// corners with heights, colours and texture coordinates), the network piece it shows, its edge
// types per network, its add-on triangles, its flag word and the properties only some pieces
// carry (connection-node edge types, passage ceiling, one-way directions, the origin of the
// multi-cell structure it belongs to, the mark of a piece to convert at city start).
//
// The flag word holds the network types present in bits 0-12 (bit t for type t) and the piece's
// own bits above them (kVX9NetworkPiece...). The path table, translucency and lighting bits are
// rebuilt at run time and never kept in a saved city.
//
// Stored form, version 8 (versions 4 to 7 are brought up to date while reading): u16 version, the
// occupant base record, the transform, 4 x (x, y, z, u, v as f32, R, G, B, A as u8), u32 piece id,
// u8 variation, u32 under-texture, u8 rotation and flip, the edge store record, u32 add-on part
// count n, n x (u32 texture, 3 vertices as the corners), 6 x f32 box (min x, max x, min y, max y,
// min z, max z), u32 flags, u32 path id override, 3 x u32 path info key, s64 cost of demolition.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/pieces/vx9_edge_connection_store.h"
#include "networks/pieces/vx9_network_piece_transform.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "occupants/vx9_occupant.h"
#include "render/interfaces/vx9_renderer_interface.h"

inline constexpr uint32 kIVX9NetworkPieceAltIID = 0xA9764C8C; // answered by the network manager too

// The piece's own bits of its flag word.
inline constexpr uint32 kVX9NetworkPiecePathTableFilled = 0x2000;
inline constexpr uint32 kVX9NetworkPieceTranslucent = 0x4000;
inline constexpr uint32 kVX9NetworkPieceLightingDone = 0x8000;
inline constexpr uint32 kVX9NetworkPieceBridge = 0x40000;
inline constexpr uint32 kVX9NetworkPieceTunnel = 0x80000;
inline constexpr uint32 kVX9NetworkPieceMultiCell = 0x100000;
inline constexpr uint32 kVX9NetworkPieceConnectionNode = 0x200000;
inline constexpr uint32 kVX9NetworkPieceImmovable = 0x400000;
inline constexpr uint32 kVX9NetworkPieceReapplied = 0x800000;
inline constexpr uint32 kVX9NetworkPieceOtherDiagonal = 0x1000000;
inline constexpr uint32 kVX9NetworkPieceFirstTriangle = 0x2000000;
inline constexpr uint32 kVX9NetworkPieceSecondTriangle = 0x4000000;
inline constexpr uint32 kVX9NetworkPieceHiddenGround = 0x8000000;
inline constexpr uint32 kVX9NetworkPieceUsable = 0x10000000;
inline constexpr uint32 kVX9NetworkPieceSupportPylon = 0x40000000;
inline constexpr uint32 kVX9NetworkPiecePreview = 0x80000000;
inline constexpr uint32 kVX9NetworkPieceRunTimeFlags =
    kVX9NetworkPiecePathTableFilled | kVX9NetworkPieceTranslucent | kVX9NetworkPieceLightingDone;
inline constexpr uint32 kVX9NetworkPieceNewFlags = kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle;

// The piece's own properties.
inline constexpr uint32 kVX9PropertyPrebuiltModelAdded = 0x4835C6A6;
inline constexpr uint32 kVX9PropertyConnectionNodeEdgeTypes = 0x4835C6A7;
inline constexpr uint32 kVX9PropertyPassageCeiling = 0x4835C6A8;
inline constexpr uint32 kVX9PropertyConnectionPathIdOverride = 0x4835C6A9;
inline constexpr uint32 kVX9PropertyOneWayDirections = 0x4835C6AA;
inline constexpr uint32 kVX9PropertyComplexPieceOrigin = 0x4835C6AB;
inline constexpr uint32 kVX9PropertyRetrofitMark = 0x4835C6AC;
// Every network piece answers that it has this property, whatever its holder keeps.
inline constexpr uint32 kVX9PropertyAlwaysOnNetworkPiece = 0x88696402;

// Messages the piece posts.
inline constexpr uint32 kVX9MsgNetworkPieceUsable = 0x89D3E9F3;   // data 1: 1 usable, 0 no longer
inline constexpr uint32 kVX9MsgNetworkPieceLit = 0x09D8E0B6;
inline constexpr uint32 kVX9MsgOccupantAppearance = 0x99EF1145;

class cIVX9LightingManager;
class cY3DTextureBinding;

class cVX9NetworkOccupant : public cIVX9NetworkOccupant, public cVX9Occupant {
public:
    static constexpr uint16 kVersion = 8;
    static constexpr uint16 kOldestVersion = 4;
    static constexpr float kCellSize = 16.0f;

    // A corner as the renderer draws it: position, colour bytes, texture coordinates.
    using tVertex = VX9ColouredVertex;
    struct tAddOnPart {
        uint32 texture = 0;
        tVertex vertices[3];
        bool operator==(const tAddOnPart&) const = default;
    };

    cVX9NetworkOccupant();
    ~cVX9NetworkOccupant() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    // The face other components see.
    uint32 GetNetworkFlag() const override { return mFlags32; }
    uint32 GetNetworkPieceFlags() const override { return mFlags32; }
    uint32 GetActiveEdges() const override { return VX9ActiveEdges(mEdges.GetEdgeTypeConfig()); }
    bool IsLit() const override { return HasAnyNetworkFlag(kVX9NetworkPieceFlagLit); }

    // Life. Init(corners) copies the four corner positions and computes the box.
    bool Init() override;
    virtual bool Init(const float corners[4][3]);
    bool Shutdown() override { return cVX9Occupant::Shutdown(); }
    bool IsManagedGlobally() const override { return false; }
    cIVX9Occupant* AsOccupant() override { return this; }

    // The flag word. Setting the usable bit on a placed piece and clearing it on any piece posts
    // the usable message; the translucent bit turns translucency on and off.
    bool HasNetworkFlag(uint32 mask) const { return (mFlags32 & mask) == mask; }
    bool HasAnyNetworkFlag(uint32 mask) const { return (mFlags32 & mask) != 0; }
    virtual void SetNetworkFlag(uint32 mask);
    virtual void ClearNetworkFlag(uint32 mask);
    bool IsImmovable() const { return HasNetworkFlag(kVX9NetworkPieceImmovable); }
    void SetImmovable(bool on) { on ? SetNetworkFlag(kVX9NetworkPieceImmovable) : ClearNetworkFlag(kVX9NetworkPieceImmovable); }
    bool IsUsable() const { return HasNetworkFlag(kVX9NetworkPieceUsable); }
    void SetUsable(bool on) { on ? SetNetworkFlag(kVX9NetworkPieceUsable) : ClearNetworkFlag(kVX9NetworkPieceUsable); }
    bool IsPlaced() const override { return (GetFlags() & 0x1) != 0; }
    bool IsOfType(uint32 type) const { return type < kVX9NetworkTypeCount && HasNetworkFlag(VX9FlagForNetworkType(type)); }
    bool IsSupportPylonPresent() const { return HasNetworkFlag(kVX9NetworkPieceSupportPylon); }
    // Only pieces that can be lit change; a change posts the lit message.
    virtual void SetLit(bool lit);
    virtual bool CanBeLit() const { return false; }
    void MarkLightingUpdateNeeded() { ClearNetworkFlag(kVX9NetworkPieceLightingDone); }
    // Changes the translucent alpha of the corners and announces the new look.
    virtual void SetTranslucency(bool on, uint8 alpha);

    // The piece shown.
    uint32 PieceId() const override { return mPieceId; }
    uint8 GetRotation() const { return mRotationFlip & 0x7F; }
    bool GetFlip() const { return (mRotationFlip & 0x80) != 0; }
    uint8 GetRotationAndFlip() const override { return mRotationFlip; }
    void SetRotationAndFlip(uint8 value) { mRotationFlip = value; }
    uint8 GetVariation() const { return mVariation; }
    void SetVariation(uint8 variation);
    uint32 GetUnderTexture() const { return mUnderTexture; }
    void SetUnderTexture(uint32 id);
    // Chooses the piece and its turn (quarter turns above 3 are taken modulo 4): both triangles are
    // drawn (unless the piece is a connection node), the paths are dropped, the corners get their
    // texture coordinates and are opaque again.
    void SetQuadDraw(uint32 pieceId, uint8 rotationAndFlip);
    void SetTextureCoordinates(uint8 rotationAndFlip);
    void AddPart(const tAddOnPart& part);
    // A triangle of positions[indices[k]] and uvs[indices[k]], white; the indices must name entries
    // of the caller's arrays.
    void AddPart(const float (*positions)[3], const float (*uvs)[2], const uint32* indices, uint32 texture);
    // The piece id when the quad is drawn, else the first part's texture, else the face id.
    uint32 GetSortValue() const;
    // The surface over the two triangles either side of the corner 0 - corner 2 diagonal.
    bool GetAltitude(float x, float z, float& out) const override;
    // Not normalised: that of the two cell edges meeting at corner 2 where x - x0 >= z - z0, else
    // that of the edges meeting at corner 0.
    bool GetNormal(float x, float z, float out[3]) const override;
    const std::vector<tAddOnPart>& GetParts() const { return mParts; }
    const tVertex& GetCorner(uint32 i) const { return mCorners[i & 3]; }

    // Corner heights (corner 0 at the cell's minimum x and z, 1 at +z, 2 at +x +z, 3 at +x).
    void GetVertexHeights(float out[4]) const override;
    float GetVertexHeight(uint32 i) const { return mCorners[i & 3].y; }
    void SetVertexHeights(const float in[4]);

    // Edge types.
    void SetEdgeTypesFlag(uint32 type, uint32 word) { mEdges.SetEdgeTypeConfig(type, word); }
    uint32 GetEdgeTypesFlag(uint32 type) const override { return mEdges.GetEdgeTypeConfig(type); }
    // Edges 4-7 change nothing (the word is stored back as it was).
    void SetEdgeType(uint32 type, uint32 edge, uint8 value);
    uint32 GetActiveEdgesForType(uint32 type) const { return VX9ActiveEdges(GetEdgeTypesFlag(type)); }
    uint32 GetActiveEdgesForTypeNoGroup(uint32 type) const { return VX9ActiveEdgesNoGroup(GetEdgeTypesFlag(type)); }
    uint32 GetGroupedEdges() const { return VX9GroupedEdges(mEdges.GetEdgeTypeConfig()); }
    void SetEdgeStore(const cVX9EdgeConnectionStore& store) { mEdges = store; }
    const cVX9EdgeConnectionStore& GetEdgeStore() const { return mEdges; }
    bool ConnectsToNeighbor(uint32 edge, uint32 type) const override;

    // Properties kept on the piece's own holder; the readers answer false or 0 when absent.
    bool CheckForRetrofit() const;
    void SetRetrofitFlag(bool on);
    bool GetConnectionNodeEdgeTypes(uint32& a, uint32& b) const;
    void SetConnectionNodeEdgeTypes(uint32 a, uint32 b);
    uint32 GetConnectionPathIDOverride() const;
    void SetConnectionPathIDOverride(uint32 id);
    bool GetPassageCeiling(float& h) const;
    void SetPassageCeiling(float h);
    uint8 GetOneWayDirections() const;
    void SetOneWayDirections(uint8 directions);
    bool GetComplexPieceOrigin(uint32& x, uint32& z) const;
    void SetComplexPieceOrigin(uint32 x, uint32 z);
    bool IsPartOfTheSameStructure(const cVX9NetworkOccupant& other) const;
    bool HasProperty(uint32 id) const override;

    // Paths: no piece holds path information of its own until the traffic paths exist; the table
    // of connections is filled from the path source (vx9_network_piece_paths.h) before the first
    // answer after any change.
    cIVX9PathInfo* GetPathInfo() const override { return nullptr; }
    void ReleasePathInfo() { ClearNetworkFlag(kVX9NetworkPiecePathTableFilled); }
    // The number of connections of a path type (0-7) from `entry` to `exit` (edges 0-3; 255 any
    // edge); 0 for anything else.
    uint32 PathConnectionExists(uint32 type, uint8 entry, uint8 exit) override;
    // Marks the table filled; an entry of 255 (or a type or edge out of range) adds no connection.
    void AddPathConnection(uint32 type, uint8 entry, uint8 exit);
    void SetPathIDOverride(uint32 id) { mPathIdOverride = id; }
    uint32 GetPathIDOverride() const { return mPathIdOverride; }

    bool IsIntersection() const;
    // The cell under corner 0.
    void GetOccupiedCell(uint32& x, uint32& z) const;
    int64 GetCostOfDemolition() const override { return mCostOfDemolition; }
    void SetCostOfDemolition(int64 cost) { mCostOfDemolition = cost; }

    // Geometry: the mean x and z of the corners at the highest corner y; the box of the corners
    // and parts.
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override {}
    void GetBoundingBox(float min[3], float max[3]) const override;
    virtual void ComputeBoundingBox(float min[3], float max[3]) const;
    const tVX9NetworkPieceTransform& GetTransform() const { return mTransform; }
    void SetTransform(const tVX9NetworkPieceTransform& t) { mTransform = t; }

    // ---- Drawing (through the city renderer, QP::spRenderer) ----
    // The piece as the model the renderer draws: its own quad and parts in world space. A plain
    // piece hands out only that, whatever the view.
    void GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity,
                           int32& count) override;
    cIY3DModelInstance* AsModelInstance() { return &mModel; }
    // The quad (under-texture, then the piece's texture; none at all while the piece's texture is
    // missing), the one-way arrow and the add-on parts; lit again first when the lighting is stale.
    // Always true.
    virtual bool Draw(VX9DrawContext* context, bool highlight);
    // Bakes the light at each corner and on each part into the vertex colours.
    virtual void UpdateLighting(cIVX9LightingManager* lighting);
    // The piece's box, raised by 0.1, against the pick ray.
    bool Pick(cVX9PickContext* context);

    // The network textures all pieces share, by zoom-adjusted key; a missing texture is kept as
    // missing and not asked for again until the zoom changes. Borrowed bindings.
    static cY3DTextureBinding* GetTexture(uint32 id, uint32 fallbackId);
    static void ChangeZoomLevel(int32 zoom);
    static int32 GetTextureZoom();
    // Lets every binding go (at a zoom change and when the application shuts down).
    static void ReleaseTextures();

    bool Write(cIKWOStream& stream) const override;
    // A refused record (a version outside 4-8, a count beyond the bytes left, a rotation above 3,
    // a non-finite height, box or position) leaves the fields after the occupant base as they were
    // and names what was wrong in GetReadError().
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;
    const std::string& GetReadError() const { return mReadError; }

protected:
    // The model-instance face of the piece: its counts are the piece's.
    class cPieceModel final : public cIY3DModelInstance {
    public:
        explicit cPieceModel(cVX9NetworkOccupant* piece) : mPiece(piece) {}
        bool QueryInterface(uint32 iid, void** out) override;
        uint32 AddRef() override { return mPiece->AddRef(); }
        uint32 Release() override { return mPiece->Release(); }
        cIKWUnknown* GetOwner() const override { return static_cast<cIVX9Occupant*>(mPiece); }
        void SetOwner(cIKWUnknown*) override {}
        void* GetCustomData() const override { return mCustomData; }
        void SetCustomData(void* data) override { mCustomData = data; }
        void GetBounds(cY3DBoundingBox& box) const override { GetWorldBounds(box); }
        void GetWorldBounds(cY3DBoundingBox& box) const override;
        void GetTransform(cY3DTransform& t) const override;
        void SetTransform(const cY3DTransform&) override {}
        bool Pick(cVX9PickContext* context) override { return mPiece->Pick(context); }
        bool Draw(VX9DrawContext* context, bool highlight) override { return mPiece->Draw(context, highlight); }
        int32 GetProperties() const override { return mProperties; }
        void SetProperties(int32 properties) override { mProperties = properties; }
        VX9DrawAttributes GetDrawAttributes() const override { return mAttributes; }
        void SetDrawAttributes(const VX9DrawAttributes& attributes) override { mAttributes = attributes; }
        void GetSortValue(uint32& value) const override { value = mPiece->GetSortValue(); }
        cIY3DResModel* GetResModel() const override { return nullptr; }

    private:
        cVX9NetworkOccupant* mPiece;
        void* mCustomData = nullptr;
        int32 mProperties = kY3DModelPropertyOpaque;
        VX9DrawAttributes mAttributes;
    };

    void DrawQuad(cIVX93DRender* renderer, VX9DrawContext* context, cY3DTextureBinding* texture, uint64 state,
                  bool highlight);
    void DrawOneWayArrow(cIVX93DRender* renderer, VX9DrawContext* context, bool highlight, uint64 restoreState,
                         uint8 directions);
    void PostAppearance();
    void PostUsable(uint32 data1);
    bool Fail(std::string what);
    // The fields of the network piece record after the occupant base, for the prebuilt piece's
    // record too.
    bool ReadPieceFields(cIKWIStream& stream, uint16 version);

    tVX9NetworkPieceTransform mTransform;
    tVertex mCorners[4];
    uint32 mPieceId = 0;
    uint32 mUnderTexture = 0;
    uint8 mRotationFlip = 0;
    uint8 mVariation = 0;
    cVX9EdgeConnectionStore mEdges;
    std::vector<tAddOnPart> mParts;
    float mBoxMin[3] = {0, 0, 0};
    float mBoxMax[3] = {0, 0, 0};
    uint32 mFlags32 = kVX9NetworkPieceNewFlags;
    uint8 mPathTable[32] = {};
    uint32 mPathIdOverride = 0;
    float mPathOffset[2] = {0, 0};
    int64 mCostOfDemolition = 0;
    std::string mReadError;
    cPieceModel mModel{this};
    // The shared bindings of the quad (borrowed), valid while the generation is the cache's.
    cY3DTextureBinding* mOwnBinding = nullptr;
    cY3DTextureBinding* mUnderBinding = nullptr;
    uint32 mTextureGeneration = 0;
};

// The object model's makers (class id 0xC9C05C6E): a new piece seen through its occupant face,
// with a reference count of 0.
cIKWUnknown* KWCOM_CreatecVX9NetworkOccupant();
uint32 KWCOM_cVX9NetworkOccupantCLSID();
