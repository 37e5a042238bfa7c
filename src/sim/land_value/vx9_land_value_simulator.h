// cVX9LandValueSimulator: the city's land value, one byte per tract, built from whether the tract is
// land, how close it lies to water, how high it lies against the typical altitude of the settled
// land, and the desirability maps of the building developers; with the slope of each 8 x 8 cell
// block, the average land value and the altitude statistics. The work is a pass of steps spread over
// idle and day messages (the tract-by-tract steps within the time they are granted); a new pass
// starts at a month boundary when something that affects land value changed since the last one.
// A pass ends with the same maps however the grants split it.
//
// Stored form (version 1, the only one read): u16 version, the intrinsic, total and slope maps as
// object references, u8 needs an update, u8 average land value, f32 average altitude. Maps of the
// wrong kind or of sizes that do not agree are refused with the record.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "city/curves/vx9_response_curve.h"
#include "city/grid/vx9_sim_grid.h"
#include "framework/messages/kw_message2.h"
#include "sim/frame/sim_agent_registration.h"
#include "sim/frame/sim_work_limit.h"
#include "sim/services/vx9_land_value_simulator_interface.h"
#include "util/io/kw_stream.h"

class cILNDTerrain;
class cIVX9ZoneManager;

inline constexpr uint32 kVX9LandValueSimulatorCLSIDValue = 0xE990C18E;
inline constexpr uint32 kVX9LandValueTuningGroup = 0xE7E2C2DB;
inline constexpr uint32 kVX9LandValueTuningInstance = 0xE7E2C8D8;
inline constexpr uint32 kVX9LandValueHistoryKey = 0x6A663AC8;

cIKWUnknown* KWCOM_CreatecVX9LandValueSimulator();
uint32 KWCOM_cVX9LandValueSimulatorCLSID();

class cVX9LandValueSimulator final : public cIVX9LandValueSimulator,
                                     public cIKWMessageTarget2,
                                     public cIKWSerializable,
                                     public cIVX9CityComponent {
public:
    static constexpr uint16 kStoredVersion = 1;
    enum : int32 { kStepComplete = 9 };

    cVX9LandValueSimulator();
    ~cVX9LandValueSimulator();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    int32 GetLandValueType(int32 x, int32 z) const override;
    uint8 GetLandValue(int32 x, int32 z) const override;
    cIVX9SimGrid<uint8>* GetIntrinsicLandValueMap() const override { return mIntrinsic; }
    cIVX9SimGrid<uint8>* GetTotalLandValueMap() const override { return mTotal; }
    cIVX9SimGrid<float>* GetSlopeMap() const override { return mSlope; }
    uint8 GetAverageLandValue() const override { return mAverageLandValue; }
    float GetModeAltitude() const override { return mModeAltitude; }

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9LandValueSimulatorCLSIDValue; }

    // One step of the pass within `milliseconds` (the timed steps stop when the grant is used up
    // and go on at the next call).
    void DoIdle(uint32 milliseconds);
    int32 PassStep() const { return mStep; }
    bool IsDirty() const { return mDirty; }
    void ReadSimulatorTunableValues();
    float AverageAltitude() const { return mAverageAltitude; }

    // The altitude effect of an altitude before the curve: 0 at the lowest land, 50 at the base,
    // the top value at the highest land.
    int32 AltitudeScaleInput(int32 altitude) const;
    // v + w x (curve of) d, within 1..255.
    uint8 AddDesirability(uint8 value, float weight, int16 desirability) const;

private:
    void Step1LandBase(uint32 ms);
    void Step2WaterEffect();
    void Step3Altitude(uint32 ms);
    void Step5Slope(uint32 ms);
    void Step4AltitudeEffect(uint32 ms);
    void Step7Developer();
    void Step8Average(uint32 ms);
    void SetUpAltitudeScale();
    bool TractIsLand(int32 tx, int32 tz) const;
    bool TractIsZoned(int32 tx, int32 tz) const;
    float TractAltitude(int32 tx, int32 tz) const;
    void CreateMissingMaps();
    void ReleaseMaps();

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    cILNDTerrain* mTerrain = nullptr;
    cIVX9ZoneManager* mZones = nullptr;
    cVX9SimAgentRegistration mRegistration;

    cVX9SimGrid<uint8>* mIntrinsic = nullptr;
    cVX9SimGrid<uint8>* mTotal = nullptr;
    cVX9SimGrid<uint8>* mWork = nullptr;
    cVX9SimGrid<float>* mSlope = nullptr;

    int32 mStep = 0;
    bool mDirty = false;
    bool mCountingAll = false;
    int64 mSum = 0;
    int32 mCount = 0;
    std::vector<int32> mHistogram;
    float mMinAltitude = 0.0f, mMaxAltitude = 0.0f, mAverageAltitude = 0.0f, mModeAltitude = 0.0f;
    float mBase = 0.0f, mRangeBelow = 1.0f, mRangeAbove = 1.0f;
    int32 mTop = 100;
    uint8 mAverageLandValue = 0;
    // The next tract of the current timed step (x fastest).
    int32 mNext = 0;
    // The developer types applied so far in this pass (ascending type order).
    std::map<uint32, float>::const_iterator mDeveloperCursor;
    tVX9SimPacing mPacing[10];

    // Tunables.
    int32 mTractSize = 2;
    uint8 mLandBase = 20;
    uint8 mThresholds[2] = {50, 75};
    uint8 mWaterValue = 100, mWaterRadius = 5;
    std::map<uint32, float> mDeveloperWeights; // by developer type
    std::unique_ptr<cVX9ResponseCurve> mAltitudeCurve, mDesirabilityCurve;
};
