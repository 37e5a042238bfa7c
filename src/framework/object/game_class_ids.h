// The class ids of every creatable class that the game's class directories register. Objects are
// saved in cities together with their class id and re-created from it, so these values never
// change. The block compressor's id, kJNFastCompression3CLSID, lives with its class in
// util/data/jn_fast_compression3.h.
#pragma once

#include "ground/types.h"

// ---- The game's director (cVX9COMDirector), by the module that owns the class ----

// Application framework (message server 2)
inline constexpr uint32 kKWMessageServer2CLSID = 0x252294e9;
inline constexpr uint32 kKWMessageQueueManager2CLSID = 0x452294df;
inline constexpr uint32 kJNMessage2StandardCLSID = 0x46df45e7;

// Lua scripting and game-data registry
inline constexpr uint32 kKWLuaScriptServerCLSID = 0xcbd101a9;
inline constexpr uint32 kKWWinLuaScriptConsoleCLSID = 0xeba2be1a;

// City object and simulation clock
inline constexpr uint32 kVX924HourClockCLSID = 0xa7e7f929;
inline constexpr uint32 kVX9CityCLSID = 0x8990c372;
inline constexpr uint32 kVX9HistoryWarehouseCLSID = 0x89efa536;
// The Bool8 grid is made as the Uint8 one and reports the Uint8 id when it is saved.
inline constexpr uint32 kVX9SimGridBool8CLSID = 0x49b9e601;
inline constexpr uint32 kVX9SimGridUint8CLSID = 0x49b9e602;
inline constexpr uint32 kVX9SimGridSint8CLSID = 0x49b9e603;
inline constexpr uint32 kVX9SimGridUint16CLSID = 0x49b9e604;
inline constexpr uint32 kVX9SimGridSint16CLSID = 0x49b9e605;
inline constexpr uint32 kVX9SimGridUint32CLSID = 0x49b9e606;
inline constexpr uint32 kVX9SimGridSint32CLSID = 0x49b9e607;
inline constexpr uint32 kVX9SimGridUint64CLSID = 0x49b9e608;
inline constexpr uint32 kVX9SimGridSint64CLSID = 0x49b9e609;
inline constexpr uint32 kVX9SimGridFloat32CLSID = 0x49b9e60a;
inline constexpr uint32 kVX9SimGridFloat64CLSID = 0x49b9e60b;
inline constexpr uint32 kVX9SimulatorCLSID = 0x2990c1e5;

// Occupants and occupant manager
inline constexpr uint32 kVX9PropPlacementPropertiesFactoryCLSID = 0xa83479ea;
inline constexpr uint32 kVX9PropManagerCLSID = 0xa990bd10;
inline constexpr uint32 kVX9PropDeveloperCLSID = 0x89c48f47;
inline constexpr uint32 kVX9WealthRequesterCLSID = 0x89c49986;
inline constexpr uint32 kVX9OccupantManagerCLSID = 0x098f964d;
inline constexpr uint32 kVX9OccupantCLSID = 0xa9bc9ab6;
inline constexpr uint32 kVX9BuildingOccupantCLSID = 0xa9bd882d;
inline constexpr uint32 kVX9PropOccupantCLSID = 0x2977aa47;
inline constexpr uint32 kVX9PropOccupantTerrainDecalCLSID = 0x2977aa48;
inline constexpr uint32 kVX9PropOccupantVisualEffectCLSID = 0x2977aa49;
inline constexpr uint32 kVX9PropOccupantAutomataControllerCLSID = 0x2a4017a0;
inline constexpr uint32 kVX9PropOccupantBurntBuildingCLSID = 0xc9efb016;
inline constexpr uint32 kVX9FloraOccupantCLSID = 0xa9c05c85;
inline constexpr uint32 kVX9ConstructionOccupantCLSID = 0xa97f909e;
inline constexpr uint32 kVX9FoundationOccupantCLSID = 0x49c05c8f;
inline constexpr uint32 kVX9LotBaseTextureOccupantCLSID = 0xc97f987c;
inline constexpr uint32 kVX9LotRetainingWallOccupantCLSID = 0x49c05c9f;
inline constexpr uint32 kVX9SignpostOccupantCLSID = 0xab72fbb3;
inline constexpr uint32 kVX9TextDecalOccupantCLSID = 0x8b79c707;
inline constexpr uint32 kVX9OccupantFilterCLSID = 0xa9c74dc9;
inline constexpr uint32 kVX9DefaultOccupantFilterCLSID = 0xc9c75eae;
inline constexpr uint32 kVX9OccupantTypeFilterCLSID = 0xe9c75ed1;
inline constexpr uint32 kVX9OccupantTypesFilterCLSID = 0xe9c75ee8;
inline constexpr uint32 kVX9OccupantTypesFilterHashedCLSID = 0xaa25cb90;
inline constexpr uint32 kVX9RealisticOccupantFilterCLSID = 0x8a7a1c2c;
inline constexpr uint32 kVX9NetworkOccupantFilterCLSID = 0xeac3a3d2;
inline constexpr uint32 kVX9ViewLevelOccupantFilterCLSID = 0xaac3c01d;
inline constexpr uint32 kVX9StringSpecificationOccupantFilterCLSID = 0x0bceb6c2;
// The group filter's own id, so that a saved group filter comes back as one (with its groups).
inline constexpr uint32 kVX9OccupantGroupOccupantFilterCLSID = 0xa9c74dca;

