// cIVX9City: one open city as the rest of the game sees it: its life cycle, identity, world
// position, geometry and the typed accessors of its components. An accessor returns the stored
// interface pointer without adding a reference, or null when the component does not exist (its
// subsystem is absent or its creation failed).
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"

class cIKWString;
class cIKWPersistDBSegment;

inline constexpr uint32 kIVX9CityIID = 0x66BA4DB5;

// Sent at once when the city becomes established or stops being established.
inline constexpr uint32 kVX9MsgCityEstablished = 0x26D31EC4;
inline constexpr uint32 kVX9MsgCityNotEstablished = 0x26D31EC5;
// Posted after the city or mayor name changed.
inline constexpr uint32 kVX9MsgCityNameChanged = 0x0AB99380;
inline constexpr uint32 kVX9MsgMayorNameChanged = 0x0AB99381;
// The localised name of a city that has not been established (a text string), also the name a city
// without one is saved under.
inline constexpr uint32 kVX9DefaultCityNameGroup = 0x6A231EAA;
inline constexpr uint32 kVX9DefaultCityNameInstance = 0xAA738C4E;

class cIVX9City : public cIKWUnknown {
public:
    enum DifficultyLevel : uint32 { kDifficultyEasy = 0, kDifficultyMedium = 1, kDifficultyHard = 2 };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    virtual uint32 GetCitySerialNumber() const = 0;
    virtual void SetCitySerialNumber(uint32 serial) = 0;
    virtual uint32 GetNewOccupantSerialNumber() = 0;
    virtual bool GetOriginalLanguageAndCountry(int32& language, int32& country) const = 0;
    virtual bool GetLastLanguageAndCountry(int32& language, int32& country) const = 0;
    virtual void GetCitySaveFilePath(cIKWString& path) const = 0;
    virtual void SetCitySaveFilePath(const cIKWString& path) = 0;
    virtual void GetCityName(cIKWString& name) const = 0;
    virtual void SetCityName(const cIKWString& name) = 0;
    // Whether the name changed since the city was loaded or last saved.
    virtual bool GetCityNameChanged() const = 0;
    virtual void SetCityNameChanged(bool changed) = 0;
    virtual void GetMayorName(cIKWString& name) const = 0;
    virtual void SetMayorName(const cIKWString& name) = 0;
    virtual void GetCityDescription(cIKWString& text) const = 0;
    virtual void SetCityDescription(const cIKWString& text) = 0;
    virtual uint32 GetBirthDate() const = 0;
    virtual void SetBirthDate(uint32 dayNumber) = 0;
    virtual bool GetEstablished() const = 0;
    virtual void SetEstablished(bool established) = 0;
    virtual DifficultyLevel GetDifficultyLevel() const = 0;
    virtual void SetDifficultyLevel(DifficultyLevel level) = 0;
    virtual void GetWorldPosition(float& longitude, float& latitude) const = 0;
    virtual void SetWorldPosition(float longitude, float latitude) = 0;
    virtual float GetWorldBaseElevation() const = 0;
    virtual void SetWorldBaseElevation(float elevation) = 0;
    virtual uint32 GetWorldHemisphere() const = 0;

