// A growth developer: for one developer type, where that kind of building may grow or must decline.
// The building development simulator makes one per developer exemplar (class 0x0990C138, through
// the object model), gives it the exemplar at Init and keeps it under its type.
#pragma once

#include <map>
#include <vector>

#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Demand;
class cIVXPropertyHolder;

inline constexpr uint32 kIVX9GrowthDeveloperIID = 0xE7CDD662;

class cIVX9GrowthDeveloper : public cIKWUnknown {
public:
    // One entry of the growth or decline list.
    struct GrowthItem {
        int32 x = 0;     // tract column
        int32 z = 0;     // tract row
        int32 stage = 0; // the largest growth stage allowed there, 1 or more
        bool operator==(const GrowthItem& o) const { return x == o.x && z == o.z && stage == o.stage; }
    };
    using tGrowthList = std::vector<GrowthItem>;
    using tStyleMap = std::map<uint32, float>;

    // Takes its tuning from the holder (the developer exemplar); true at once when initialised.
    virtual bool Init(cIVXPropertyHolder* tuning) = 0;
    virtual bool Shutdown() = 0;
    // Zone class: 1 residential, 2 commercial, 3 industrial.
    virtual int32 GetType() const = 0;
    // The developer type.
    virtual uint32 GetSubType() const = 0;
    virtual int32 GetPurpose() const = 0;
    virtual int32 GetWealth() const = 0;
    virtual void GetConstructionInfo(cIVX9BuildingDevelopmentSimulator::ConstructionProfile& profile) const = 0;
    // False while the lists are being rebuilt.
    virtual bool GrowthAndDeclineListsAreValid() const = 0;
    virtual const tGrowthList& GetGrowthList() const = 0;
    virtual const tGrowthList& GetDeclineList() const = 0;
    // No reference added to any map.
    virtual cIVX9SimGrid<int16>* GetDesirabilityMap() const = 0;
    virtual cIVX9SimGrid<uint16>* GetCapacityMap() const = 0;
    virtual cIVX9SimGrid<int16>* GetPopulationMap() const = 0;
    virtual cIVX9SimGrid<uint16>* GetMaxCapacityMap() const = 0;
    virtual uint32 GetTotalCapacity() const = 0;
    // The demand channel the type grows from; null when its exemplar names none.
    virtual cIVX9Demand* GetSourceDemand() const = 0;
    virtual uint8 GetPowerSupplyCap() const = 0;
    virtual uint8 GetWaterSupplyCap() const = 0;
    virtual uint8 GetFireCoverageCap() const = 0;
    virtual uint8 GetParkCap() const = 0;
    virtual int32 GetDesirabilityThreshold() const = 0;
    // 0.0 for a density without an entry.
    virtual float GetAbandonmentThreshold(int32 density) const = 0;
    virtual uint32 GetMonopolyUse() const = 0;
    virtual const tStyleMap& GetStylePercentages() const = 0;
    // Asks for a new pass over the maps; nothing while one runs.
    virtual void StartMapUpdate() = 0;
    virtual bool IsMapUpdateFinished() const = 0;
    virtual int32 EstimateDesirability(int32 x, int32 z) const = 0;
    virtual void GetSubjectiveThresholds(int32 index, int32& low, int32& high) const = 0;

protected:
    ~cIVX9GrowthDeveloper() = default;
};
