// The city's components: one row per component in the order the city creates them. Columns: the
// short name, the accessor on cIVX9City (with whether cIVX9City declares it), the interface type of
// the accessor's result, the class id (0: not created, taken from another component), the interface
// id asked for, and the component's position in the initialisation order, the shutdown order and the
// order of references in the city's stored record (0: not referenced there).
//
// Only the names are needed to hold a component: every interface type is forward-declared here, so
// a subsystem that is not built yet costs nothing but its ids.
#pragma once

#include "ground/types.h"

// clang-format off
#define VX9_CITY_COMPONENTS(X) \
    X(Simulator,                   GetSimulator,                    1, cIVX9Simulator,                   0x2990C1E5, 0x8695664E,  1, 57, 18) \
    X(Terrain,                     GetTerrain,                      1, cILNDTerrain,                     0xE98F9525, 0xC70BD37E,  3, 55, 49) \
    X(SurfaceWater,                GetSurfaceWater,                 1, cILNDSurfaceWater,                0x0B8DA7DB, 0xAB8DA759,  4, 54,  0) \
    X(EffectsManager,              GetEffectsManager,               1, cIVX9EffectsManager,              0x49822F75, 0xC97CF5CD,  5, 53,  0) \
    X(OccupantManager,             GetOccupantManager,              1, cIVX9OccupantManager,             0x098F964D, 0xC6BB8334,  8, 51,  4) \
    X(ZoneDeveloper,               GetZoneDeveloper,                1, cIVX9ZoneDeveloper,               0x498F9B01, 0xE818ED2B, 11, 38,  7) \
    X(LotDeveloper,                GetLotDeveloper,                 1, cIVX9LotDeveloper,                0xA990BFE0, 0x4818E5D2, 30, 39, 16) \
    X(TractDeveloper,              GetTractDeveloper,               1, cIVX9TractDeveloper,              0x2990C142, 0xA818ED1B, 29, 40, 17) \
    X(LandfillDeveloper,           GetLandfillDeveloper,            1, cIVX9LandfillDeveloper,           0xEA09D4AE, 0x8A09D502, 12, 37, 12) \
    X(AirportDeveloper,            GetAirportDeveloper,             1, cIVX9AirportDeveloper,            0xAA2049A1, 0xEA20548D, 13, 34, 13) \
    X(SeaportDeveloper,            GetSeaportDeveloper,             1, cIVX9SeaportDeveloper,            0xEA230A28, 0xCA22FE3E, 14, 35, 14) \
    X(ParkManager,                 GetParkManager,                  1, cIVX9ParkManager,                 0xAA3FE6BC, 0xAA3FE6BC, 15, 36, 15) \
    X(LotManager,                  GetLotManager,                   1, cIVX9LotManager,                  0x00000000, 0x681905BD, 16, 49,  8) \
    X(ZoneManager,                 GetZoneManager,                  1, cIVX9ZoneManager,                 0x298F9B2D, 0x67652433,  9, 50,  6) \
    X(LotConfigurationManager,     GetLotConfigurationManager,      1, cIVX9LotConfigurationManager,     0x299062C0, 0xC8EDBEC0, 10, 48,  9) \
    X(PropDeveloper,               GetPropDeveloper,                1, cIVX9PropDeveloper,               0x89C48F47, 0xE9A1F4B6, 21, 45, 10) \
    X(NetworkLotManager,           GetNetworkLotManager,            1, cIVX9NetworkLotManager,           0xE9A6CD3B, 0x89A5BA3F, 22, 46, 11) \
    X(CityDetailManager,           GetCityDetailManager,            0, cIVX9CityDetailManager,           0xEAD4BA36, 0x6AD4B9F1, 57, 47, 51) \
    X(HourClock,                   Get24HourClock,                  1, cIVX924HourClock,                 0xA7E7F929, 0x681BD53A, 17, 44, 50) \
    X(PropManager,                 GetPropManager,                  1, cIVX9PropManager,                 0xA990BD10, 0x28326F3E, 18, 52,  5) \
    X(NetworkManager,              GetNetworkManager,               1, cIVX9NetworkManager,              0xC990BD46, 0xA9764C8C, 19, 43, 53) \
    X(DispatchManager,             GetDispatchManager,              1, cIVX9DispatchManager,             0x4990BD93, 0x694028EC, 20, 42,  3) \
    X(AuraSimulator,               GetAuraSimulator,                1, cIVX9AuraSimulator,               0x0990BDD8, 0xC773E880, 32, 32, 19) \
    X(BudgetSimulator,             GetBudgetSimulator,              1, cIVX9BudgetSimulator,             0xE990BE01, 0x6772BD23, 23, 31, 20) \
    X(BuildingDevelopmentSimulator,GetBuildingDevelopmentSimulator, 1, cIVX9BuildingDevelopmentSimulator,0x8990BE7A, 0x07813EAE, 28, 41, 21) \
    X(CommercialSimulator,         GetCommercialSimulator,          1, cIVX9CommercialSimulator,         0x8990C080, 0x077ABEB2, 33, 30, 22) \
    X(CrimeSimulator,              GetCrimeSimulator,               1, cIVX9CrimeSimulator,              0x8990C09A, 0x67659555, 34, 29, 23) \
    X(DemandSimulator,             GetDemandSimulator,              1, cIVX9DemandSimulator,             0x2990BFF2, 0x47967E16, 31, 33, 24) \
    X(FireProtectionSimulator,     GetFireProtectionSimulator,      1, cIVX9FireProtectionSimulator,     0x2990C05A, 0x88F54C7B, 35, 28, 25) \
    X(FlammabilitySimulator,       GetFlammabilitySimulator,        1, cIVX9FlammabilitySimulator,       0xE990C045, 0x48F41617, 36, 27, 26) \
    X(FloraSimulator,              GetFloraSimulator,               1, cIVX9FloraSimulator,              0xC990C034, 0x06C66177, 37, 26, 27) \
    X(IndustrialSimulator,         GetIndustrialSimulator,          1, cIVX9IndustrialSimulator,         0xA990C022, 0x477A9E7D, 38, 25, 28) \
    X(LandValueSimulator,          GetLandValueSimulator,           1, cIVX9LandValueSimulator,          0xE990C18E, 0xE7781D8C, 39, 24, 29) \
    X(NeighborsSimulator,          GetNeighborsSimulator,           1, cIVX9NeighborsSimulator,          0xC990C0A4, 0x0773FEF0, 27, 23, 30) \
    X(OrdinanceSimulator,          GetOrdinanceSimulator,           1, cIVX9OrdinanceSimulator,          0xA990C08E, 0x41193C3A, 24, 22, 31) \
    X(PlumbingSimulator,           GetPlumbingSimulator,            1, cIVX9PlumbingSimulator,           0x0990C075, 0x47782CCC, 26, 21, 32) \
    X(PoliceSimulator,             GetPoliceSimulator,              1, cIVX9PoliceSimulator,             0x6990C04F, 0x67659895, 40, 20, 33) \
    X(PollutionSimulator,          GetPollutionSimulator,           1, cIVX9PollutionSimulator,          0x8990C065, 0x877181EC, 42, 19, 34) \
    X(PowerSimulator,              GetPowerSimulator,               1, cIVX9PowerSimulator,              0x0990C005, 0xE9E7BFF5, 25, 18, 35) \
    X(ResidentialSimulator,        GetResidentialSimulator,         1, cIVX9ResidentialSimulator,        0x4990C013, 0x077AC1EE, 43, 17, 36) \
    X(TrafficSimulator,            GetTrafficSimulator,             1, cIVX9TrafficSimulator,            0x6990C1AA, 0x68027F37, 41, 16, 37) \
    X(WeatherSimulator,            GetWeatherSimulator,             1, cIVX9WeatherSimulator,            0x2990C1BC, 0xC6C66245, 44, 15, 38) \
    X(MyVellAgentSimulator,        GetMyVellAgentSimulator,         1, cIVX9MyVellAgentSimulator,        0x29E37DEC, 0xA9E37EBB, 56, 14,  0) \
    X(CivicBuildingSimulator,      GetCivicBuildingSimulator,       1, cIVX9CivicBuildingSimulator,      0x0A413481, 0x8A41322F, 45, 13, 39) \
    X(DisasterLayer,               GetDisasterLayer,                1, cIVX9DisasterLayer,               0x61F6ABF5, 0x29B02A2C, 46, 12,  0) \
    X(Demolition,                  GetDemolitionUtility,            1, cIVX9Demolition,                  0x0990C38A, 0x26DDE2EA, 47, 11,  2) \
    X(HistoryWarehouse,            GetHistoryWarehouse,             1, cIVX9HistoryWarehouse,            0x89EFA536, 0x69F4A803,  2, 56,  1) \
    X(TrafficNetwork,              GetTrafficNetwork,               1, cIVX9TrafficNetworkMap,           0x6A0F82B2, 0xCA0F81B9, 48,  8, 42) \
    X(VehicleManager,              GetVehicleManager,               1, cIVX9AutomataManager,             0xA98F9D3B, 0x098F9BF4, 49,  7, 43) \
    X(PedestrianManager,           GetPedestrianManager,            1, cIVX9AutomataManager,             0xC98F9D17, 0x098F9BF4, 50,  6, 44) \
    X(AircraftManager,             GetAircraftManager,              1, cIVX9AutomataManager,             0xC98F9D4A, 0x098F9BF4, 51,  5, 45) \
    X(WatercraftManager,           GetWatercraftManager,            1, cIVX9AutomataManager,             0xA98F9D28, 0x098F9BF4, 52,  4, 46) \
    X(AutomataScriptSystem,        GetAutomataScriptSystem,         1, cIVX9AutomataScriptSystem,        0x4A1B664E, 0x8A1B6647,  6, 10, 40) \
    X(AutomataControllerManager,   GetAutomataControllerManager,    1, cIVX9AutomataControllerManager,   0xCA14CA03, 0xCA14C9FC,  7,  9, 41) \
    X(CitySituationManager,        GetCitySituationManager,         1, cIVX9CitySituationManager,        0x0BB14381, 0x6BB1437A, 54,  2, 52) \
    X(AdvisorSystem,               GetAdvisorSystem,                1, cIVX9AdvisorSystem,               0x4A0DD616, 0x4A0DD617, 53,  3, 47) \
    X(TutorialSystem,              GetTutorialSystem,               1, cIVX9TutorialSystem,              0xAA3836FB, 0xAA3836F6, 55,  1, 48)