// Terrain engine
inline constexpr uint32 kLNDSurfaceWaterCLSID = 0x0b8da7db;
inline constexpr uint32 kLNDTerrainCLSID = 0xe98f9525;
inline constexpr uint32 kLNDTerrainView3DCLSID = 0xc9b84e10;

// Network tool
inline constexpr uint32 kVX9NetworkManagerCLSID = 0xc990bd46;
inline constexpr uint32 kVX9PipeCustomViewCLSID = 0x6a19bdd8;
inline constexpr uint32 kVX9SubwayCustomViewCLSID = 0x4a19bde3;
inline constexpr uint32 kVX9NetworkLayoutCustomViewCLSID = 0x4b8ea424;

// Network occupants and utility lines
inline constexpr uint32 kVX9NetworkLotManagerCLSID = 0xe9a6cd3b;
inline constexpr uint32 kVX9PipeOccupantCLSID = 0x49c05b9f;
inline constexpr uint32 kVX9SubwayOccupantCLSID = 0xca16374f;
inline constexpr uint32 kVX9PipeConnectionOccupantCLSID = 0xea0a5acf;
inline constexpr uint32 kVX9SubwayConnectionOccupantCLSID = 0xca15ed6b;
inline constexpr uint32 kVX9PowerLineOccupantCLSID = 0xc9c05c5d;
inline constexpr uint32 kVX9PowerPoleOccupantCLSID = 0x09c05c6a;
inline constexpr uint32 kVX9NetworkOccupantCLSID = 0xc9c05c6e;
inline constexpr uint32 kVX9NetworkOccupantWithPreBuiltModelCLSID = 0x49c1a034;
inline constexpr uint32 kVX9NetworkBridgeOccupantCLSID = 0x49cc1bcd;
inline constexpr uint32 kVX9NetworkTunnelOccupantCLSID = 0x8a4bd52b;

// Zoning, lots and development
inline constexpr uint32 kVX9DemolitionCLSID = 0x0990c38a;
inline constexpr uint32 kVX9ZoneManagerCLSID = 0x298f9b2d;
inline constexpr uint32 kVX9LotConfigurationManagerCLSID = 0x299062c0;
inline constexpr uint32 kVX9GrowthDeveloperCLSID = 0x0990c138;
inline constexpr uint32 kVX9LotCLSID = 0xc9bd5d4a;
inline constexpr uint32 kVX9BusinessUnitCLSID = 0x4a232da8;
inline constexpr uint32 kVX9ZoneDeveloperCLSID = 0x498f9b01;
inline constexpr uint32 kVX9LotDeveloperCLSID = 0xa990bfe0;
inline constexpr uint32 kVX9TractDeveloperCLSID = 0x2990c142;
inline constexpr uint32 kVX9LandfillDeveloperCLSID = 0xea09d4ae;
inline constexpr uint32 kVX9AirportDeveloperCLSID = 0xaa2049a1;
inline constexpr uint32 kVX9SeaportDeveloperCLSID = 0xea230a28;
inline constexpr uint32 kVX9ParkManagerCLSID = 0xaa3fe6bc;
inline constexpr uint32 kVX9LandfillOccupantCLSID = 0x8a22bebe;
inline constexpr uint32 kVX9BuildingDevelopmentSimulatorCLSID = 0x8990be7a;

