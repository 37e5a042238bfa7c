// The ground textures of one lot: the list of cell texture entries, the box over them and the usage
// code its owner gives it. For drawing it keeps one cell texture model per entry in its placeable
// object; setting entries for the same cells updates those models in place instead of rebuilding
// them. Frames chosen at random (frame 255) are drawn once, when the entries are set, from a
// class-wide generator; frame counts of textures are cached per texture id.
//
// Stored form, version 2: u16 version, the occupant base record, 2 x 3 x f32 box, s8 usage, u32
// entry count, then per entry u32 texture id and u8 x, z, rotation, mirror, red, green, blue,
// alpha, combine mode, frame. Models are not stored.
#pragma once

#include <vector>

#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/vx9_occupant.h"
#include "util/data/jn_fast_allocator.h"

class cJNRandom;

class cVX9LotBaseTextureOccupant : public cIVX9LotBaseTextureOccupant, public cVX9Occupant {
public:
    using Entry = LotBaseTextureSpecification;
    static constexpr uint16 kVersion = 2;
    static constexpr uint32 kStoredEntryBytes = 14;

    cVX9LotBaseTextureOccupant();
    ~cVX9LotBaseTextureOccupant() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    cIVX9Occupant* AsOccupant() override { return this; }
    int32 GetUsage() const override { return mUsage; }
    void SetUsage(int32 usage) override { mUsage = static_cast<int8>(usage); }
    int32 GetCellCoverage(std::vector<VX9Point<int32>>& cells, std::vector<bool>* opaque) const override;
    bool IsCellCovered(int32 x, int32 z, bool* opaque) const override;
    void SetTextureSpecification(const Entry* entries, uint32 count, bool* boxChanged) override;
    void UpdateVertexAltitudes(bool refile, bool force, bool* boxChanged) override;
    void LoadModels(bool setVisibility) override;
    void UnloadModels() override;

    const std::vector<Entry>& GetEntries() const { return mEntries; }

    bool Shutdown() override;
    // The centre of the box.
    void GetPosition(float out[3]) const override;
    void GetBoundingBox(float min[3], float max[3]) const override;
    void SetAllFlags(uint32 flags) override;

    bool Write(cIKWOStream& stream) const override;
    // Reads the whole record before anything changes; a count the record cannot hold, a short
    // record or another version fails and leaves the entries and box as they were.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The number of frames of a lot texture (1 without a binding), cached per texture id.
    static uint32 GetFrameCountInLotBaseTexture(uint32 textureId);
    // Forgets the cached frame counts (the textures changed).
    static void ClearFrameCounts();
    // The generator of random frames, seeded from the clock at first use.
    static cJNRandom& Random();

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    void CalculateBoundingBox(bool* boxChanged);
    void UpdateExistingModels(bool change);

    static cJNFastAllocator<cVX9LotBaseTextureOccupant> sAllocator;

    float mBoxMin[3] = {0.0f, 0.0f, 0.0f};
    float mBoxMax[3] = {0.0f, 0.0f, 0.0f};
    int8 mUsage = 0;
    std::vector<Entry> mEntries;
};

// The object model's maker (class id 0xC97F987C): a new occupant seen through its occupant face,
// with a reference count of 0; null when memory is exhausted.
cIKWUnknown* KWCOM_CreatecVX9LotBaseTextureOccupant();
uint32 KWCOM_cVX9LotBaseTextureOccupantCLSID();
