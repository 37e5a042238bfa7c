// The cached pointers of namespace QP: one plain global per application service, framework
// service, city component and city-view object that code everywhere reaches without asking its
// owner each time.
//
// The pointers hold no references. Their owners fill and clear them at fixed points of their lives:
// the application (QP::OnAppCreate, OnAppInit1, OnAppInit2, in app/), the city (OnCityCreate,
// OnCityInit, OnCityShutdown, OnCityDestroy, in city/) and the city view window (OnView3D*). The
// declarations live here, at the bottom of the game's layers, so that every subsystem can read them
// without including its owner; every type is only forward-declared. Written and read on the main
// thread only. A pointer is null whenever its owner is absent.
#pragma once

// Application and framework.
class cIVX9App;
class cIKWCheatCodeManager;
class cIKWCommandServer;
class cIVX9RenderProperties;
class cIKWDravoFactory;
struct VX9Preferences;
class cIVXStringDetokenizer;
class cIQPWinLocationSaver;
class cIVX9GlyphTextureManager;
class cIVXLua;
class cIKWGraphicSystem;
class cIKWGraphicSystem2;
class cIKWGDriver;
class cIKWPersistResourceManager;
class cIVX9FeatureManager;
class cIKWRealtimeDebugDisplay;
class cIKWSndSys;
class cIKWMessageServer;
class cIKWMessageServer2;
class cIY3DTextureBindingFactory;
class cWinVX9App;

// City.
class cIVX9City;
class cILNDTerrain;
class cIVX9TerrainMap;
class cIVX9SurfaceWater;
class cIVX9DemolitionUtility;
class cIVX9DispatchManager;
class cIVX9LotManager;
class cIVX9OccupantManager;
class cIVX9PropManager;
class cIVX9ZoneManager;
class cIVX9LotConfigurationManager;
class cIVX9EffectsManager;
class cIVX9LotDeveloper;
class cIVX9TractDeveloper;
class cIVX9LandfillDeveloper;
class cIVX9AirportDeveloper;
class cIVX9SeaportDeveloper;
class cIVX9AdvisorSystem;
class cIVX9TutorialSystem;
class cIVX9DisasterLayer;
class cIVX9ParkManager;
class cIVX9VehicleManager;
class cIVX9PedestrianManager;
class cIVX9AircraftManager;
class cIVX9WatercraftManager;
class cIVX9TrafficNetworkMap;
class cIVX9NetworkLotManager;
class cIVX9Simulator;
class cIVX9AuraSimulator;
class cIVX9BudgetSimulator;
class cIVX9BuildingDevelopmentSimulator;
class cIVX9CommercialSimulator;
class cIVX9CrimeSimulator;
class cIVX9DemandSimulator;
class cIVX9FireProtectionSimulator;
class cIVX9FlammabilitySimulator;
class cIVX9FloraSimulator;
class cIVX9IndustrialSimulator;
class cIVX9LandValueSimulator;
class cIVX9NeighborsSimulator;
class cIVX9OrdinanceSimulator;
class cIVX9PlumbingSimulator;
class cIVX9PoliceSimulator;
class cIVX9PollutionSimulator;
class cIVX9PowerSimulator;
class cIVX9ResidentialSimulator;
class cIVX9TrafficSimulator;
class cIVX9WeatherSimulator;
class cIVX9ZoneDeveloper;
class cIVX9CivicBuildingSimulator;
class cIVX9PropDeveloper;
class cIVX924HourClock;
class cIVX9HistoryWarehouse;

// City view.
class cIVX9View3DWin;
class cIKWWin;
class cIVX9ModelMaker;
class cIVX93DRender;
class cIVX9ViewUtilities;
class cIVX9LightingManager;