// Environment and service simulators
inline constexpr uint32 kVX9WeatherSimulatorCLSID = 0x2990c1bc;
inline constexpr uint32 kVX9FloraSimulatorCLSID = 0xc990c034;
inline constexpr uint32 kVX9AuraSimulatorCLSID = 0x0990bdd8;
inline constexpr uint32 kVX9CrimeSimulatorCLSID = 0x8990c09a;
inline constexpr uint32 kVX9FireProtectionSimulatorCLSID = 0x2990c05a;
inline constexpr uint32 kVX9FlammabilitySimulatorCLSID = 0xe990c045;
inline constexpr uint32 kVX9LandValueSimulatorCLSID = 0xe990c18e;
inline constexpr uint32 kVX9PlumbingSimulatorCLSID = 0x0990c075;
inline constexpr uint32 kVX9PoliceSimulatorCLSID = 0x6990c04f;
inline constexpr uint32 kVX9PollutionSimulatorCLSID = 0x8990c065;
inline constexpr uint32 kVX9PowerSimulatorCLSID = 0x0990c005;
inline constexpr uint32 kVX9CivicBuildingSimulatorCLSID = 0x0a413481;

// Population, demand and budget simulators
inline constexpr uint32 kVX9DemandCLSID = 0x8990c12d;
inline constexpr uint32 kVX9BudgetSimulatorCLSID = 0xe990be01;
inline constexpr uint32 kVX9CommercialSimulatorCLSID = 0x8990c080;
inline constexpr uint32 kVX9DemandSimulatorCLSID = 0x2990bff2;
inline constexpr uint32 kVX9DepartmentBudgetCLSID = 0xe990bffc;
inline constexpr uint32 kVX9LineItemCLSID = 0xaa313c9f;
inline constexpr uint32 kVX9IndustrialSimulatorCLSID = 0xa990c022;
inline constexpr uint32 kVX9OrdinanceSimulatorCLSID = 0xa990c08e;
inline constexpr uint32 kVX9ResidentialSimulatorCLSID = 0x4990c013;
inline constexpr uint32 kVX9OrdinanceSimpleCLSID = 0x8bd4fc74;
inline constexpr uint32 kVX9OrdinanceCarpoolIncentiveCLSID = 0xa2bf1ddc;
inline constexpr uint32 kVX9OrdinanceCleanAirCLSID = 0xa2bf1e43;
inline constexpr uint32 kVX9OrdinanceCommunityCPRTrainingCLSID = 0x00d0723d;
inline constexpr uint32 kVX9OrdinanceFreeClinicsCLSID = 0x40d07236;
inline constexpr uint32 kVX9OrdinanceJuniorSportsLeagueCLSID = 0x815b4cef;
inline constexpr uint32 kVX9OrdinanceLandfillGasRecoveryCLSID = 0x22f6e80c;
inline constexpr uint32 kVX9OrdinanceLegalizeGamblingCLSID = 0xa0d07129;
inline constexpr uint32 kVX9OrdinanceMandatorySmokeDetectorsCLSID = 0x62bf1daa;
inline constexpr uint32 kVX9OrdinanceNeighborhoodWatchCLSID = 0x62bf1db9;
inline constexpr uint32 kVX9OrdinanceNuclearFreeZoneCLSID = 0xe0d0722e;
inline constexpr uint32 kVX9OrdinancePaperReductionActCLSID = 0x22f6e81b;
inline constexpr uint32 kVX9OrdinancePowerConservationCLSID = 0x82b9999b;
inline constexpr uint32 kVX9OrdinanceProReadingCampaignCLSID = 0xe0d07233;
inline constexpr uint32 kVX9OrdinanceShuttleServiceCLSID = 0xa2bf1de5;
inline constexpr uint32 kVX9OrdinanceTireRecyclingCLSID = 0xc2f6e81f;
inline constexpr uint32 kVX9OrdinanceTouristPromotionCLSID = 0x62f6e7cf;
inline constexpr uint32 kVX9OrdinanceTrashPresortCLSID = 0x42bf1e18;
inline constexpr uint32 kVX9OrdinanceVehicleEmissionStandardCLSID = 0xc2bf1e04;
inline constexpr uint32 kVX9OrdinanceWaterConservationCLSID = 0x02bf1dfa;
inline constexpr uint32 kVX9OrdinanceYouthCurfewCLSID = 0xc2bf1dc5;

// Traffic simulation and path finding
inline constexpr uint32 kVX9PathInfoFactoryCLSID = 0x496678fe;
inline constexpr uint32 kVX9TrafficNetworkMapCLSID = 0x6a0f82b2;
inline constexpr uint32 kVX9TrafficSimulatorCLSID = 0x6990c1aa;

// Vehicles and dispatch
inline constexpr uint32 kVX9DispatchManagerCLSID = 0x4990bd93;
inline constexpr uint32 kVX9PylonOccupantCLSID = 0x49b6d69b;
inline constexpr uint32 kVX9PoliceHelicopterDispatchSourceCLSID = 0x0c0b06e8;
inline constexpr uint32 kVX9FirePlaneDispatchSourceCLSID = 0x4c0ae114;