    // The components, each without a reference (null when it could not be made).
    virtual cIVX9Demolition* GetDemolitionUtility() const = 0;
    virtual cIVX9HistoryWarehouse* GetHistoryWarehouse() const = 0;
    virtual cIVX9LotManager* GetLotManager() const = 0;
    virtual cIVX9OccupantManager* GetOccupantManager() const = 0;
    virtual cIVX9PropManager* GetPropManager() const = 0;
    virtual cIVX9ZoneManager* GetZoneManager() const = 0;
    virtual cIVX9LotConfigurationManager* GetLotConfigurationManager() const = 0;
    virtual cIVX9NetworkManager* GetNetworkManager() const = 0;
    virtual cIVX9DispatchManager* GetDispatchManager() const = 0;
    virtual cIVX9TrafficNetworkMap* GetTrafficNetwork() const = 0;
    virtual cIVX9PropDeveloper* GetPropDeveloper() const = 0;
    virtual cIVX9NetworkLotManager* GetNetworkLotManager() const = 0;
    virtual cIVX9AutomataManager* GetVehicleManager() const = 0;
    virtual cIVX9AutomataManager* GetPedestrianManager() const = 0;
    virtual cIVX9AutomataManager* GetAircraftManager() const = 0;
    virtual cIVX9AutomataManager* GetWatercraftManager() const = 0;
    virtual cIVX9AutomataControllerManager* GetAutomataControllerManager() const = 0;
    virtual cIVX9AutomataScriptSystem* GetAutomataScriptSystem() const = 0;
    virtual cIVX9CitySituationManager* GetCitySituationManager() const = 0;
    virtual cIVX9Simulator* GetSimulator() const = 0;
    virtual cIVX9AuraSimulator* GetAuraSimulator() const = 0;
    virtual cIVX9BudgetSimulator* GetBudgetSimulator() const = 0;
    virtual cIVX9BuildingDevelopmentSimulator* GetBuildingDevelopmentSimulator() const = 0;
    virtual cIVX9CommercialSimulator* GetCommercialSimulator() const = 0;
    virtual cIVX9CrimeSimulator* GetCrimeSimulator() const = 0;
    virtual cIVX9DemandSimulator* GetDemandSimulator() const = 0;
    virtual cIVX9FireProtectionSimulator* GetFireProtectionSimulator() const = 0;
    virtual cIVX9FlammabilitySimulator* GetFlammabilitySimulator() const = 0;
    virtual cIVX9FloraSimulator* GetFloraSimulator() const = 0;
    virtual cIVX9IndustrialSimulator* GetIndustrialSimulator() const = 0;
    virtual cIVX9LandValueSimulator* GetLandValueSimulator() const = 0;
    virtual cIVX9NeighborsSimulator* GetNeighborsSimulator() const = 0;
    virtual cIVX9OrdinanceSimulator* GetOrdinanceSimulator() const = 0;
    virtual cIVX9PlumbingSimulator* GetPlumbingSimulator() const = 0;
    virtual cIVX9PoliceSimulator* GetPoliceSimulator() const = 0;
    virtual cIVX9PollutionSimulator* GetPollutionSimulator() const = 0;
    virtual cIVX9PowerSimulator* GetPowerSimulator() const = 0;
    virtual cIVX9ResidentialSimulator* GetResidentialSimulator() const = 0;
    virtual cIVX9TrafficSimulator* GetTrafficSimulator() const = 0;
    virtual cIVX9WeatherSimulator* GetWeatherSimulator() const = 0;
    virtual cIVX9MyVellAgentSimulator* GetMyVellAgentSimulator() const = 0;
    virtual cIVX9DisasterLayer* GetDisasterLayer() const = 0;
    virtual cIVX9CivicBuildingSimulator* GetCivicBuildingSimulator() const = 0;
    virtual cIVX9ParkManager* GetParkManager() const = 0;
    virtual cIVX9ZoneDeveloper* GetZoneDeveloper() const = 0;
    virtual cIVX9SeaportDeveloper* GetSeaportDeveloper() const = 0;
    virtual cIVX9AirportDeveloper* GetAirportDeveloper() const = 0;
    virtual cIVX9LandfillDeveloper* GetLandfillDeveloper() const = 0;
    virtual cIVX9LotDeveloper* GetLotDeveloper() const = 0;
    virtual cIVX9TractDeveloper* GetTractDeveloper() const = 0;
    virtual cIVX9AdvisorSystem* GetAdvisorSystem() const = 0;
    virtual cIVX9TutorialSystem* GetTutorialSystem() const = 0;
    virtual cILNDSurfaceWater* GetSurfaceWater() const = 0;
    virtual cILNDTerrain* GetTerrain() const = 0;
    virtual cIVX9EffectsManager* GetEffectsManager() const = 0;
    virtual cIVX924HourClock* Get24HourClock() const = 0;

    virtual uint32 GetCitySizeType() const = 0;
    virtual bool SetSize(float sizeX, float sizeZ) = 0;
    virtual float SizeX() const = 0;
    virtual float SizeZ() const = 0;
    virtual float CellWidthX() const = 0;
    virtual float CellWidthZ() const = 0;
    virtual int32 CellCountX() const = 0;
    virtual int32 CellCountZ() const = 0;
    virtual void PositionToCell(float x, float z, int32& cellX, int32& cellZ) const = 0;
    virtual void CellCornerToPosition(int32 cellX, int32 cellZ, float& x, float& z) const = 0;
    virtual void CellCenterToPosition(int32 cellX, int32 cellZ, float& x, float& z) const = 0;
    virtual bool LocationIsInBounds(float x, float z) const = 0;
    virtual bool CellIsInBounds(int32 cellX, int32 cellZ) const = 0;
    virtual bool CellCornerIsInBounds(int32 cellX, int32 cellZ) const = 0;

    virtual void ToggleSimulationMode() = 0;
    virtual bool IsInCityTimeSimulationMode() const = 0;
    virtual void EnableSave() = 0;
    virtual void DisableSave() = 0;
    virtual bool IsSaveDisabled() const = 0;
    virtual void UIIncreaseLockCount() = 0;
    virtual void UIDecreaseLockCount() = 0;
    virtual uint32 UIGetLockCount() const = 0;

    // Asks the terrain and the flora simulator to write their records for a city reduced to its
    // landscape into the segment; false when one of them could not.
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) = 0;

protected:
    ~cIVX9City() = default;
};
