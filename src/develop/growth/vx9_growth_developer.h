// cVX9GrowthDeveloper: for one developer type, five maps per tract of the city (cells zoned for the
// type, the greatest capacity they could hold, the capacity built, the population it holds at the
// present desirability, and the desirability), the pass that recomputes the desirability over many
// idle calls, and the growth and decline lists it publishes at the end of each pass.
//
// The tuning comes from the developer type's exemplar. A curve property that is absent leaves its
// term out of the desirability; an input map whose simulator is absent does the same.
//
// Stored form, version 1 (little-endian): u16 version, s32 suppressed population, u32 total
// capacity, then the zone fit count, desirability, population, existing capacity and maximum
// capacity grids as object references. A grid that does not come back under the sim grid
// interface, or of another element type, is refused.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "framework/messages/kw_message2.h"
#include "util/data/jn_geometry.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"

class cIKWMessage2Standard;
class cIVX9Lot;
template <typename T> class cVX9SimGrid;

inline constexpr uint32 kVX9GrowthGridTagU8 = 0x49B9E602;
inline constexpr uint32 kVX9GrowthGridTagU16 = 0x49B9E604;
inline constexpr uint32 kVX9GrowthGridTagS16 = 0x49B9E605;

// The tract walk of the pass: every tract of a rectangle, x varying fastest.
struct tVX9TractIterator {
    uint8 state = 0; // 0 not started, 1 running, 2 done
    int32 x = 0, z = 0;
    int32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    void Reset() {
        state = 0;
        x = x1;
        z = z1;
        if (x2 < x1 || z2 < z1)
            state = 2;
    }
    // The next tract; false when done.
    bool Next(int32& outX, int32& outZ);
};

class cVX9GrowthDeveloper final : public cIVX9GrowthDeveloper, public cIKWMessageTarget2, public cIKWSerializable {
public:
    static constexpr uint16 kStoredVersion = 1;

    // The terms of the desirability, in the order of the pass.
    enum eTerm : int32 {
        kTermLandValue,
        kTermSlope,
        kTermR1,
        kTermR2,
        kTermR3,
        kTermCo2,
        kTermCo3,
        kTermPark,
        kTermPollution0,
        kTermPollution1,
        kTermPollution2,
        kTermPollution3,
        kTermSchool,
        kTermHospital,
        kTermCrime,
        kTermTripLength,
        kTermTraffic,
        kTermLandmark,
        kTermTransient,
        kTermCount,
    };

    cVX9GrowthDeveloper();
    ~cVX9GrowthDeveloper();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init(cIVXPropertyHolder* tuning) override;
    bool Shutdown() override;
    bool IsInitialised() const { return mInitialised; }
    int32 GetType() const override { return mZoneClass; }
    uint32 GetSubType() const override { return mDeveloperType; }
    int32 GetPurpose() const override { return mPurpose; }
    int32 GetWealth() const override { return mWealth; }
    void GetConstructionInfo(cIVX9BuildingDevelopmentSimulator::ConstructionProfile& profile) const override;
    bool GrowthAndDeclineListsAreValid() const override { return mPassState < 17; }
    const tGrowthList& GetGrowthList() const override { return mGrowthList; }
    const tGrowthList& GetDeclineList() const override { return mDeclineList; }
    cIVX9SimGrid<int16>* GetDesirabilityMap() const override;
    cIVX9SimGrid<uint16>* GetCapacityMap() const override;
    cIVX9SimGrid<int16>* GetPopulationMap() const override;
    cIVX9SimGrid<uint16>* GetMaxCapacityMap() const override;
    uint32 GetTotalCapacity() const override { return mTotalCapacity; }
    cIVX9Demand* GetSourceDemand() const override { return mSourceDemand; }
    uint8 GetPowerSupplyCap() const override { return mPowerCap; }
    uint8 GetWaterSupplyCap() const override { return mWaterCap; }
    uint8 GetFireCoverageCap() const override { return mFireCap; }
    uint8 GetParkCap() const override { return mParkCap; }
    int32 GetDesirabilityThreshold() const override { return mDesirabilityThreshold; }
    float GetAbandonmentThreshold(int32 density) const override;
    uint32 GetMonopolyUse() const override { return mMonopolyUse; }
    const tStyleMap& GetStylePercentages() const override { return mStyles; }
    void StartMapUpdate() override;
    bool IsMapUpdateFinished() const override { return mPassState == 0; }
    int32 EstimateDesirability(int32 x, int32 z) const override;
    void GetSubjectiveThresholds(int32 index, int32& low, int32& high) const override;