// 3D driver layer
inline constexpr uint32 kVX9ConfigRuleManagerCLSID = 0x0a1d8285;

// 3D model library
inline constexpr uint32 kY3DCameraCLSID = 0xe9c6262a;
inline constexpr uint32 kY3DFSHTextureFactoryCLSID = 0x3ab50e2a;
inline constexpr uint32 kY3DResModelFactoryCLSID = 0xfad0f0b6;
inline constexpr uint32 kY3DTextureBindingFactoryCLSID = 0x9ac0e23c;
inline constexpr uint32 kY3DMaterialManagerCLSID = 0x9ac0e23d;

// City renderer
inline constexpr uint32 kVX93DRenderCLSID = 0xe9c622d8;
inline constexpr uint32 kVX9CameraControlCLSID = 0xc9c628ec;
inline constexpr uint32 kVX9AnimationTickManagerCLSID = 0xa9c73857;
inline constexpr uint32 kVX9ModelMakerCLSID = 0xa9c741b3;
inline constexpr uint32 kVX9CityDetailManagerCLSID = 0xead4ba36;

// Budget, map and snapshot windows
inline constexpr uint32 kVX9ComplexViewOccupantFilterCLSID = 0xca0e3852;

// Visual effects and particles
inline constexpr uint32 kVX9EffectsParserCLSID = 0xa956ad14;
inline constexpr uint32 kVX9EffectsManagerCLSID = 0x49822f75;
inline constexpr uint32 kVX9EffectsResourceCLSID = 0x2a5118ad;
inline constexpr uint32 kVX9EffectsResourceFactoryCLSID = 0xea5118b5;

// Advisors, advice and tutorials
inline constexpr uint32 kVX9AdviceCLSID = 0x8a09f5f4;
inline constexpr uint32 kVX9AdvisorCLSID = 0xeac937b4;
inline constexpr uint32 kVX9AdvisorSystemCLSID = 0x4a0dd616;
inline constexpr uint32 kVX9AdviceSubjectCLSID = 0x6a26d049;
inline constexpr uint32 kVX9RewardAdviceCLSID = 0xaa371c32;
inline constexpr uint32 kVX9AdviceNeghborDealCLSID = 0x6a3848db;
inline constexpr uint32 kVX9AdvisorSafetyCLSID = 0xea19e825;
inline constexpr uint32 kVX9AdvisorUtilityCLSID = 0xca2c2a2f;
inline constexpr uint32 kVX9AdvisorTrafficCLSID = 0x4a3ad3e1;
inline constexpr uint32 kVX9AdvisorFinanceCLSID = 0xaa5292d7;
inline constexpr uint32 kVX9AdvisorCityPlanningCLSID = 0x2a5f877d;
inline constexpr uint32 kVX9AdvisorHQCLSID = 0x6a5f8755;
inline constexpr uint32 kVX9AdvisorBaseCLSID = 0xca09f543;
inline constexpr uint32 kVX9TutorialSystemCLSID = 0xaa3836fb;

// Disasters and city situations
inline constexpr uint32 kVX9FireOccupantCLSID = 0x29d25f1d;
inline constexpr uint32 kVX9DisasterLayerCLSID = 0x61f6abf5;
inline constexpr uint32 kVX9DisasterManagerFireCLSID = 0x69c1718e;
inline constexpr uint32 kVX9DisasterInstanceFireCLSID = 0x69c1718f;
inline constexpr uint32 kVX9DisasterManagerEarthquakeCLSID = 0x0a086bd3;
inline constexpr uint32 kVX9DisasterInstanceEarthquakeCLSID = 0xaa086d86;
inline constexpr uint32 kVX9DisasterManagerPipeBurstCLSID = 0x4a132fdf;
inline constexpr uint32 kVX9DisasterInstancePipeBurstCLSID = 0x0a133012;
inline constexpr uint32 kVX9DisasterManagerVolcanoCLSID = 0xa9b5ab9f;
inline constexpr uint32 kVX9DisasterInstanceVolcanoCLSID = 0x29b5ab89;
inline constexpr uint32 kVX9DisasterManagerRiotCLSID = 0x4a38206c;
inline constexpr uint32 kVX9DisasterInstanceRiotCLSID = 0x4a38206d;
inline constexpr uint32 kVX9DisasterManagerEffectCLSID = 0x6a7b3e9b;
inline constexpr uint32 kVX9DisasterManagerToxicCLSID = 0xebfb0402;
inline constexpr uint32 kVX9AdvisorCitySituationsCLSID = 0x4be372cd;
inline constexpr uint32 kVX9CitySituationAdviceCLSID = 0x8be3753b;

