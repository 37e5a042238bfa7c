// The common implementation of every occupant kind: type, flags, highlight, removal locks, the
// occupant manager's cell box, the placeable object and the exemplar-backed properties, with the
// messages that announce an occupant's life and its stored form.
//
// The shared state packs into a few bytes, since cities hold occupants by the hundred thousand.
// The two removal-lock counters are 16 bits each in memory, so that they cannot wrap while locks
// are held; the stored form keeps a byte for each (held at 255).
//
// Stored form, version 4: u16 version, u16 locks (high byte: mask 0x1, low byte: mask 0x2), u8
// highlight, u8 flags without the run-time bits 0x02 and 0x20, u32 type, 4 x u8 manager box, then
// the exemplar property holder's record.
#pragma once

#include <atomic>
#include <vector>

#include "occupants/vx9_occupant_interface.h"
#include "props/vx_exemplar_property_holder.h"
#include "util/io/kw_stream.h"

class cKWPersistResourceKey;

inline constexpr uint32 kVX9OccupantTypeDefault = 0x74758925;

class cVX9Occupant : public cIVX9Occupant, public cIKWSerializable, public cVXExemplarPropertyHolder {
public:
    static constexpr uint16 kVersion = 4;

    cVX9Occupant() = default;
    ~cVX9Occupant() override;
    cVX9Occupant(const cVX9Occupant&) = delete;
    cVX9Occupant& operator=(const cVX9Occupant&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVXExemplarPropertyHolder::AddRef(); }
    uint32 Release() override { return cVXExemplarPropertyHolder::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const override { return (mState & kStateInitialised) != 0; }
    cIVXPropertyHolder* AsPropertyHolder() override { return this; }
    uint32 GetType() const override { return mType; }
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override {}
    void GetBoundingBox(float min[3], float max[3]) const override;
    void GetBoundingCityCells(VX9Rect<int32>& cells) const override;
    void SetRemovalFlags(int32 mask) override;
    void UnsetRemovalFlags(int32 mask) override;
    bool CanRemove(int32 mask) const override;
    void PostOccupantMessage(uint32 type, uint32 extra) override;
    int32 GetHighlight() const override { return mState >> 4; }
    void SetHighlight(int32 level, bool notify) override;
    void SetVisibility(bool visible, bool notify) override;
    cIVX93DPlaceableObject* GetPlaceableObject() const override {
        return mPlaceable.load(std::memory_order_acquire);
    }
    cIVX93DPlaceableObject* GetOrCreatePlaceableObject() override;
    void SetPlaceableObject(cIVX93DPlaceableObject* object) override;
    bool IsOccupantGroup(uint32 group) const override;
    void AddOccupantGroup(uint32 group) override;
    bool GetOccupantGroups(std::set<uint32>& out) const override;
    bool GetOccupantManagerBBox(uint8 out[4]) const override;
    void SetOccupantManagerBBox(const uint8 in[4]) override;
    bool GetLotTag(uint32& tag) const override { return false; }
    void SetLotTag(uint32 tag) override {}
    void SetFlag(uint32 bits) override;
    void SetAllFlags(uint32 flags) override {
        mFlags.store(static_cast<uint8>(flags), std::memory_order_relaxed);
    }
    void ClearFlag(uint32 bits) override;
    bool IsFlagSet(uint32 bits) const override {
        return (mFlags.load(std::memory_order_relaxed) & bits) == bits;
    }
    uint32 GetFlags() const override { return mFlags.load(std::memory_order_relaxed); }

    // Changes to the own property table take the occupant property lock, since the model loader's
    // worker may be looking up this occupant's model keys meanwhile.
    using cVXExemplarPropertyHolder::AddProperty;
    bool AddProperty(cIVXProperty* property, bool notify) override;
    bool RemoveProperty(uint32 id, bool notify) override;
    bool RemoveAllProperties(bool notify) override;
    bool CompactProperties() override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The occupant groups listed by the exemplar at `key` (fetched from the resource manager).
    static bool IsOccupantGroup(const cKWPersistResourceKey& key, uint32 group);
    static void GetOccupantGroups(const cKWPersistResourceKey& key, std::vector<uint32>& out);

    uint16 GetRemovalLockCount(int32 mask) const { return mask & 1 ? mLocksMask1 : mLocksMask2; }

protected:
    static constexpr uint8 kStateInitialised = 0x01;
    static constexpr uint8 kStateLoaded = 0x02;
    static constexpr uint8 kSavedFlagsMask = 0xDD;

    uint32 mType = kVX9OccupantTypeDefault;
    uint8 mManagerBox[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint16 mLocksMask1 = 0;
    uint16 mLocksMask2 = 0;
    uint8 mState = 0; // bit 0 initialised, bit 1 loaded, bits 4-7 highlight
    // Changed on the main thread only; atomic because the model loader's worker reads the flags of
    // the occupants it walks while the main thread shows and hides them.
    std::atomic<uint8> mFlags{kVX9OccupantFlagVisible};
    // One reference. Made and replaced on the main thread; published with release order because the
    // model loader's worker reads the object of an occupant it walks, which may be made meanwhile.
    std::atomic<cIVX93DPlaceableObject*> mPlaceable{nullptr};
};

// The object model's maker of the base class (class id 0xA9BC9AB6): a new occupant with a reference
// count of 0, seen through its occupant face.
cIKWUnknown* KWCOM_CreatecVX9Occupant();
uint32 KWCOM_cVX9OccupantCLSID();
