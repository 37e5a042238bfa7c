// cVX9DemandSimulator (class 0x2990BFF2): every demand channel of the city, keyed by demand id,
// and the links along which new supply and demand flow between them. Channels, limits and links
// come from the demand exemplars (kind 3) of the game data. Propagation repeats passes until
// every pending amount is below 0.01, at most kVX9DemandMaxPasses of them: links whose factors
// around a cycle reach 1 would never settle, and are reported instead.
//
// Stored: u16 version (2; versions 0 and 1 carry four u32 more after it, skipped), f32 office and
// industrial economy offsets and connection values, u32 channel count and per channel (ascending
// id) u32 id and the channel as an object reference, u32 census count and per entry u32 id and
// f32 value. Versions 0 to 2 are read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "city/curves/vx9_response_curve.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "sim/services/vx9_demand_interface.h"
#include "util/io/kw_stream.h"

class cIVXPropertyHolder;

inline constexpr uint16 kVX9DemandSimulatorRecordVersion = 2;
inline constexpr uint32 kVX9DemandMaxPasses = 256;
inline constexpr uint32 kVX9DemandExemplarKind = 3;
inline constexpr uint32 kVX9DemandTuningInstance = 0x4A1F3CE6;

// Link kinds: the demand exemplar property that lists them.
inline constexpr uint32 kVX9DemandLinkDemandFromSupply = 0x47BB3F30;
inline constexpr uint32 kVX9DemandLinkSupplyFeed = 0x47BB3F31;
inline constexpr uint32 kVX9DemandLinkDemandFromDemand = 0x47BB3F32;
inline constexpr uint32 kVX9DemandLinkCap = 0x47BB3F41;
inline constexpr uint32 kVX9DemandLinkSum = 0x47BB3F50;

// The demand ids the simulator addresses by number; the game data must make a channel of each.
const std::vector<uint32>& VX9FixedDemandIds();

class cVX9DemandSimulator final : public cIVX9DemandSimulator,
                                  public cIVX9CityComponent,
                                  public cIKWSerializable,
                                  public cIKWMessageTarget2 {
public:
    struct EconomyLink {
        uint32 linkId = 0;
        uint32 owner = 0;
        uint32 other = 0;
        uint32 kind = 0;
        float factor = 1.0f;
    };
    struct AgentEffect {
        uint32 demandId = 0;
        float supply = 0;
        float demand = 0;
    };
    struct Tunables {
        bool hasNeutralTaxCurve = false, hasTaxModifierCurve = false;
        cVX9ResponseCurve neutralTaxCurve, taxModifierCurve;
        uint32 taxWindowDays = 90;
        std::vector<float> connectionWeights = std::vector<float>(13, 0.0f);
        float airportToOffice = 1.0f, seaportToIndustry = 2.0f, trafficToIndustry = 20.0f;
        float airportToIndustry = 0.1f, seaportToOffice = 20.0f;
        std::vector<uint32> salaries = std::vector<uint32>(12, 100u);
    };

    cVX9DemandSimulator() = default;
    cVX9DemandSimulator(const cVX9DemandSimulator&) = delete;
    cVX9DemandSimulator& operator=(const cVX9DemandSimulator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;

    cIVX9Demand* GetDemand(uint32 id, uint32 offset) override;
    void UpdateOccupantEffects(uint32 buildingType, const VX9Percentage& before, const VX9Percentage& after) override;
    uint32 GetSimulatorType() const { return 0x279681D7; }

    // Stores the channel under its id (one reference), replacing any channel of that id.
    bool AddDemandToSimulator(cIVX9Demand* channel);
    // Makes or updates the channel of one demand exemplar and appends its links.
    void CreateDemandFromExemplar(uint32 instance, const cIVXPropertyHolder* exemplar);
    // Spreads new supply and demand along the links; the number of passes made.
    uint32 DoDemandIndexLinks();
    // The building type's effects, from its exemplar's properties (shared by every city).
    static void AddToAgentEffectMap(uint32 buildingType, const cIVXPropertyHolder* exemplar,
                                    const cVX9DemandSimulator& channels);
    static void ClearAgentEffectMap();
    void AddAgentEffect(uint32 buildingType, bool add, float percent);
    // A lot went from one habitation state to another (2 and 3 are occupied).
    void HabitationChanged(uint32 before, uint32 after, uint32 buildingType, bool ignored);
    void ReadSimulatorTunableValues();
    const Tunables& GetTunables() const { return mTunables; }
    // What the content lacked when it was read: one line per problem, naming the exemplar.
    const std::vector<std::string>& GetContentProblems() const { return mProblems; }
    const std::multimap<uint32, EconomyLink>& GetLinks() const { return mLinks; }
    size_t GetChannelCount() const { return mChannels.size(); }
    bool GetSettled() const { return mSettled; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9DemandSimulator();
    void Problem(std::string text);
    void Subscribe(bool on);
    void ReleaseChannels();
    void DailyStep();

    uint32 mRefCount = 0;
    bool mLoaded = false;
    bool mInitialised = false;
    bool mSubscribed = false;
    bool mSettled = true;
    int32 mCycleState = 3;
    std::map<uint32, cJNAutoRefCount<cIVX9Demand>> mChannels;
    std::multimap<uint32, EconomyLink> mLinks;
    uint32 mNextLinkId = 1;
    std::map<uint32, float> mCensusApplied;
    float mOfficeEconomyOffset = 0, mIndustrialEconomyOffset = 0;
    float mOfficeConnection = 0, mIndustrialConnection = 0;
    Tunables mTunables;
    std::vector<std::string> mProblems;
};

cIKWUnknown* KWCOM_CreatecVX9DemandSimulator();