// Regions and neighbour deals
inline constexpr uint32 kVX9RegionalCityCLSID = 0x6a037c24;
inline constexpr uint32 kVX9NeighborsSimulatorCLSID = 0xc990c0a4;
inline constexpr uint32 kVX9NeighborConnectionCLSID = 0x0a134f24;
inline constexpr uint32 kVX9NeighborDealCLSID = 0x2a134f42;

// Own-citizen features
inline constexpr uint32 kVX9MyVellAgentSimulatorCLSID = 0x29e37dec;
inline constexpr uint32 kVX9MyVellAdviceCLSID = 0x6a9335de;
inline constexpr uint32 kVX9MyVellBalloonAdviceCLSID = 0x6b70efad;
inline constexpr uint32 kVX9MyVellCLSID = 0x4a1dbbbf;
inline constexpr uint32 kVX9MyVellDispatchCLSID = 0xcbc14674;
inline constexpr uint32 kVX9MyStreetVellCLSID = 0x0bf606a5;

// Debug and editor tools
inline constexpr uint32 kKWWinLuaScriptViewCLSID = 0x6ba6cd0c;
inline constexpr uint32 kKWWinLuaScriptViewCallStackCLSID = 0xabd63ed3;
inline constexpr uint32 kKWWinLuaScriptViewVariablesCLSID = 0x6bd941eb;
inline constexpr uint32 kKWWinLuaScriptViewBreakpointsCLSID = 0xebd9423c;

// ---- The module directors ----

// cVX9ScriptedWindowCOMDirector (windows and controls of the game)
inline constexpr uint32 kVX9WinAdviceListCLSID = 0xca1492ac;
inline constexpr uint32 kVX9WinMiniMapCLSID = 0xca318388;
inline constexpr uint32 kVX9WinAuraBarCLSID = 0xaa5d16a9;
inline constexpr uint32 kVX9WinAlertBorderCLSID = 0xca5d3294;
inline constexpr uint32 kVX9WinTextCLSID = 0xaa7cecfd;
inline constexpr uint32 kVX9WinMapViewCLSID = 0x28c5a41f;
inline constexpr uint32 kVX9WinLotConfigurationChooserCLSID = 0xc918c6ff;
inline constexpr uint32 kVX9WinLotConfigurationEditorCLSID = 0x4918c704;
// These two ids are registered, but their factories make no object: asking for them fails.
inline constexpr uint32 kVX9WinBuildingFamilyChooserCLSID = 0x8918c708;
inline constexpr uint32 kVX9WinBuildingChooserCLSID = 0xe918c70c;
inline constexpr uint32 kVX9WinNetworkLotChooserCLSID = 0x29aad0f6;
inline constexpr uint32 kVX9WinNetworkLotEditorCLSID = 0x29ab0142;
inline constexpr uint32 kVX9WinRCICLSID = 0xc7a0e17e;
inline constexpr uint32 kVX9WinTrendBarCLSID = 0xaa5c2f86;
inline constexpr uint32 kVX9WinGenTransparentCLSID = 0x89e1567c;
// Served twice, here and by the window director (kKWWinIMECandidateListCLSID); the scripted-window
// director stands first under the root, so this class is the one made.
inline constexpr uint32 kVX9WinIMECandidateListCLSID = 0x2ac45173;
inline constexpr uint32 kKWWinKnobCLSID = 0xcbcbf1e0;

// cVX9GDriversCOMDirector (the 3D driver layer)
inline constexpr uint32 kKGLDriverDX7CLSID = 0xbadb6906;

// cKWGraphicCOMDirector (the 2D graphics system)
inline constexpr uint32 kKWAlphaBltCLSID = 0x63260361;

