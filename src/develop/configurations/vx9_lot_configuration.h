// cVX9LotConfiguration: a lot template, read from its exemplar (exemplar type 0x6534284A, group
// 0xA8FBD372, instance = its id): size, the zones, wealths and purposes it suits, slopes, growth
// stage, families, the objects laid out on it, retaining walls and fences.
//
// Two forms are read: format 2, and format 1, whose objects have no tag (each gets a fresh one).
// Loading never writes the template back. Objects are properties 0x88EDC900 upward, each an array
// of u32: type, flags, rotation (bit 31 mirrored), position x, y, z, minimum x, z, maximum x, z in
// fixed point (× 65536), the resource word, the object tag (format 2), then the ids. Objects other
// than buildings whose detail level (flags bits 0x30) is not below the detail asked for are left
// out; objects are kept 0.04 inside the lot.
//
// Fences (0x88EDC797) are [n, n fence ids, m, m × (x1, z1, x2, z2)], read only as far as the array
// goes.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/data/jn_geometry.h"

class cIVXPropertyHolder;

inline constexpr uint32 kVX9LotConfigurationGroup = 0xA8FBD372;
inline constexpr uint32 kIVX9LotConfigurationIID = 0x68EDBEBC;

// Object kinds of a lot configuration besides props and flora.
inline constexpr uint8 kVX9LotObjectKindBuilding = 0;
inline constexpr uint8 kVX9LotObjectKindBaseTexture = 2;
inline constexpr uint8 kVX9LotObjectKindFoundation = 3;
inline constexpr uint8 kVX9LotObjectKindWater = 5;
inline constexpr uint8 kVX9LotObjectKindTerrain = 6;
inline constexpr uint8 kVX9LotObjectKindNetwork = 7;

class cVX9LotConfiguration final : public cIVX9LotConfiguration {
public:
    static constexpr uint8 kFormat = 2;
    static constexpr uint32 kFirstObjectProperty = 0x88EDC900;
    static constexpr uint32 kObjectPropertyEnd = 0x88EDCE00;

    cVX9LotConfiguration() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    // Reads the exemplar of the key through the resource manager; false, and the template empty,
    // when it is missing or has no format.
    bool Load(const cKWPersistResourceKey& key, uint8 detail);
    // Reads the template from a property holder (the exemplar's).
    bool LoadFromPropertyHolder(const cIVXPropertyHolder* holder, uint32 id, uint8 detail);
    // Writes the template as format 2; every property the holder had goes first.
    bool SaveToPropertyHolder(cIVXPropertyHolder* holder);
    bool Shutdown();

    uint32 GetID() const override { return mID; }
    void SetID(uint32 id) { mID = id; }
    const std::string& GetName() const { return mName; }
    bool BelongsToFamily(uint32 family) const;
    const std::vector<uint32>& GetFamilyIDArray() const { return mFamilies; }
    void GetSize(uint32& width, uint32& depth) const {
        width = mWidth;
        depth = mDepth;
    }
    void SetSize(uint8 width, uint8 depth) {
        mWidth = width;
        mDepth = depth;
    }
    float GetMaximumSlope() const { return mMaxSlope; }
    float GetMinimumSlope() const { return mMinSlope; }
    float GetMaximumSlopeBeforeFoundation() const { return mMaxSlopeBeforeFoundation; }
    uint8 GetGrowthStage() const { return mGrowthStage; }
    bool IsCompatibleWithWater() const { return mWater; }
    bool IsCompatibleWithZoneType(int32 zone) const override { return zone >= 0 && zone < 16 && mZones[size_t(zone)]; }
    bool IsCompatibleWithWealthType(int32 w) const { return w >= 0 && w < 4 && mWealths[size_t(w)]; }
    bool IsCompatibleWithPurposeType(int32 p) const { return p >= 0 && p < 9 && mPurposes[size_t(p)]; }
    bool IsDoConstruction() const { return mDoConstruction; }
    void GetRequiredRoads(std::vector<bool>& out) const;
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override {
        return &mObjects;
    }
    std::vector<cVX9LotConfigurationObject>& Objects() { return mObjects; }
    const cVX9LotConfigurationObject* GetPrimaryConfigurationObject(uint8 kind) const;
    bool HasObjectsOfType(uint8 kind) const { return GetPrimaryConfigurationObject(kind) != nullptr; }
    void GetRetainingWallIDArray(std::vector<uint32>& out) const override { out = mWalls; }
    const std::vector<uint32>& GetFenceIDArray() const { return mFences; }
    const std::vector<VX9Rect<int8>>& GetFenceSegmentPositionArray() const { return mFenceSegments; }
    void SetZoneTypes(std::initializer_list<int32> zones);
    void SetWealthTypes(std::initializer_list<int32> wealths) {
        mWealths.reset();
        for (int32 w : wealths)
            if (w >= 0 && w < 4)
                mWealths.set(size_t(w));
    }
    void SetPurposeTypes(std::initializer_list<int32> purposes) {
        mPurposes.reset();
        for (int32 p : purposes)
            if (p >= 0 && p < 9)
                mPurposes.set(size_t(p));
    }
    void SetGrowthStage(uint8 stage) { mGrowthStage = stage; }

    // Keeps every object 0.04 inside the rectangle (far x, far z, near x, near z), bounds moving
    // with it; true when one moved.
    static bool CorrectObjectPositions(std::vector<cVX9LotConfigurationObject>& objects, const float rect[4]);

private:
    ~cVX9LotConfiguration() = default;
    void ReadObjects(const cIVXPropertyHolder* holder, uint8 format, uint8 detail);

    uint32 mRefs = 0;
    uint32 mID = 0;
    std::string mName;
    uint8 mWidth = 0, mDepth = 0;
    std::vector<uint32> mFamilies;
    float mMaxSlope = 90.0f;
    float mMinSlope = 0.0f;
    float mMaxSlopeBeforeFoundation = 90.0f;
    uint8 mGrowthStage = 1;
    bool mWater = false;
    std::bitset<16> mZones;
    std::bitset<4> mWealths;
    std::bitset<9> mPurposes;
    bool mDoConstruction = false;
    uint8 mRequiredRoads = 8;
    std::vector<cVX9LotConfigurationObject> mObjects;
    std::vector<uint32> mWalls;
    std::vector<uint32> mFences;
    std::vector<VX9Rect<int8>> mFenceSegments;
};
