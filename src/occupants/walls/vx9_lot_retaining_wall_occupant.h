// The retaining walls of one levelled lot on sloping ground: the lot, its wall type, the edges that
// carry a wall and a fingerprint of each edge's neighbours and terrain, and up to four wall models
// (one per edge) in its placeable object. The class-level operations create the walls of a lot,
// rebuild only the edges whose fingerprint changed, and rebuild the walls of the lots around a lot.
//
// An edge needs a wall when some cell just outside it has no lot or a lot that is not levelled. Its
// fingerprint mixes the pattern of neighbouring lots (those not destroyed) with the altitude of
// every terrain vertex along the edge (rounded to whole units), so any change of either shows; a
// fingerprint is never 0 for an edge that needs a wall.
//
// Stored form, version 2: u16 version, the occupant base record, u32 wall type, s32 edge flags,
// 4 x s32 fingerprints, 3 x f32 position, 3 x f32 size, then the lot as an object reference (saved
// cities only). Reading sets the flag of every edge with a non-zero fingerprint. Wall models are
// not stored.
#pragma once

#include "occupants/vx9_occupant.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant_interface.h"
#include "util/data/jn_fast_allocator.h"
#include "util/data/jn_geometry.h"

class cIVX93DPlaceableObject;
class cJNRandom;
class cVX9LotRetainingWallModel;

// The wall texture data: five texture ids and a float (the texture's repeat length along the wall).
inline constexpr uint32 kVX9PropertyRetainingWallTextures = 0x295961F2;
inline constexpr uint32 kVX9PropertyRetainingWallRepeat = 0x295961F3;
// Taken when neither the wall type nor the default wall exemplar gives a repeat length.
inline constexpr float kVX9DefaultRetainingWallRepeat = 4.0f;

class cVX9LotRetainingWallOccupant : public cIVX9LotRetainingWallOccupant, public cVX9Occupant {
public:
    static constexpr uint16 kVersion = 2;

    cVX9LotRetainingWallOccupant();
    ~cVX9LotRetainingWallOccupant() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    cIVX9Occupant* AsOccupant() override { return this; }
    bool SetSize(const float size[3]) override;
    cIVX9Lot* GetLot() const override { return mLot; }
    void SetLot(cIVX9Lot* lot) override;
    int32 GetEdgeFlags() const override { return mEdgeFlags; }
    void SetEdgeFlags(int32 flags) override { mEdgeFlags = flags; }
    void GetEdgeHashArray(int32 out[4]) const override;
    void SetEdgeHashArray(const int32 in[4]) override;
    uint32 GetRetainingWallType() const override { return mWallType; }
    void SetRetainingWallType(uint32 type) override { mWallType = type; }

    bool Shutdown() override;
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override;
    // (x - width/2, y - height, z - depth/2) to (x + width/2, y, z + depth/2).
    void GetBoundingBox(float min[3], float max[3]) const override;

    bool Write(cIKWOStream& stream) const override;
    // Reads the whole record before anything changes.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // With `add`: makes, initialises and files the wall occupant of a levelled lot that has an edge
    // needing a wall and marks the lot (flag 0x4); true when the wall was filed. False, with nothing
    // filed and the lot unmarked, when the lot is not levelled, no edge needs a wall, the wall type
    // cannot be loaded or there is no occupant manager to take it. Without `add`: removes the lot's
    // wall occupant (true when one was removed) and unmarks the lot.
    static bool AddRetainingWallOccupant(cIVX9Lot* lot, bool add);
    // Follows a change of the lot's surroundings: edges whose fingerprint changed lose their model
    // and get a new one where a wall is still needed; a lot without walls gets them when needed.
    static void UpdateRetainingWalls(cIVX9Lot* lot);
    // UpdateRetainingWalls on every lot around `lot` (not on `lot` itself).
    static void UpdateSurroundingRetainingWalls(cIVX9Lot* lot);
    // With `add`, a model for every edge whose flag is set; without, all models go.
    static void AddRetainingWallModels(cIVX9Occupant* wallOccupant, bool add, bool insert);
    static bool AddRetainingWallModel(cIVX9Occupant* wallOccupant, cIVX9LotRetainingWallOccupant* wall, int32 edge,
                                      bool add, bool insert);
    // The model of the edge among the first 16 models, with a reference added.
    static bool FindRetainingWallModel(cIVX93DPlaceableObject* placeable, int32 edge,
                                       cVX9LotRetainingWallModel*& model);
    // The fingerprints of the four edges and the highest vertex (at least altitude + 0.1); true when
    // some edge needs a wall and has vertices.
    static bool GetLotWallEdgeFlags(cIVX9Lot* lot, float altitude, const VX9Rect<int32>& cells,
                                    int32 fingerprints[4], float& top);
    // One of the lot configuration's wall types, chosen at random; 0 without any.
    static uint32 GetRetainingWallType(cIVX9Lot* lot);
    // The generator of wall types, seeded from the clock at first use.
    static cJNRandom& Random();

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    static cJNFastAllocator<cVX9LotRetainingWallOccupant> sAllocator;

    uint32 mWallType = 0;
    cIVX9Lot* mLot = nullptr; // one reference
    int32 mEdgeFlags = 0;
    int32 mFingerprints[4] = {0, 0, 0, 0};
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mSize[3] = {0.0f, 0.0f, 0.0f};
};

// The object model's maker (class id 0x49C05C9F): a new wall occupant seen through its occupant
// face, with a reference count of 0; null when memory is exhausted.
cIKWUnknown* KWCOM_CreatecVX9LotRetainingWallOccupant();
uint32 KWCOM_cVX9LotRetainingWallOccupantCLSID();