// cKWResManCOMDirector (packed database files and resources; the block compressor)
inline constexpr uint32 kKWDBSerialRecordAsIKWFileCLSID = 0x0a32c0da;
inline constexpr uint32 kKWPersistDBSegmentMultiPackedFilesCLSID = 0x090f8619;
inline constexpr uint32 kKWDBSegmentPackedFileCLSID = 0x086d4a89;
inline constexpr uint32 kKWDBSegmentDirectoryFilesCLSID = 0xa079ce1b;
inline constexpr uint32 kKWPersistResourceKeyListCLSID = 0x656b8f2d;
inline constexpr uint32 kJNStringResourceFactoryCLSID = 0x00436eb4;
inline constexpr uint32 kKWPersistResourceManagerCLSID = 0x656b8f27;
inline constexpr uint32 kQPTokenResourceFactoryCLSID = 0x02ae197f;
inline constexpr uint32 kKWWinKeyAcceleratorResFactoryCLSID = 0x42e411c2;
inline constexpr uint32 kKWPersistSurveyorWriterCLSID = 0xbb194c78;
inline constexpr uint32 kKWPersistBinaryReaderCLSID = 0x5b101e6b;
inline constexpr uint32 kKWPersistBinaryWriterCLSID = 0xbb100367;
inline constexpr uint32 kKWPersistASCIIWriterCLSID = 0x3b0ab2b4;
inline constexpr uint32 kKWPersistBinaryResourceFactoryCLSID = 0x0a63df8c;

// cKWResourceCOMDirectorW32 (its director function belongs to the 2D graphics system)
inline constexpr uint32 kKWPersistBufferResourceFactoryCLSID = 0x656ddc30;
inline constexpr uint32 kKWBufferResourceFactoryCLSID = 0x22b9da43;
inline constexpr uint32 kJNCursorCLSID = 0x286a98a8;
inline constexpr uint32 kJNCursorResourceFactoryCLSID = 0xc8696797;

// cKWWinCOMDirector (window toolkit)
inline constexpr uint32 kKWWinCtrlMgrCLSID = 0xc2c2eb0f;
inline constexpr uint32 kKWWinDragAndDropManagerCLSID = 0xac0874d8;
inline constexpr uint32 kKWWinToolTipMgrCLSID = 0x22c010ce;
inline constexpr uint32 kKWWinGenCLSID = 0x4386d516;
inline constexpr uint32 kKWWinFlatRectCLSID = 0xc2afa76e;
inline constexpr uint32 kKWWinTextCLSID = 0x00000592;
inline constexpr uint32 kKWWinTextEditCLSID = 0x231a1c58;
inline constexpr uint32 kKWWinMsgBoxCLSID = 0x00000593;
inline constexpr uint32 kKWWinListBoxCLSID = 0x00000598;
inline constexpr uint32 kKWWinComboCLSID = 0x0000059b;
inline constexpr uint32 kKWWinFileBrowserCLSID = 0x1aa52ea4;
inline constexpr uint32 kKWWinTreeViewCLSID = 0x3ae8bae1;
inline constexpr uint32 kKWWinPieMenuCLSID = 0x86cb8b28;
inline constexpr uint32 kKWWinBtnCLSID = 0x22ecfc47;
inline constexpr uint32 kKWWinBMPCLSID = 0x82fe68c4;
inline constexpr uint32 kKWWinSliderCLSID = 0x21325208;
inline constexpr uint32 kKWWinScrollbarCLSID = 0x61325a2e;
inline constexpr uint32 kKWWinScrollbar2CLSID = 0x4b42da5d;
inline constexpr uint32 kKWWinLineInputCLSID = 0x21335c5a;
inline constexpr uint32 kKWWinOptGrpCLSID = 0xa1336cc1;
inline constexpr uint32 kKWWinSpinnerCLSID = 0x612ce0c4;
inline constexpr uint32 kKWWinOutlineCLSID = 0x4303e5b6;
inline constexpr uint32 kKWWinTextTickerCLSID = 0xe32f0b31;
inline constexpr uint32 kKWWinFoldersCLSID = 0x078e8055;
inline constexpr uint32 kKWWinGridCLSID = 0xdaa6b9bf;
inline constexpr uint32 kKWWinCLSID = 0xe2ba00ee;
inline constexpr uint32 kKWWinIMEProxyCLSID = 0x2ac4516d;
inline constexpr uint32 kKWWinIMECompositionCLSID = 0x2ac45170;
// Shadowed by kVX9WinIMECandidateListCLSID of the scripted-window director.
inline constexpr uint32 kKWWinIMECandidateListCLSID = 0x2ac45173;
inline constexpr uint32 kJNWinKeyAcceleratorCLSID = 0x42e967be;

// The image library's director
inline constexpr uint32 kKWDravoFactoryCLSID = 0xa2ffb5d3;
inline constexpr uint32 kKWDravoReaderCLSID = 0x2a316c02;
inline constexpr uint32 kKWDravoWriterCLSID = 0xca316c55;

