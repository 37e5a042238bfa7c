// The tract developer as the building development simulator sees it (QP::spTractDeveloper): it
// carries out one growth or decline attempt on one tract of a growth developer's grids.
#pragma once

#include <list>
#include <vector>

#include "city/city/vx9_city_components.h"
#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

// 0xA818ED1B, as the city's component table gives it.
inline constexpr uint32 kIVX9TractDeveloperIID = VX9CityComponentIID(kVX9CityTractDeveloper);

// How far an attempt got; the larger, the further. The texts the query tool prints come from
// VX9TractOutcomeName.
enum eVX9TractOutcome : int32 {
    kVX9OutcomeUnknownFailure = 0,
    kVX9OutcomeNothingToReoccupy = 1,
    kVX9OutcomeMonopolyPiece = 2,
    kVX9OutcomeNoLot = 3,
    kVX9OutcomeLotNotReady = 4,
    kVX9OutcomeNoLotConfiguration = 5,
    kVX9OutcomeWrongZone = 6,
    kVX9OutcomeWrongPurpose = 7,
    kVX9OutcomeWrongWealth = 8,
    kVX9OutcomeWrongStyle = 9,
    kVX9OutcomeTooSteep = 10,
    kVX9OutcomeNoBuildingBigEnough = 11,
    kVX9OutcomeStageTooSmall = 12,
    kVX9OutcomeAllBuildingsTooBig = 13,
    kVX9OutcomeStageTooBig = 14,
    kVX9OutcomeResidentHasDifferentPurpose = 15,
    kVX9OutcomeResidentHasDifferentWealth = 16,
    kVX9OutcomeNotBiggerThanExistingStage = 17,
    kVX9OutcomeHistorical = 18,
    kVX9OutcomeJustBuiltRecently = 19,
    kVX9OutcomeNotEnoughResources = 20,
    kVX9OutcomePoorRoads = 21,
    kVX9OutcomeWrongLandValue = 22,
    kVX9OutcomeNoFireCoverage = 23,
    kVX9OutcomeNoPark = 24,
    kVX9OutcomeNoWater = 25,
    kVX9OutcomeNoPower = 26,
    kVX9OutcomeSuccess = 27,
    kVX9OutcomeCount = 28,
};

const char* VX9TractOutcomeName(int32 outcome);

class cIVX9TractDeveloper : public cIKWUnknown {
public:
    using Outcome = int32;
    using GrowthProfile = cIVX9BuildingDevelopmentSimulator::GrowthProfile;

    // One growth attempt; the net capacity built. `tractHasRoom` tells whether lots of the tract
    // are still free.
    virtual int32 Grow(const GrowthProfile& profile, std::list<Outcome>& outcomes, bool& tractHasRoom) = 0;
    // Abandons the qualifying buildings of the tract; the capacity abandoned.
    virtual int32 Decline(const GrowthProfile& profile) = 0;
    virtual void UpdatePopulation(const GrowthProfile& profile) = 0;
    virtual uint32 GetCurrentStyle() const = 0;
    virtual const std::vector<uint32>& GetActiveStyles() const = 0;
    virtual void SetActiveStyles(const std::vector<uint32>& styles) = 0;
    virtual bool IsUsingAllStylesAtOnce() const = 0;
    virtual void UseAllStylesAtOnce(bool all) = 0;
    virtual int32 GetYearsBetweenStyleChanges() const = 0;
    virtual void SetYearsBetweenStyleChanges(int32 years) = 0;

protected:
    ~cIVX9TractDeveloper() = default;
};