// clang-format on

#define VX9_CITY_FORWARD_DECLARE(short_, accessor, public_, type, clsid, iid, init, shutdown, saved) class type;
VX9_CITY_COMPONENTS(VX9_CITY_FORWARD_DECLARE)
#undef VX9_CITY_FORWARD_DECLARE

// Component indices in the creation order.
enum eVX9CityComponent : uint32 {
#define VX9_CITY_ENUM(short_, accessor, public_, type, clsid, iid, init, shutdown, saved) kVX9City##short_,
    VX9_CITY_COMPONENTS(VX9_CITY_ENUM)
#undef VX9_CITY_ENUM
        kVX9CityComponentCount
};

struct VX9CityComponentInfo {
    const char* name;
    uint32 clsid;
    uint32 iid;
    uint8 initOrder;
    uint8 shutdownOrder;
    uint8 savedOrder;
};

// The interface id of a component, from the table: the one place each of these ids is written, so
// that the interfaces of subsystems not built yet take theirs from here.
constexpr uint32 VX9CityComponentIID(eVX9CityComponent component) {
    constexpr uint32 kIIDs[] = {
#define VX9_CITY_IID(short_, accessor, public_, type, clsid, iid, init, shutdown, saved) iid,
        VX9_CITY_COMPONENTS(VX9_CITY_IID)
#undef VX9_CITY_IID
    };
    return kIIDs[component];
}

// The rows of the table, indexed by eVX9CityComponent.
const VX9CityComponentInfo& VX9GetCityComponentInfo(uint32 component);
// The components in the given order (1-based positions of that column); components without a
// position in it are left out.
enum class eVX9CityOrder { Init, Shutdown, Saved };
const uint32* VX9GetCityComponentOrder(eVX9CityOrder order, uint32& count);
// The stored record holds the reference of this component only from this city version on.
uint16 VX9GetCityComponentFirstVersion(uint32 component);