// cVX9ResourceLibCOMDirector (exemplars and resource scripts)
inline constexpr uint32 kVXResExemplarFactoryCLSID = 0x453429b3;
inline constexpr uint32 kVXResExemplarCohortFactoryCLSID = 0x053429c8;
inline constexpr uint32 kVXExemplarCacheCLSID = 0x252ea0df;
inline constexpr uint32 kVXResourceCatalogViewCLSID = 0x1a368ed8;
inline constexpr uint32 kVXUint32ComboBoxEntryViewCLSID = 0x8739dfc1;
inline constexpr uint32 kVXUint8ComboBoxEntryViewCLSID = 0x87c34eda;
inline constexpr uint32 kVXColorSequenceEntryViewCLSID = 0xca0cb10f;
inline constexpr uint32 kVXHappinessCurveEntryViewCLSID = 0x071e971b;
inline constexpr uint32 kVXGeneralResponseCurveEntryViewCLSID = 0xe8dda013;
inline constexpr uint32 kVXResCatalogPickerViewCLSID = 0x671e9725;
inline constexpr uint32 kVXStringEntryViewCLSID = 0x671e972a;
inline constexpr uint32 kVXSint64TextEntryViewCLSID = 0x490e01a7;
inline constexpr uint32 kVXUint32TextEntryViewCLSID = 0xc71e972f;
inline constexpr uint32 kVXSint32TextEntryViewCLSID = 0x471e9733;
inline constexpr uint32 kVXSint8TextEntryViewCLSID = 0x471e9737;
inline constexpr uint32 kVXUint8TextEntryViewCLSID = 0xc71e973c;
inline constexpr uint32 kVXFloat32TextEntryViewCLSID = 0xc71e9740;
inline constexpr uint32 kVXUint32SpinnerEntryViewCLSID = 0x871e9744;
inline constexpr uint32 kVX24BitRGBColorCustomizerCLSID = 0xa73b81f0;
inline constexpr uint32 kVXResKeyTableCLSID = 0x67336285;
inline constexpr uint32 kVXResKeyTableEntryViewCLSID = 0xa7847d6a;
inline constexpr uint32 kVXBoolTextEntryViewCLSID = 0x47c35afc;
inline constexpr uint32 kVX16ColumnGridEntryViewCLSID = 0x0a09ac46;
inline constexpr uint32 kY3DResSpriteAnimFactoryCLSID = 0x69b6f01c;
inline constexpr uint32 kVXResFileParserCLSID = 0x5cf9459a;

// cKWScriptCOMDirector (scripts)
inline constexpr uint32 kKWScriptTerpCLSID = 0xba2e7953;
inline constexpr uint32 kKWScriptVocabCLSID = 0xba2e7954;

// cKWUIScriptCOMDirector (UI scripts)
inline constexpr uint32 kKWUIScriptServiceCLSID = 0xfa3562fb;
inline constexpr uint32 kKWScriptableControlSetCLSID = 0x5a354595;
inline constexpr uint32 kKWLegacyControlCLSID = 0xfa450242;
inline constexpr uint32 kKWWinCustomCLSID = 0x478d1e6f;

// cVX9AutomataCOMDirector (automata, vehicles and disasters)
inline constexpr uint32 kVX9AutomataScriptSystemCLSID = 0x4a1b664e;
inline constexpr uint32 kVX9VehicleManagerCLSID = 0xa98f9d3b;
inline constexpr uint32 kVX9PedestrianManagerCLSID = 0xc98f9d17;
inline constexpr uint32 kVX9AircraftManagerCLSID = 0xc98f9d4a;
inline constexpr uint32 kVX9WatercraftManagerCLSID = 0xa98f9d28;
inline constexpr uint32 kVX9VehicleCLSID = 0x896e714a;
inline constexpr uint32 kVX9FireTruckCLSID = 0xaa222b83;
inline constexpr uint32 kVX9PatrolCarCLSID = 0x4a222b98;
inline constexpr uint32 kVX9TrainCarCLSID = 0x4a416254;
inline constexpr uint32 kVX9TrainCLSID = 0x8a41625a;
inline constexpr uint32 kVX9TrailerVehicleCLSID = 0x4a5b69ed;
inline constexpr uint32 kVX9GetawayVanCLSID = 0xea863423;
inline constexpr uint32 kVX9BusCLSID = 0xaa9f4a3d;
inline constexpr uint32 kVX9CarjackedVehicleCLSID = 0xcbb32b0a;
inline constexpr uint32 kVX9TankCLSID = 0xebe0dcad;
inline constexpr uint32 kVX9MayorLimoCLSID = 0x4c0dd224;
inline constexpr uint32 kVX9AmbulanceCLSID = 0x6c1acde1;
inline constexpr uint32 kVX9MassTransitTrainCLSID = 0x4c22ae53;
inline constexpr uint32 kVX9PedestrianCLSID = 0x896e75af;
inline constexpr uint32 kVX9PedestrianOneShotCLSID = 0xaa09dc28;
inline constexpr uint32 kVX9VellFireCrewCLSID = 0x4a222e4d;
inline constexpr uint32 kVX9RiotPoliceCLSID = 0x8a6e4fa4;
inline constexpr uint32 kVX9AircraftCLSID = 0xc96e75dc;
inline constexpr uint32 kVX9HelicopterCLSID = 0x8ba98eda;
inline constexpr uint32 kVX9AirplaneCLSID = 0xcbeb4f62;
inline constexpr uint32 kVX9WatercraftCLSID = 0x096e75f5;
inline constexpr uint32 kVX9AutomataControllerManagerCLSID = 0xca14ca03;
inline constexpr uint32 kVX9AutomataAttractorCLSID = 0x6a1628ba;
inline constexpr uint32 kVX9AutomataGeneratorCLSID = 0x4a1628c5;
inline constexpr uint32 kVX9CitySituationManagerCLSID = 0x0bb14381;