    // Reads the tuning from the holder over the defaults.
    void ReadSimulatorTunableValues();
    void SetTractSize(uint8 size);
    uint8 GetTractSize() const { return mTractSize; }
    int32 GetDeclineThreshold() const { return mDeclineThreshold; }
    int32 GetBaseValue() const { return mBaseValue; }
    const cVX9ResponseCurve* GetTermCurve(int32 term) const {
        return term >= 0 && term < kTermCount ? mCurves[size_t(term)].get() : nullptr;
    }
    const std::vector<cVX9ResponseCurve>& GetStageCurves() const { return mStageCurves; }
    int32 GetSuppressedPopulation() const { return mSuppressedPopulation; }
    int32 GetPassState() const { return mPassState; }
    cIVX9SimGrid<uint8>* GetZoneFitCountMap() const;
    cIVX9SimGrid<int16>* GetWorkGrid() const;

    // The zone fit count and maximum capacity of the tracts over a cell rectangle.
    void UpdateMaxCapacity(const VX9Rect<int32>& cells);
    // Adds the lot's capacity of this type to its tracts (or takes it away).
    void UpdatePopulationCount(cIVX9Lot* lot, uint32 buildingType, bool built);
    // One step of the pass (at most one state), within `budget` milliseconds.
    void DoIdle(uint32 budget);
    // 1 for zone types 1 to 3, 2 for 4 to 6, 3 for 7 to 9, else 0.
    static int32 ConvertZoneToType(uint32 zone) { return zone >= 1 && zone <= 9 ? int32((zone - 1) / 3 + 1) : 0; }
    // The generator behind the decline list's order of industry.
    static void SeedRandom(uint32 seed);

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    void MakeGrids();
    void ReleaseGrids();
    void OnLotStateChanged(cIKWMessage2Standard* message);
    void AddTerm(int32 term);
    void AddTripLengthTerm();
    bool AddNextSpecialBuildingEffect();
    void PublishAndCollect();
    bool UpdatePopulations(uint32 budget);
    void FeedSuppressedPopulation();
    void BuildLists();
    float DemandLevel() const;

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mOnClock = false;
    bool mSubscribed = false;
    cIVXPropertyHolder* mTuning = nullptr; // one reference
    cIVX9Demand* mSourceDemand = nullptr;  // one reference
    int32 mPurpose = 0;
    int32 mWealth = 0;
    uint32 mReservedWord = 0;
    uint8 mTractSize = 64;
    uint8 mMinLandValue = 0;
    uint8 mMaxLandValue = 0;
    bool mUseIntrinsicLandValue = false;
    std::array<std::unique_ptr<cVX9ResponseCurve>, kTermCount> mCurves;
    int32 mBaseValue = 80;
    int32 mDesirabilityThreshold = 80;
    int32 mDeclineThreshold = 80;
    bool mFeedSuppressed = false;
    std::vector<cVX9ResponseCurve> mStageCurves;
    uint8 mPowerCap = 0;
    uint8 mWaterCap = 3;
    uint8 mFireCap = 3;
    uint8 mParkCap = 6;
    std::map<int32, float> mAbandonment;
    uint32 mMonopolyUse = 1;
    tStyleMap mStyles;
    uint32 mDeveloperType = 0;
    int32 mZoneClass = 0;
    // The pass.
    int32 mPassState = 0;
    uint32 mPassStartDay = 0;
    tVX9TractIterator mIterator;
    std::vector<cIKWUnknown*> mSpecialBuildings; // one reference each
    size_t mSpecialPosition = 0;
    tGrowthList mGrowthList;
    tGrowthList mDeclineList;
    int32 mSuppressedPopulation = 0;
    uint32 mTotalCapacity = 0;
    cVX9SimGrid<uint8>* mZoneFit = nullptr;
    cVX9SimGrid<int16>* mWork = nullptr;
    cVX9SimGrid<int16>* mDesirability = nullptr;
    cVX9SimGrid<int16>* mPopulation = nullptr;
    cVX9SimGrid<uint16>* mCapacity = nullptr;
    cVX9SimGrid<uint16>* mMaxCapacity = nullptr;
    std::vector<int32> mSubjectiveLow;
    std::vector<int32> mSubjectiveHigh;
};

uint32 KWCOM_cVX9GrowthDeveloperCLSID();
cIKWUnknown* KWCOM_CreatecVX9GrowthDeveloper();
