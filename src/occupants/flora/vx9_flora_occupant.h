// Every tree or plant of the city: its type, lot tag, base point, dates, growth state and
// orientation. Its size and look come from the shared data of its flora type, attached on demand
// from the flora simulator; the type's exemplar becomes the plant's default exemplar.
//
// Stored form, version 3: u16 version, the occupant base record, u32 flora type, 3 x f32 position,
// u32 birth date, u32 last seeding date, s8 state, u8 orientation, u32 lot tag. The shared data is
// not stored; it is attached again at the first bounding-box query.
#pragma once

#include "occupants/flora/vx9_flora_occupant_interface.h"
#include "occupants/vx9_occupant.h"
#include "util/data/jn_fast_allocator.h"

inline constexpr uint32 kVX9FloraNoLotTag = 0xFFFFFFFF;

class cVX9FloraOccupant : public cIVX9FloraOccupant, public cVX9Occupant {
public:
    static constexpr uint16 kVersion = 3;

    cVX9FloraOccupant();
    ~cVX9FloraOccupant() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    cIVX9Occupant* AsOccupant() override { return this; }
    uint32 GetFloraType() const override { return mFloraType; }
    void SetFloraType(uint32 type) override { mFloraType = type; }
    uint32 GetBirthDate() const override { return mBirthDate; }
    void SetBirthDate(uint32 date) override { mBirthDate = date; }
    uint32 GetLastSeedingDate() const override { return mLastSeedingDate; }
    void SetLastSeedingDate(uint32 date) override { mLastSeedingDate = date; }
    int32 GetState() const override { return mState; }
    void SetState(int32 state) override { mState = static_cast<int8>(state); }
    uint32 GetOrientation() const override { return mOrientation; }
    void SetOrientation(uint32 orientation) override { mOrientation = static_cast<uint8>(orientation); }
    void SetStaticFloraData(cVX9StaticFloraData* data) override;
    cVX9StaticFloraData* GetStaticFloraData() const { return mStaticData; }

    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override;
    // (x - r, y, z - r) to (x + r, y + h, z + r) with the half-width r and height h of the type's
    // data, 1 and 1 without any.
    void GetBoundingBox(float min[3], float max[3]) const override;
    bool GetLotTag(uint32& tag) const override;
    void SetLotTag(uint32 tag) override { mLotTag = tag; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

private:
    static cJNFastAllocator<cVX9FloraOccupant> sAllocator;

    uint32 mFloraType = 0;
    uint32 mLotTag = kVX9FloraNoLotTag;
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    uint32 mBirthDate = 0;
    uint32 mLastSeedingDate = 0;
    cVX9StaticFloraData* mStaticData = nullptr; // one attachment
    int8 mState = 0;
    uint8 mOrientation = 0;
};

// The object model's maker (class id 0xA9C05C85): a new plant seen through its occupant face, with a
// reference count of 0; null when memory is exhausted.
cIKWUnknown* KWCOM_CreatecVX9FloraOccupant();
uint32 KWCOM_cVX9FloraOccupantCLSID();
