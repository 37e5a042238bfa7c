#include "city/city/qp_city_hooks.h"

#include "city/city/vx9_city.h"
#include "framework/core/qp_pointers.h"

namespace {

template <typename T> void Fill(T*& slot, cIKWUnknown* component) { slot = reinterpret_cast<T*>(component); }

} // namespace

namespace QP {

void OnCityCreate(cVX9City* city) {
    if (spCity == nullptr)
        spCity = city;
}

void OnCityInit(cVX9City* city) {
    spCity = city;
    const auto c = [city](uint32 component) { return city->GetComponent(component); };
    Fill(spSimulator, c(kVX9CitySimulator));
    Fill(spTerrain, c(kVX9CityTerrain));
    Fill(spSurfaceWater, c(kVX9CitySurfaceWater));
    Fill(spEffectsManager, c(kVX9CityEffectsManager));
    Fill(spOccupantManager, c(kVX9CityOccupantManager));
    Fill(spZoneDeveloper, c(kVX9CityZoneDeveloper));
    Fill(spLotDeveloper, c(kVX9CityLotDeveloper));
    Fill(spTractDeveloper, c(kVX9CityTractDeveloper));
    Fill(spLandfillDeveloper, c(kVX9CityLandfillDeveloper));
    Fill(spAirportDeveloper, c(kVX9CityAirportDeveloper));
    Fill(spSeaportDeveloper, c(kVX9CitySeaportDeveloper));
    Fill(spParkManager, c(kVX9CityParkManager));
    Fill(spLotManager, c(kVX9CityLotManager));
    Fill(spZoneManager, c(kVX9CityZoneManager));
    Fill(spLotConfigurationManager, c(kVX9CityLotConfigurationManager));
    Fill(spPropDeveloper, c(kVX9CityPropDeveloper));
    Fill(spNetworkLotManager, c(kVX9CityNetworkLotManager));
    Fill(sp24HourClock, c(kVX9CityHourClock));
    Fill(spPropManager, c(kVX9CityPropManager));
    Fill(spDispatchManager, c(kVX9CityDispatchManager));
    Fill(spAuraSim, c(kVX9CityAuraSimulator));
    Fill(spBudgetSim, c(kVX9CityBudgetSimulator));
    Fill(spBuildingDevelopmentSim, c(kVX9CityBuildingDevelopmentSimulator));
    Fill(spCommercialSim, c(kVX9CityCommercialSimulator));
    Fill(spCrimeSim, c(kVX9CityCrimeSimulator));
    Fill(spDemandSim, c(kVX9CityDemandSimulator));
    Fill(spFireProtectionSim, c(kVX9CityFireProtectionSimulator));
    Fill(spFlammabilitySim, c(kVX9CityFlammabilitySimulator));
    Fill(spFloraSim, c(kVX9CityFloraSimulator));
    Fill(spIndustrialSim, c(kVX9CityIndustrialSimulator));
    Fill(spLandValueSim, c(kVX9CityLandValueSimulator));
    Fill(spNeighborsSim, c(kVX9CityNeighborsSimulator));
    Fill(spOrdinanceSim, c(kVX9CityOrdinanceSimulator));
    Fill(spPlumbingSim, c(kVX9CityPlumbingSimulator));
    Fill(spPoliceSim, c(kVX9CityPoliceSimulator));
    Fill(spPollutionSim, c(kVX9CityPollutionSimulator));
    Fill(spPowerSim, c(kVX9CityPowerSimulator));
    Fill(spResidentialSim, c(kVX9CityResidentialSimulator));
    Fill(spTrafficSim, c(kVX9CityTrafficSimulator));
    Fill(spWeatherSim, c(kVX9CityWeatherSimulator));
    Fill(spCivicBuildingSim, c(kVX9CityCivicBuildingSimulator));
    Fill(spDisasterLayer, c(kVX9CityDisasterLayer));
    Fill(spDemolition, c(kVX9CityDemolition));
    Fill(spHistoryWarehouse, c(kVX9CityHistoryWarehouse));
    Fill(spTrafficNetworkMap, c(kVX9CityTrafficNetwork));
    Fill(spVehicleManager, c(kVX9CityVehicleManager));
    Fill(spPedestrianManager, c(kVX9CityPedestrianManager));
    Fill(spAircraftManager, c(kVX9CityAircraftManager));
    Fill(spWatercraftManager, c(kVX9CityWatercraftManager));
    Fill(spAdvisorSystem, c(kVX9CityAdvisorSystem));
    Fill(spTutorialSystem, c(kVX9CityTutorialSystem));
}

void OnCityShutdown() { ClearCityPointers(); }

void OnCityDestroy(cVX9City* city) {
    if (spCity == city)
        spCity = nullptr;
}

cIVX9NetworkManager* NetworkManager() {
    return spCity != nullptr ? spCity->GetNetworkManager() : nullptr;
}

} // namespace QP