namespace QP {

extern cIVX9App* spVX9;
extern cIKWCheatCodeManager* spCCM;
extern cIKWCommandServer* spCommandServer;
extern cIVX9RenderProperties* spRenderProperties;
extern cIKWDravoFactory* spGF;
extern VX9Preferences* spPreferences;
extern cIVXStringDetokenizer* spStringDetokenizer;
extern cIQPWinLocationSaver* spWinLocationSaver;
extern cIVX9GlyphTextureManager* spGlyphTextureManager;
extern cIVXLua* spLua;
extern cIKWGraphicSystem* spGS;
extern cIKWGraphicSystem2* spGS2;
extern cIKWGDriver* spGDriver;
extern cIKWPersistResourceManager* spRM;
extern cIVX9FeatureManager* spFeatureManager;
extern cIKWRealtimeDebugDisplay* spRDD;
extern cIKWSndSys* spSS;
extern cIKWMessageServer* spMS;
extern cIKWMessageServer2* spMS2;
extern cIY3DTextureBindingFactory* spTextureBindingFactory;
extern cWinVX9App* spWinVX9App;
extern cWinVX9App* spWinVX9AppWin;

extern cIVX9City* spCity;
extern cILNDTerrain* spTerrain;
extern cIVX9TerrainMap* spTerrainMap;
extern cIVX9SurfaceWater* spSurfaceWater;
extern cIVX9DemolitionUtility* spDemolition;
extern cIVX9DispatchManager* spDispatchManager;
extern cIVX9LotManager* spLotManager;
extern cIVX9OccupantManager* spOccupantManager;
extern cIVX9PropManager* spPropManager;
extern cIVX9ZoneManager* spZoneManager;
extern cIVX9LotConfigurationManager* spLotConfigurationManager;
extern cIVX9EffectsManager* spEffectsManager;
extern cIVX9LotDeveloper* spLotDeveloper;
extern cIVX9TractDeveloper* spTractDeveloper;
extern cIVX9LandfillDeveloper* spLandfillDeveloper;
extern cIVX9AirportDeveloper* spAirportDeveloper;
extern cIVX9SeaportDeveloper* spSeaportDeveloper;
extern cIVX9AdvisorSystem* spAdvisorSystem;
extern cIVX9TutorialSystem* spTutorialSystem;
extern cIVX9DisasterLayer* spDisasterLayer;
extern cIVX9ParkManager* spParkManager;
extern cIVX9VehicleManager* spVehicleManager;
extern cIVX9PedestrianManager* spPedestrianManager;
extern cIVX9AircraftManager* spAircraftManager;
extern cIVX9WatercraftManager* spWatercraftManager;
extern cIVX9TrafficNetworkMap* spTrafficNetworkMap;
extern cIVX9NetworkLotManager* spNetworkLotManager;
extern cIVX9Simulator* spSimulator;
extern cIVX9AuraSimulator* spAuraSim;
extern cIVX9BudgetSimulator* spBudgetSim;
extern cIVX9BuildingDevelopmentSimulator* spBuildingDevelopmentSim;
extern cIVX9CommercialSimulator* spCommercialSim;
extern cIVX9CrimeSimulator* spCrimeSim;
extern cIVX9DemandSimulator* spDemandSim;
extern cIVX9FireProtectionSimulator* spFireProtectionSim;
extern cIVX9FlammabilitySimulator* spFlammabilitySim;
extern cIVX9FloraSimulator* spFloraSim;
extern cIVX9IndustrialSimulator* spIndustrialSim;
extern cIVX9LandValueSimulator* spLandValueSim;
extern cIVX9NeighborsSimulator* spNeighborsSim;
extern cIVX9OrdinanceSimulator* spOrdinanceSim;
extern cIVX9PlumbingSimulator* spPlumbingSim;
extern cIVX9PoliceSimulator* spPoliceSim;
extern cIVX9PollutionSimulator* spPollutionSim;
extern cIVX9PowerSimulator* spPowerSim;
extern cIVX9ResidentialSimulator* spResidentialSim;
extern cIVX9TrafficSimulator* spTrafficSim;
extern cIVX9WeatherSimulator* spWeatherSim;
extern cIVX9ZoneDeveloper* spZoneDeveloper;
extern cIVX9CivicBuildingSimulator* spCivicBuildingSim;
extern cIVX9PropDeveloper* spPropDeveloper;
extern cIVX924HourClock* sp24HourClock;
extern cIVX9HistoryWarehouse* spHistoryWarehouse;

extern cIVX9View3DWin* spView3D;
extern cIKWWin* spView3DWin;
extern cIVX9ModelMaker* spModelMaker;
extern cIVX93DRender* spRenderer;
extern cIVX9ViewUtilities* spViewUtilities;
extern cIVX9LightingManager* spLightingManager;

// Sets every city pointer except spCity to null (the city's shutdown does this; so may a test).
void ClearCityPointers();

inline cIVX9TrafficNetworkMap* TrafficNetworkMap() { return spTrafficNetworkMap; }
inline cIVX9OccupantManager* OccupantManager() { return spOccupantManager; }
inline cILNDTerrain* Terrain() { return spTerrain; }

} // namespace QP