// cKWWWWCOMDirector (HTML windows and web access)
inline constexpr uint32 kKWWinHTMLCLSID = 0xaa12e5f5;

// cFreshnessCOMDirector (cell-grid music player)
inline constexpr uint32 kFreshPlayerCLSID = 0x3c1cf59e;
inline constexpr uint32 kFreshScoreCLSID = 0x5c1cf5a3;
inline constexpr uint32 kFreshDimensionPlayerCLSID = 0xbdda72dd;
inline constexpr uint32 kFreshCellCLSID = 0x7dd9c9f2;
inline constexpr uint32 kFreshCellPlayerCLSID = 0xbdd9d7a5;

// cQuavManCOMDirector (interactive sound-track engine)
inline constexpr uint32 kQuavManCLSID = 0x7b1bd993;
inline constexpr uint32 kQuavDebugInfoCLSID = 0x3bc9e6e0;
inline constexpr uint32 kQuavResourceFactoryCLSID = 0x5b945038;
inline constexpr uint32 kQuavSegmentTrackCreatorCLSID = 0xdc45dcb1;
inline constexpr uint32 kQuavSegmentDataSourceChannelCreatorCLSID = 0x2b2eb869;
inline constexpr uint32 kQuavTrackPlayerCLSID = 0xa3cd96cf;
inline constexpr uint32 kQuavChannelCLSID = 0x3b1ea5be;
inline constexpr uint32 kQuavIniFileCLSID = 0x3d802d67;
inline constexpr uint32 kPropertySetUint32XmlReaderCLSID = 0xaba06ef4;
inline constexpr uint32 kQuavListCLSID = 0x7b1acfcd;

// cKWSoundCOMDirector (the sound system)
inline constexpr uint32 kKWSndSysCLSID = 0xe41ce9fd;
inline constexpr uint32 kKWSndMgrCLSID = 0x7af85b98;
inline constexpr uint32 kKWSndSegmentDataSourceCreatorCLSID = 0xdc1f73d6;
inline constexpr uint32 kKWSndPropertyCacheCLSID = 0x9d4c6b95;
inline constexpr uint32 kKWSndDefaultEventHandlerCLSID = 0x7dc495cc;
inline constexpr uint32 kKWSndInstanceCacheCLSID = 0xbdf613b4;

// cFontCOMDirector (fonts)
inline constexpr uint32 kFontSystemCLSID = 0x20673960;
inline constexpr uint32 kFontCLSID = 0x1aa404ac;
inline constexpr uint32 kBufferFontRendererCLSID = 0x08cda30b;

// cKWDrawCOMDirector (2D drawing)
inline constexpr uint32 kKWDrawContextCLSID = 0x0ae6320e;
inline constexpr uint32 kKWDrawSystemCLSID = 0xab2ea3aa;
inline constexpr uint32 kKWDrawContextAsBufferCLSID = 0xab300b20;
inline constexpr uint32 kKWDrawFontRendererCLSID = 0x8b3255f9;
inline constexpr uint32 kKWBufferCLSID = 0xc470d325;

// cKWGraphicWin32COMDirector (platform graphics)
inline constexpr uint32 kKWGraphicSystemCLSID = 0xa499932c;
inline constexpr uint32 kKWCanvasCLSID = 0x445fabbb;

// cKWWin32COMDirector (platform windows)
inline constexpr uint32 kKWWinMgrCLSID = 0x84174448;
