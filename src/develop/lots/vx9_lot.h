// cVX9Lot: a rectangle of city cells that carries one development: its lot configuration, the
// building type on it, its habitation state and condition, the populations in it, its trips for
// the traffic simulation and its road access.
//
// The anchor cell (location) is the lot corner its facing gives: north (x2, z1), east (x2, z2),
// south (x1, z2), west (x1, z1); the local size swaps width and depth for east and west.
//
// Capacity comes from the building profile the building development simulator keeps for the
// building type; without that simulator no building type has a profile, so a lot holds no
// capacity and takes no population. Every change of state or condition is announced by a queued
// message whose object is a snapshot copy of the lot.
//
// Stored form, version 8 (little-endian): u16 version, u32 configuration id, u8 flags, u8 × 4
// rectangle, u8 × 2 location, f32 altitude, slope at construction, slope, u8 × 7 size x, size z,
// facing, state, condition, zone type, wealth, u32 day of last state change, u32 building type,
// u8 vacate reason, the business unit and the travel designate (object references), u8 map count
// and per map u8 entry count and (u32 developer type, u16 population) entries, u8 travel population
// count and entries, f32 × 3 travel jobs, the property holder, u32 trip count and the trips, u8
// random value. Versions 0 to 5 keep the rectangle, location and size as s32 and three power and
// history booleans; 0 to 6 have no trips, 0 to 7 no random value. A lot whose maps would not fit
// their 8-bit counts is not written; a rectangle that lies outside the city is not read.
#pragma once

#include <map>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/lots/vx9_trip_data.h"
#include "ground/auto_ref_count.h"
#include "props/vx_property_holder.h"
#include "util/io/kw_stream.h"

class cIVX9BusinessUnit;

inline constexpr uint32 kVX9LotFlagFoundation = 0x02;
inline constexpr uint32 kVX9LotFlagNeedsPower = 0x08;
inline constexpr uint32 kVX9LotFlagHasPower = 0x10;
inline constexpr uint32 kVX9LotFlagHistorical = 0x20;
inline constexpr uint32 kVX9LotFlagVerticesLocked = 0x40;

// Network types that give a lot road access: road, street, avenue, one-way road.
inline constexpr uint32 kVX9RoadAccessNetworkMask = 0x449;

class cVX9Lot final : public cIVX9Lot, public cIKWSerializable, public cVXPropertyHolder {
public:
    static constexpr uint16 kStoredVersion = 8;
    using tPopulationMap = std::map<uint32, uint16>;

    cVX9Lot();
    // The placement form: the lot on (x, z)..(x + sizeX - 1, z + sizeZ - 1) facing 0 to 3.
    cVX9Lot(int32 x, int32 z, int32 sizeX, int32 sizeZ, int32 facing);
    ~cVX9Lot() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    cIVXPropertyHolder* AsPropertyHolder() { return this; }
    bool Init();
    bool IsInitialized() const { return mInitialized; }
    bool Shutdown();
    void PostCityInit();

    // cIVX9Lot
    void GetLocation(int32& x, int32& z) const override;
    void GetSize(int32& width, int32& depth) const override;
    uint32 GetState() const override { return mState; }
    bool IsInLivableState() const override { return mState == kVX9LotStateOccupied; }
    uint32 GetBuildingType(bool includeConfiguration) const override;
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return mWealth; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return mConfiguration.get(); }
    // The first building filed on the lot's cells; null without one or without an occupant manager.
    cIVX9Occupant* GetBuilding() const override;
    bool GetBoundingRect(VX9Rect<int32>& cells) const override;
    float GetAltitude() const override { return mAltitude; }
    uint32 GetFlags() const override { return mFlags; }
    void SetFlags(uint32 flags) override;
    uint32 GetCondition() const override { return mCondition; }
    uint32 GetZoneType() const override { return mZoneType; }
    void GetCenter(float out[3]) const override;

    void SetLotConfiguration(cIVX9LotConfiguration* configuration) { mConfiguration = configuration; }
    int32 GetFacing() const { return mFacing; }
    void SetFacing(int32 facing) { mFacing = static_cast<uint8>(facing); }
    void SetAltitude(float altitude);
    float GetSlope() const { return mSlope; }
    float GetSlopeAtTimeOfConstruction() const { return mSlopeAtConstruction; }
    void UpdateZoneType();
    // Nothing when the state is unchanged; otherwise announces the change.
    void SetState(uint32 state, uint32 wealth, uint32 vacateReason);
    void SetCondition(uint32 condition);
    bool HasCapacity() const { return mState == kVX9LotStateConstructing || mState == kVX9LotStateOccupied; }
    bool IsInDemolishableState() const;
    uint32 GetVacateReason() const { return mVacateReason; }
    uint32 GetDaysSinceLastStateChange() const;
    void SetBuildingType(uint32 type);
    bool IsHistorical() const { return (mFlags & kVX9LotFlagHistorical) != 0; }
    void SetHistorical(bool on) { SetFlagBit(kVX9LotFlagHistorical, on); }
    bool GetNeedsPower() const { return (mFlags & kVX9LotFlagNeedsPower) != 0; }
    bool GetHasPower() const { return (mFlags & kVX9LotFlagHasPower) != 0; }
    void SetHasPower(bool on) { SetFlagBit(kVX9LotFlagHasPower, on); }
    bool GetVerticesAreLocked() const { return (mFlags & kVX9LotFlagVerticesLocked) != 0; }
    void SetVerticesAreLocked(bool on) { SetFlagBit(kVX9LotFlagVerticesLocked, on); }
    // The random value (0 to 99) is drawn once per lot from a program-wide generator.
    static void SeedRandom(uint32 seed);
    uint8 GetRandomValue() const { return mRandom; }
    void SetRandomValue(uint8 value) { mRandom = value; }

    // Capacity of the developer type: that of the first map of the building profile's capacity list
    // holding it. Without `includeAll`, 0 unless the lot holds capacity (constructing or occupied).
    uint16 GetCapacity(uint32 developerType, bool includeAll) const;
    // What the type may still move in: the lot must be occupied (or, with `includeVacant`, vacant);
    // the share other types of the same map leave free, all of it without sharing only when none.
    uint16 GetAvailableCapacity(uint32 developerType, bool includeVacant) const;
    // Sets the type's population, at most its available capacity; false when no map holds it.
    bool SetPopulation(uint32 developerType, uint16 count);
    // Population: the sum of the type's entries over every map (16-bit, wrapping).
    uint16 GetPopulation(uint32 developerType) const;
    const std::vector<tPopulationMap>& GetPopulations() const { return mPopulations; }
    uint16 GetTravelPopulation(uint32 developerType) const;
    float GetTravelJobs(uint32 wealth) const { return wealth >= 1 && wealth <= 3 ? mTravelJobs[wealth - 1] : 0.0f; }
    void ResetTravelPopulation();
    void AddTravelPopulation(const cVX9Lot& other);

    cIVX9BusinessUnit* GetUnit() const { return mUnit.get(); }
    void SetUnit(cIVX9BusinessUnit* unit) override;
    cIVX9Lot* GetTravelDesignate() const { return mTravelDesignate.get(); }
    void SetTravelDesignate(cIVX9Lot* lot) override { mTravelDesignate = lot; }

    // Road access: a road, street, avenue or one-way road just outside the facing edge (zones 1..6)
    // or any edge (other zones). Cached until UpdateRoadAccess.
    bool HasRoadAccess();
    void UpdateRoadAccess();

    // Trips: the list the traffic simulation reads, kept in line with the travellers.
    std::vector<cVX9TripData>& GetTripDataList() { return mTrips; }
    void UpdateTrafficVolume();
    // Brings the trip list to the wanted volumes per strategy for travel type `type` (all zero: one
    // placeholder trip).
    void ApplyTripVolumes(const uint16 wanted[3], uint8 type);
    // Splits `n` travellers over the three strategies by their fractions: under 50 all go to the
    // one strategy the random value picks, else each gets its rounded share.
    static void SplitTrips(uint32 n, const float fractions[3], uint8 random, uint16 out[3]);

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    // The snapshot form: everything but the road access cache, unit, designate and trips.
    cVX9Lot(const cVX9Lot& other);
    void SetFlagBit(uint32 bit, bool on) { SetFlags(on ? (mFlags | bit) : (mFlags & ~bit)); }
    void PostSnapshot(uint32 type, uint32 data1, uint32 data2, uint32 data4);

    uint32 mRefs = 0;
    uint8 mX1 = 0, mZ1 = 0, mX2 = 0, mZ2 = 0;
    float mAltitude = 0.0f;
    float mSlope = 0.0f;
    float mSlopeAtConstruction = 0.0f;
    uint32 mPendingConfiguration = 0;
    cJNAutoRefCount<cIVX9LotConfiguration> mConfiguration;
    uint32 mLastStateChangeDay = 0;
    uint32 mBuildingType = 0;
    std::map<uint32, bool> mRoadAccess;
    cJNAutoRefCount<cIVX9BusinessUnit> mUnit;
    cJNAutoRefCount<cIVX9Lot> mTravelDesignate;
    std::vector<tPopulationMap> mPopulations;
    tPopulationMap mTravelPopulation;
    float mTravelJobs[3] = {0, 0, 0};
    bool mInitialized = false;
    uint8 mFlags = 0;
    uint8 mLocationX = 0, mLocationZ = 0;
    uint8 mSizeX = 0, mSizeZ = 0;
    uint8 mFacing = 0;
    uint8 mState = kVX9LotStateCreated;
    uint8 mCondition = 0;
    uint8 mZoneType = 0;
    uint8 mWealth = 0;
    uint8 mVacateReason = 0;
    std::vector<cVX9TripData> mTrips;
    uint8 mRandom = 255;
};

uint32 KWCOM_cVX9LotCLSID();
cIKWUnknown* KWCOM_CreatecVX9Lot();
