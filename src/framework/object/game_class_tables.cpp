#include "framework/object/game_class_tables.h"

#include <atomic>
#include <iterator>
#include <utility>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "os/alerts.h"
#include "util/data/jn_fast_compression3.h"

namespace {

// The game's director, grouped by the module that owns the class.
constexpr tGameClassRow kGameRows[] = {
    // Application framework (message server 2)
    {kKWMessageServer2CLSID, "cKWMessageServer2"},
    {kKWMessageQueueManager2CLSID, "cKWMessageQueueManager2"},
    {kJNMessage2StandardCLSID, "cJNMessage2Standard"},
    // Lua scripting and game-data registry
    {kKWLuaScriptServerCLSID, "cKWLuaScriptServer"},
    {kKWWinLuaScriptConsoleCLSID, "cKWWinLuaScriptConsole"},
    // City object and simulation clock
    {kVX924HourClockCLSID, "cVX924HourClock"},
    {kVX9CityCLSID, "cVX9City"},
    {kVX9HistoryWarehouseCLSID, "cVX9HistoryWarehouse"},
    {kVX9SimGridBool8CLSID, "cVX9SimGrid (Bool8)"},
    {kVX9SimGridUint8CLSID, "cVX9SimGrid (Uint8)"},
    {kVX9SimGridSint8CLSID, "cVX9SimGrid (Sint8)"},
    {kVX9SimGridUint16CLSID, "cVX9SimGrid (Uint16)"},
    {kVX9SimGridSint16CLSID, "cVX9SimGrid (Sint16)"},
    {kVX9SimGridUint32CLSID, "cVX9SimGrid (Uint32)"},
    {kVX9SimGridSint32CLSID, "cVX9SimGrid (Sint32)"},
    {kVX9SimGridUint64CLSID, "cVX9SimGrid (Uint64)"},
    {kVX9SimGridSint64CLSID, "cVX9SimGrid (Sint64)"},
    {kVX9SimGridFloat32CLSID, "cVX9SimGrid (Float32)"},
    {kVX9SimGridFloat64CLSID, "cVX9SimGrid (Float64)"},
    {kVX9SimulatorCLSID, "cVX9Simulator"},
    // Occupants and occupant manager
    {kVX9PropPlacementPropertiesFactoryCLSID, "cVX9PropPlacementPropertiesFactory"},
    {kVX9PropManagerCLSID, "cVX9PropManager"},
    {kVX9PropDeveloperCLSID, "cVX9PropDeveloper"},
    {kVX9WealthRequesterCLSID, "cVX9WealthRequester"},
    {kVX9OccupantManagerCLSID, "cVX9OccupantManager"},
    {kVX9OccupantCLSID, "cVX9Occupant"},
    {kVX9BuildingOccupantCLSID, "cVX9BuildingOccupant"},
    {kVX9PropOccupantCLSID, "cVX9PropOccupant"},
    {kVX9PropOccupantTerrainDecalCLSID, "cVX9PropOccupantTerrainDecal"},
    {kVX9PropOccupantVisualEffectCLSID, "cVX9PropOccupantVisualEffect"},
    {kVX9PropOccupantAutomataControllerCLSID, "cVX9PropOccupantAutomataController"},
    {kVX9PropOccupantBurntBuildingCLSID, "cVX9PropOccupantBurntBuilding"},
    {kVX9FloraOccupantCLSID, "cVX9FloraOccupant"},
    {kVX9ConstructionOccupantCLSID, "cVX9ConstructionOccupant"},
    {kVX9FoundationOccupantCLSID, "cVX9FoundationOccupant"},
    {kVX9LotBaseTextureOccupantCLSID, "cVX9LotBaseTextureOccupant"},
    {kVX9LotRetainingWallOccupantCLSID, "cVX9LotRetainingWallOccupant"},
    {kVX9SignpostOccupantCLSID, "cVX9SignpostOccupant"},
    {kVX9TextDecalOccupantCLSID, "cVX9TextDecalOccupant"},
    {kVX9OccupantFilterCLSID, "cVX9OccupantFilter"},
    {kVX9DefaultOccupantFilterCLSID, "cVX9DefaultOccupantFilter"},
    {kVX9OccupantTypeFilterCLSID, "cVX9OccupantTypeFilter"},
    {kVX9OccupantTypesFilterCLSID, "cVX9OccupantTypesFilter"},
    {kVX9OccupantTypesFilterHashedCLSID, "cVX9OccupantTypesFilterHashed"},
    {kVX9RealisticOccupantFilterCLSID, "cVX9RealisticOccupantFilter"},
    {kVX9NetworkOccupantFilterCLSID, "cVX9NetworkOccupantFilter"},
    {kVX9ViewLevelOccupantFilterCLSID, "cVX9ViewLevelOccupantFilter"},
    {kVX9StringSpecificationOccupantFilterCLSID, "cVX9StringSpecificationOccupantFilter"},
    {kVX9OccupantGroupOccupantFilterCLSID, "cVX9OccupantGroupOccupantFilter"},
    // Terrain engine
    {kLNDSurfaceWaterCLSID, "cLNDSurfaceWater"},
    {kLNDTerrainCLSID, "cLNDTerrain"},
    {kLNDTerrainView3DCLSID, "cLNDTerrainView3D"},
    // Network tool
    {kVX9NetworkManagerCLSID, "cVX9NetworkManager"},
    {kVX9PipeCustomViewCLSID, "cVX9PipeCustomView"},
    {kVX9SubwayCustomViewCLSID, "cVX9SubwayCustomView"},
    {kVX9NetworkLayoutCustomViewCLSID, "cVX9NetworkLayoutCustomView"},
    // Network occupants and utility lines
    {kVX9NetworkLotManagerCLSID, "cVX9NetworkLotManager"},
    {kVX9PipeOccupantCLSID, "cVX9PipeOccupant"},
    {kVX9SubwayOccupantCLSID, "cVX9SubwayOccupant"},
    {kVX9PipeConnectionOccupantCLSID, "cVX9PipeConnectionOccupant"},
    {kVX9SubwayConnectionOccupantCLSID, "cVX9SubwayConnectionOccupant"},
    {kVX9PowerLineOccupantCLSID, "cVX9PowerLineOccupant"},
    {kVX9PowerPoleOccupantCLSID, "cVX9PowerPoleOccupant"},
    {kVX9NetworkOccupantCLSID, "cVX9NetworkOccupant"},
    {kVX9NetworkOccupantWithPreBuiltModelCLSID, "cVX9NetworkOccupantWithPreBuiltModel"},
    {kVX9NetworkBridgeOccupantCLSID, "cVX9NetworkBridgeOccupant"},
    {kVX9NetworkTunnelOccupantCLSID, "cVX9NetworkTunnelOccupant"},
    // Zoning, lots and development
    {kVX9DemolitionCLSID, "cVX9Demolition"},
    {kVX9ZoneManagerCLSID, "cVX9ZoneManager"},
    {kVX9LotConfigurationManagerCLSID, "cVX9LotConfigurationManager"},
    {kVX9GrowthDeveloperCLSID, "cVX9GrowthDeveloper"},
    {kVX9LotCLSID, "cVX9Lot"},
    {kVX9BusinessUnitCLSID, "cVX9BusinessUnit"},
    {kVX9ZoneDeveloperCLSID, "cVX9ZoneDeveloper"},
    {kVX9LotDeveloperCLSID, "cVX9LotDeveloper"},
    {kVX9TractDeveloperCLSID, "cVX9TractDeveloper"},
    {kVX9LandfillDeveloperCLSID, "cVX9LandfillDeveloper"},
    {kVX9AirportDeveloperCLSID, "cVX9AirportDeveloper"},
    {kVX9SeaportDeveloperCLSID, "cVX9SeaportDeveloper"},
    {kVX9ParkManagerCLSID, "cVX9ParkManager"},
    {kVX9LandfillOccupantCLSID, "cVX9LandfillOccupant"},
    {kVX9BuildingDevelopmentSimulatorCLSID, "cVX9BuildingDevelopmentSimulator"},
    // Environment and service simulators
    {kVX9WeatherSimulatorCLSID, "cVX9WeatherSimulator"},
    {kVX9FloraSimulatorCLSID, "cVX9FloraSimulator"},
    {kVX9AuraSimulatorCLSID, "cVX9AuraSimulator"},
    {kVX9CrimeSimulatorCLSID, "cVX9CrimeSimulator"},
    {kVX9FireProtectionSimulatorCLSID, "cVX9FireProtectionSimulator"},
    {kVX9FlammabilitySimulatorCLSID, "cVX9FlammabilitySimulator"},
    {kVX9LandValueSimulatorCLSID, "cVX9LandValueSimulator"},
    {kVX9PlumbingSimulatorCLSID, "cVX9PlumbingSimulator"},
    {kVX9PoliceSimulatorCLSID, "cVX9PoliceSimulator"},
    {kVX9PollutionSimulatorCLSID, "cVX9PollutionSimulator"},
    {kVX9PowerSimulatorCLSID, "cVX9PowerSimulator"},
    {kVX9CivicBuildingSimulatorCLSID, "cVX9CivicBuildingSimulator"},
    // Population, demand and budget simulators
    {kVX9DemandCLSID, "cVX9Demand"},
    {kVX9BudgetSimulatorCLSID, "cVX9BudgetSimulator"},
    {kVX9CommercialSimulatorCLSID, "cVX9CommercialSimulator"},
    {kVX9DemandSimulatorCLSID, "cVX9DemandSimulator"},
    {kVX9DepartmentBudgetCLSID, "cVX9DepartmentBudget"},
    {kVX9LineItemCLSID, "cVX9LineItem"},
    {kVX9IndustrialSimulatorCLSID, "cVX9IndustrialSimulator"},
    {kVX9OrdinanceSimulatorCLSID, "cVX9OrdinanceSimulator"},
    {kVX9ResidentialSimulatorCLSID, "cVX9ResidentialSimulator"},
    {kVX9OrdinanceSimpleCLSID, "cVX9OrdinanceSimple"},
    {kVX9OrdinanceCarpoolIncentiveCLSID, "cVX9OrdinanceCarpoolIncentive"},
    {kVX9OrdinanceCleanAirCLSID, "cVX9OrdinanceCleanAir"},
    {kVX9OrdinanceCommunityCPRTrainingCLSID, "cVX9OrdinanceCommunityCPRTraining"},
    {kVX9OrdinanceFreeClinicsCLSID, "cVX9OrdinanceFreeClinics"},
    {kVX9OrdinanceJuniorSportsLeagueCLSID, "cVX9OrdinanceJuniorSportsLeague"},
    {kVX9OrdinanceLandfillGasRecoveryCLSID, "cVX9OrdinanceLandfillGasRecovery"},
    {kVX9OrdinanceLegalizeGamblingCLSID, "cVX9OrdinanceLegalizeGambling"},
    {kVX9OrdinanceMandatorySmokeDetectorsCLSID, "cVX9OrdinanceMandatorySmokeDetectors"},
    {kVX9OrdinanceNeighborhoodWatchCLSID, "cVX9OrdinanceNeighborhoodWatch"},
    {kVX9OrdinanceNuclearFreeZoneCLSID, "cVX9OrdinanceNuclearFreeZone"},
    {kVX9OrdinancePaperReductionActCLSID, "cVX9OrdinancePaperReductionAct"},
    {kVX9OrdinancePowerConservationCLSID, "cVX9OrdinancePowerConservation"},
    {kVX9OrdinanceProReadingCampaignCLSID, "cVX9OrdinanceProReadingCampaign"},
    {kVX9OrdinanceShuttleServiceCLSID, "cVX9OrdinanceShuttleService"},
    {kVX9OrdinanceTireRecyclingCLSID, "cVX9OrdinanceTireRecycling"},
    {kVX9OrdinanceTouristPromotionCLSID, "cVX9OrdinanceTouristPromotion"},
    {kVX9OrdinanceTrashPresortCLSID, "cVX9OrdinanceTrashPresort"},
    {kVX9OrdinanceVehicleEmissionStandardCLSID, "cVX9OrdinanceVehicleEmissionStandard"},
    {kVX9OrdinanceWaterConservationCLSID, "cVX9OrdinanceWaterConservation"},
    {kVX9OrdinanceYouthCurfewCLSID, "cVX9OrdinanceYouthCurfew"},
    // Traffic simulation and path finding
    {kVX9PathInfoFactoryCLSID, "cVX9PathInfoFactory"},
    {kVX9TrafficNetworkMapCLSID, "cVX9TrafficNetworkMap"},
    {kVX9TrafficSimulatorCLSID, "cVX9TrafficSimulator"},
    // Vehicles and dispatch
    {kVX9DispatchManagerCLSID, "cVX9DispatchManager"},
    {kVX9PylonOccupantCLSID, "cVX9PylonOccupant"},
    {kVX9PoliceHelicopterDispatchSourceCLSID, "cVX9PoliceHelicopterDispatchSource"},
    {kVX9FirePlaneDispatchSourceCLSID, "cVX9FirePlaneDispatchSource"},
    // 3D driver layer
    {kVX9ConfigRuleManagerCLSID, "cVX9ConfigRuleManager"},
    // 3D model library
    {kY3DCameraCLSID, "cY3DCamera"},
    {kY3DFSHTextureFactoryCLSID, "cY3DFSHTextureFactory"},
    {kY3DResModelFactoryCLSID, "cY3DResModelFactory"},
    {kY3DTextureBindingFactoryCLSID, "cY3DTextureBindingFactory"},
    {kY3DMaterialManagerCLSID, "cY3DMaterialManager"},
    // City renderer
    {kVX93DRenderCLSID, "cVX93DRender"},
    {kVX9CameraControlCLSID, "cVX9CameraControl"},
    {kVX9AnimationTickManagerCLSID, "cVX9AnimationTickManager"},
    {kVX9ModelMakerCLSID, "cVX9ModelMaker"},
    {kVX9CityDetailManagerCLSID, "cVX9CityDetailManager"},
    // Budget, map and snapshot windows
    {kVX9ComplexViewOccupantFilterCLSID, "cVX9ComplexViewOccupantFilter"},
    // Visual effects and particles
    {kVX9EffectsParserCLSID, "cVX9EffectsParser"},
    {kVX9EffectsManagerCLSID, "cVX9EffectsManager"},
    {kVX9EffectsResourceCLSID, "cVX9EffectsResource"},
    {kVX9EffectsResourceFactoryCLSID, "cVX9EffectsResourceFactory"},
    // Advisors, advice and tutorials
    {kVX9AdviceCLSID, "cVX9Advice"},
    {kVX9AdvisorCLSID, "cVX9Advisor"},
    {kVX9AdvisorSystemCLSID, "cVX9AdvisorSystem"},
    {kVX9AdviceSubjectCLSID, "cVX9AdviceSubject"},
    {kVX9RewardAdviceCLSID, "cVX9RewardAdvice"},
    {kVX9AdviceNeghborDealCLSID, "cVX9AdviceNeghborDeal"},
    {kVX9AdvisorSafetyCLSID, "cVX9AdvisorSafety"},
    {kVX9AdvisorUtilityCLSID, "cVX9AdvisorUtility"},
    {kVX9AdvisorTrafficCLSID, "cVX9AdvisorTraffic"},
    {kVX9AdvisorFinanceCLSID, "cVX9AdvisorFinance"},
    {kVX9AdvisorCityPlanningCLSID, "cVX9AdvisorCityPlanning"},
    {kVX9AdvisorHQCLSID, "cVX9AdvisorHQ"},
    {kVX9AdvisorBaseCLSID, "cVX9AdvisorBase"},
    {kVX9TutorialSystemCLSID, "cVX9TutorialSystem"},
    // Disasters and city situations
    {kVX9FireOccupantCLSID, "cVX9FireOccupant"},
    {kVX9DisasterLayerCLSID, "cVX9DisasterLayer"},
    {kVX9DisasterManagerFireCLSID, "cVX9DisasterManagerFire"},
    {kVX9DisasterInstanceFireCLSID, "cVX9DisasterInstanceFire"},
    {kVX9DisasterManagerEarthquakeCLSID, "cVX9DisasterManagerEarthquake"},
    {kVX9DisasterInstanceEarthquakeCLSID, "cVX9DisasterInstanceEarthquake"},
    {kVX9DisasterManagerPipeBurstCLSID, "cVX9DisasterManagerPipeBurst"},
    {kVX9DisasterInstancePipeBurstCLSID, "cVX9DisasterInstancePipeBurst"},
    {kVX9DisasterManagerVolcanoCLSID, "cVX9DisasterManagerVolcano"},
    {kVX9DisasterInstanceVolcanoCLSID, "cVX9DisasterInstanceVolcano"},
    {kVX9DisasterManagerRiotCLSID, "cVX9DisasterManagerRiot"},
    {kVX9DisasterInstanceRiotCLSID, "cVX9DisasterInstanceRiot"},
    {kVX9DisasterManagerEffectCLSID, "cVX9DisasterManagerEffect"},
    {kVX9DisasterManagerToxicCLSID, "cVX9DisasterManagerToxic"},
    {kVX9AdvisorCitySituationsCLSID, "cVX9AdvisorCitySituations"},
    {kVX9CitySituationAdviceCLSID, "cVX9CitySituationAdvice"},
    // Regions and neighbour deals
    {kVX9RegionalCityCLSID, "cVX9RegionalCity"},
    {kVX9NeighborsSimulatorCLSID, "cVX9NeighborsSimulator"},
    {kVX9NeighborConnectionCLSID, "cVX9NeighborConnection"},
    {kVX9NeighborDealCLSID, "cVX9NeighborDeal"},
    // Own-citizen features
    {kVX9MyVellAgentSimulatorCLSID, "cVX9MyVellAgentSimulator"},
    {kVX9MyVellAdviceCLSID, "cVX9MyVellAdvice"},
    {kVX9MyVellBalloonAdviceCLSID, "cVX9MyVellBalloonAdvice"},
    {kVX9MyVellCLSID, "cVX9MyVell"},
    {kVX9MyVellDispatchCLSID, "cVX9MyVellDispatch"},
    {kVX9MyStreetVellCLSID, "cVX9MyStreetVell"},
    // Debug and editor tools
    {kKWWinLuaScriptViewCLSID, "cKWWinLuaScriptView"},
    {kKWWinLuaScriptViewCallStackCLSID, "cKWWinLuaScriptViewCallStack"},
    {kKWWinLuaScriptViewVariablesCLSID, "cKWWinLuaScriptViewVariables"},
    {kKWWinLuaScriptViewBreakpointsCLSID, "cKWWinLuaScriptViewBreakpoints"},
};
// cVX9ScriptedWindowCOMDirector (windows and controls of the game)
constexpr tGameClassRow kVX9ScriptedWindowRows[] = {
    {kVX9WinAdviceListCLSID, "cVX9WinAdviceList"},
    {kVX9WinMiniMapCLSID, "cVX9WinMiniMap"},
    {kVX9WinAuraBarCLSID, "cVX9WinAuraBar"},
    {kVX9WinAlertBorderCLSID, "cVX9WinAlertBorder"},
    {kVX9WinTextCLSID, "cVX9WinText"},
    {kVX9WinMapViewCLSID, "cVX9WinMapView"},
    {kVX9WinLotConfigurationChooserCLSID, "cVX9WinLotConfigurationChooser"},
    {kVX9WinLotConfigurationEditorCLSID, "cVX9WinLotConfigurationEditor"},
    {kVX9WinBuildingFamilyChooserCLSID, "cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingFamilyChooser"},
    {kVX9WinBuildingChooserCLSID, "cVX9ScriptedWindowCOMDirector::CreateVX9WinBuildingChooser"},
    {kVX9WinNetworkLotChooserCLSID, "cVX9WinNetworkLotChooser"},
    {kVX9WinNetworkLotEditorCLSID, "cVX9WinNetworkLotEditor"},
    {kVX9WinRCICLSID, "cVX9WinRCI"},
    {kVX9WinTrendBarCLSID, "cVX9WinTrendBar"},
    {kVX9WinGenTransparentCLSID, "cVX9WinGenTransparent"},
    {kVX9WinIMECandidateListCLSID, "cVX9WinIMECandidateList"},
    {kKWWinKnobCLSID, "cKWWinKnob"},
};
// cVX9GDriversCOMDirector (the 3D driver layer)
constexpr tGameClassRow kVX9GDriversRows[] = {
    {kKGLDriverDX7CLSID, "cKGLDriverDX7"},
};
// cKWGraphicCOMDirector (the 2D graphics system)
constexpr tGameClassRow kKWGraphicRows[] = {
    {kKWAlphaBltCLSID, "cKWAlphaBlt"},
};
// cKWResManCOMDirector (packed database files and resources; the block compressor)
constexpr tGameClassRow kKWResManRows[] = {
    {kKWDBSerialRecordAsIKWFileCLSID, "cKWDBSerialRecordAsIKWFile"},
    {kKWPersistDBSegmentMultiPackedFilesCLSID, "cKWPersistDBSegmentMultiPackedFiles"},
    {kKWDBSegmentPackedFileCLSID, "cKWDBSegmentPackedFile"},
    {kKWDBSegmentDirectoryFilesCLSID, "cKWDBSegmentDirectoryFiles"},
    {kKWPersistResourceKeyListCLSID, "cKWPersistResourceKeyList"},
    {kJNStringResourceFactoryCLSID, "cJNStringResourceFactory"},
    {kKWPersistResourceManagerCLSID, "cKWPersistResourceManager"},
    {kQPTokenResourceFactoryCLSID, "cQPTokenResourceFactory"},
    {kKWWinKeyAcceleratorResFactoryCLSID, "cKWWinKeyAcceleratorResFactory"},
    {kKWPersistSurveyorWriterCLSID, "cKWPersistSurveyorWriter"},
    {kKWPersistBinaryReaderCLSID, "cKWPersistBinaryReader"},
    {kKWPersistBinaryWriterCLSID, "cKWPersistBinaryWriter"},
    {kKWPersistASCIIWriterCLSID, "cKWPersistASCIIWriter"},
    {kJNFastCompression3CLSID, "cJNFastCompression3"},
    {kKWPersistBinaryResourceFactoryCLSID, "cKWPersistBinaryResourceFactory"},
};
// cKWResourceCOMDirectorW32 (its director function belongs to the 2D graphics system)
constexpr tGameClassRow kKWResourceW32Rows[] = {
    {kKWPersistBufferResourceFactoryCLSID, "cKWPersistBufferResourceFactory"},
    {kKWBufferResourceFactoryCLSID, "cKWBufferResourceFactory"},
    {kJNCursorCLSID, "cJNCursor"},
    {kJNCursorResourceFactoryCLSID, "cJNCursorResourceFactory"},
};
// cKWWinCOMDirector (window toolkit)
constexpr tGameClassRow kKWWinRows[] = {
    {kKWWinCtrlMgrCLSID, "cKWWinCtrlMgr"},
    {kKWWinDragAndDropManagerCLSID, "cKWWinDragAndDropManager"},
    {kKWWinToolTipMgrCLSID, "cKWWinToolTipMgr"},
    {kKWWinGenCLSID, "cKWWinGen"},
    {kKWWinFlatRectCLSID, "cKWWinFlatRect"},
    {kKWWinTextCLSID, "cKWWinText"},
    {kKWWinTextEditCLSID, "cKWWinTextEdit"},
    {kKWWinMsgBoxCLSID, "cKWWinMsgBox"},
    {kKWWinListBoxCLSID, "cKWWinListBox"},
    {kKWWinComboCLSID, "cKWWinCombo"},
    {kKWWinFileBrowserCLSID, "cKWWinFileBrowser"},
    {kKWWinTreeViewCLSID, "cKWWinTreeView"},
    {kKWWinPieMenuCLSID, "cKWWinPieMenu"},
    {kKWWinBtnCLSID, "cKWWinBtn"},
    {kKWWinBMPCLSID, "cKWWinBMP"},
    {kKWWinSliderCLSID, "cKWWinSlider"},
    {kKWWinScrollbarCLSID, "cKWWinScrollbar"},
    {kKWWinScrollbar2CLSID, "cKWWinScrollbar2"},
    {kKWWinLineInputCLSID, "cKWWinLineInput"},
    {kKWWinOptGrpCLSID, "cKWWinOptGrp"},
    {kKWWinSpinnerCLSID, "cKWWinSpinner"},
    {kKWWinOutlineCLSID, "cKWWinOutline"},
    {kKWWinTextTickerCLSID, "cKWWinTextTicker"},
    {kKWWinFoldersCLSID, "cKWWinFolders"},
    {kKWWinGridCLSID, "cKWWinGrid"},
    {kKWWinCLSID, "cKWWin"},
    {kKWWinIMEProxyCLSID, "cKWWinIMEProxy"},
    {kKWWinIMECompositionCLSID, "cKWWinIMEComposition"},
    {kKWWinIMECandidateListCLSID, "cKWWinIMECandidateList"},
    {kJNWinKeyAcceleratorCLSID, "cJNWinKeyAccelerator"},
};
// The image library's director
constexpr tGameClassRow kDravoRows[] = {
    {kKWDravoFactoryCLSID, "cKWDravoFactory"},
    {kKWDravoReaderCLSID, "cKWDravoReader"},
    {kKWDravoWriterCLSID, "cKWDravoWriter"},
};
// cVX9ResourceLibCOMDirector (exemplars and resource scripts)
constexpr tGameClassRow kVX9ResourceLibRows[] = {
    {kVXResExemplarFactoryCLSID, "cVXResExemplarFactory"},
    {kVXResExemplarCohortFactoryCLSID, "cVXResExemplarCohortFactory"},
    {kVXExemplarCacheCLSID, "cVXExemplarCache"},
    {kVXResourceCatalogViewCLSID, "cVXResourceCatalogView"},
    {kVXUint32ComboBoxEntryViewCLSID, "cVXUint32ComboBoxEntryView"},
    {kVXUint8ComboBoxEntryViewCLSID, "cVXUint8ComboBoxEntryView"},
    {kVXColorSequenceEntryViewCLSID, "cVXColorSequenceEntryView"},
    {kVXHappinessCurveEntryViewCLSID, "cVXHappinessCurveEntryView"},
    {kVXGeneralResponseCurveEntryViewCLSID, "cVXGeneralResponseCurveEntryView"},
    {kVXResCatalogPickerViewCLSID, "cVXResCatalogPickerView"},
    {kVXStringEntryViewCLSID, "cVXStringEntryView"},
    {kVXSint64TextEntryViewCLSID, "cVXSint64TextEntryView"},
    {kVXUint32TextEntryViewCLSID, "cVXUint32TextEntryView"},
    {kVXSint32TextEntryViewCLSID, "cVXSint32TextEntryView"},
    {kVXSint8TextEntryViewCLSID, "cVXSint8TextEntryView"},
    {kVXUint8TextEntryViewCLSID, "cVXUint8TextEntryView"},
    {kVXFloat32TextEntryViewCLSID, "cVXFloat32TextEntryView"},
    {kVXUint32SpinnerEntryViewCLSID, "cVXUint32SpinnerEntryView"},
    {kVX24BitRGBColorCustomizerCLSID, "cVX24BitRGBColorCustomizer"},
    {kVXResKeyTableCLSID, "cVXResKeyTable"},
    {kVXResKeyTableEntryViewCLSID, "cVXResKeyTableEntryView"},
    {kVXBoolTextEntryViewCLSID, "cVXBoolTextEntryView"},
    {kVX16ColumnGridEntryViewCLSID, "cVX16ColumnGridEntryView"},
    {kY3DResSpriteAnimFactoryCLSID, "cY3DResSpriteAnimFactory"},
    {kVXResFileParserCLSID, "nVXRes::cFileParser"},
};
// cKWScriptCOMDirector (scripts)
constexpr tGameClassRow kKWScriptRows[] = {
    {kKWScriptTerpCLSID, "cKWScriptTerp"},
    {kKWScriptVocabCLSID, "cKWScriptVocab"},
};
// cKWUIScriptCOMDirector (UI scripts)
constexpr tGameClassRow kKWUIScriptRows[] = {
    {kKWUIScriptServiceCLSID, "cKWUIScriptService"},
    {kKWScriptableControlSetCLSID, "cKWScriptableControlSet"},
    {kKWLegacyControlCLSID, "cKWLegacyControl"},
    {kKWWinCustomCLSID, "cKWWinCustom"},
};
// cVX9AutomataCOMDirector (automata, vehicles and disasters)
constexpr tGameClassRow kVX9AutomataRows[] = {
    {kVX9AutomataScriptSystemCLSID, "cVX9AutomataScriptSystem"},
    {kVX9VehicleManagerCLSID, "cVX9VehicleManager"},
    {kVX9PedestrianManagerCLSID, "cVX9PedestrianManager"},
    {kVX9AircraftManagerCLSID, "cVX9AircraftManager"},
    {kVX9WatercraftManagerCLSID, "cVX9WatercraftManager"},
    {kVX9VehicleCLSID, "cVX9Vehicle"},
    {kVX9FireTruckCLSID, "cVX9FireTruck"},
    {kVX9PatrolCarCLSID, "cVX9PatrolCar"},
    {kVX9TrainCarCLSID, "cVX9TrainCar"},
    {kVX9TrainCLSID, "cVX9Train"},
    {kVX9TrailerVehicleCLSID, "cVX9TrailerVehicle"},
    {kVX9GetawayVanCLSID, "cVX9GetawayVan"},
    {kVX9BusCLSID, "cVX9Bus"},
    {kVX9CarjackedVehicleCLSID, "cVX9CarjackedVehicle"},
    {kVX9TankCLSID, "cVX9Tank"},
    {kVX9MayorLimoCLSID, "cVX9MayorLimo"},
    {kVX9AmbulanceCLSID, "cVX9Ambulance"},
    {kVX9MassTransitTrainCLSID, "cVX9MassTransitTrain"},
    {kVX9PedestrianCLSID, "cVX9Pedestrian"},
    {kVX9PedestrianOneShotCLSID, "cVX9PedestrianOneShot"},
    {kVX9VellFireCrewCLSID, "cVX9VellFireCrew"},
    {kVX9RiotPoliceCLSID, "cVX9RiotPolice"},
    {kVX9AircraftCLSID, "cVX9Aircraft"},
    {kVX9HelicopterCLSID, "cVX9Helicopter"},
    {kVX9AirplaneCLSID, "cVX9Airplane"},
    {kVX9WatercraftCLSID, "cVX9Watercraft"},
    {kVX9AutomataControllerManagerCLSID, "cVX9AutomataControllerManager"},
    {kVX9AutomataAttractorCLSID, "cVX9AutomataAttractor"},
    {kVX9AutomataGeneratorCLSID, "cVX9AutomataGenerator"},
    {kVX9CitySituationManagerCLSID, "cVX9CitySituationManager"},
};
// cKWWWWCOMDirector (HTML windows and web access)
constexpr tGameClassRow kKWWWWRows[] = {
    {kKWWinHTMLCLSID, "cKWWinHTML"},
};
// cFreshnessCOMDirector (cell-grid music player)
constexpr tGameClassRow kFreshnessRows[] = {
    {kFreshPlayerCLSID, "cFreshPlayer"},
    {kFreshScoreCLSID, "cFreshScore"},
    {kFreshDimensionPlayerCLSID, "cFreshDimensionPlayer"},
    {kFreshCellCLSID, "cFreshCell"},
    {kFreshCellPlayerCLSID, "cFreshCellPlayer"},
};
// cQuavManCOMDirector (interactive sound-track engine)
constexpr tGameClassRow kQuavManRows[] = {
    {kQuavManCLSID, "cQuavMan"},
    {kQuavDebugInfoCLSID, "cQuavDebugInfo"},
    {kQuavResourceFactoryCLSID, "cQuavResourceFactory"},
    {kQuavSegmentTrackCreatorCLSID, "cQuavSegmentTrackCreator"},
    {kQuavSegmentDataSourceChannelCreatorCLSID, "cQuavSegmentDataSourceChannelCreator"},
    {kQuavTrackPlayerCLSID, "cQuavTrackPlayer"},
    {kQuavChannelCLSID, "cQuavChannel"},
    {kQuavIniFileCLSID, "cQuavIniFile"},
    {kPropertySetUint32XmlReaderCLSID, "cPropertySetUint32XmlReader"},
    {kQuavListCLSID, "cQuavList"},
};
// cKWSoundCOMDirector (the sound system)
constexpr tGameClassRow kKWSoundRows[] = {
    {kKWSndSysCLSID, "cKWSndSys"},
    {kKWSndMgrCLSID, "cKWSndMgr"},
    {kKWSndSegmentDataSourceCreatorCLSID, "cKWSndSegmentDataSourceCreator"},
    {kKWSndPropertyCacheCLSID, "cKWSndPropertyCache"},
    {kKWSndDefaultEventHandlerCLSID, "cKWSndDefaultEventHandler"},
    {kKWSndInstanceCacheCLSID, "cKWSndInstanceCache"},
};
// cFontCOMDirector (fonts)
constexpr tGameClassRow kFontRows[] = {
    {kFontSystemCLSID, "cFontSystem"},
    {kFontCLSID, "cFont"},
    {kBufferFontRendererCLSID, "cBufferFontRenderer"},
};
// cKWDrawCOMDirector (2D drawing)
constexpr tGameClassRow kKWDrawRows[] = {
    {kKWDrawContextCLSID, "cKWDrawContext"},
    {kKWDrawSystemCLSID, "cKWDrawSystem"},
    {kKWDrawContextAsBufferCLSID, "cKWDrawContextAsBuffer"},
    {kKWDrawFontRendererCLSID, "cKWDrawFontRenderer"},
    {kKWBufferCLSID, "cKWBuffer"},
};
// cKWGraphicWin32COMDirector (platform graphics)
constexpr tGameClassRow kKWGraphicWin32Rows[] = {
    {kKWGraphicSystemCLSID, "cKWGraphicSystem"},
    {kKWCanvasCLSID, "cKWCanvas"},
};
// cKWWin32COMDirector (platform windows)
constexpr tGameClassRow kKWWin32Rows[] = {
    {kKWWinMgrCLSID, "cKWWinMgr"},
};

#define GAME_CLASS_TABLE(rows, id, name)                                                                     \
    tGameClassTable {                                                                                        \
        id, name, rows, uint32(std::size(rows))                                                              \
    }

constexpr tGameClassTable kGameTable = GAME_CLASS_TABLE(kGameRows, kVX9COMDirectorID, "cVX9COMDirector");
constexpr tGameClassTable kVX9ScriptedWindowTable = GAME_CLASS_TABLE(
    kVX9ScriptedWindowRows, kVX9ScriptedWindowCOMDirectorID, "cVX9ScriptedWindowCOMDirector");
constexpr tGameClassTable kVX9GDriversTable =
    GAME_CLASS_TABLE(kVX9GDriversRows, kVX9GDriversCOMDirectorID, "cVX9GDriversCOMDirector");
constexpr tGameClassTable kFontTable = GAME_CLASS_TABLE(kFontRows, kFontCOMDirectorID, "cFontCOMDirector");
constexpr tGameClassTable kKWDrawTable =
    GAME_CLASS_TABLE(kKWDrawRows, kKWDrawCOMDirectorID, "cKWDrawCOMDirector");
constexpr tGameClassTable kKWGraphicWin32Table =
    GAME_CLASS_TABLE(kKWGraphicWin32Rows, kKWGraphicWin32COMDirectorID, "cKWGraphicWin32COMDirector");
constexpr tGameClassTable kKWGraphicTable =
    GAME_CLASS_TABLE(kKWGraphicRows, kKWGraphicCOMDirectorID, "cKWGraphicCOMDirector");
constexpr tGameClassTable kKWResManTable =
    GAME_CLASS_TABLE(kKWResManRows, kKWResManCOMDirectorID, "cKWResManCOMDirector");
constexpr tGameClassTable kKWResourceW32Table =
    GAME_CLASS_TABLE(kKWResourceW32Rows, kKWResourceCOMDirectorW32ID, "cKWResourceCOMDirectorW32");
constexpr tGameClassTable kKWWin32Table =
    GAME_CLASS_TABLE(kKWWin32Rows, kKWWin32COMDirectorID, "cKWWin32COMDirector");
constexpr tGameClassTable kKWWinTable =
    GAME_CLASS_TABLE(kKWWinRows, kKWWinCOMDirectorID, "cKWWinCOMDirector");
constexpr tGameClassTable kDravoTable =
    GAME_CLASS_TABLE(kDravoRows, kDravoCOMDirectorID, "cDravoCOMDirector");
constexpr tGameClassTable kVX9ResourceLibTable =
    GAME_CLASS_TABLE(kVX9ResourceLibRows, kVX9ResourceLibCOMDirectorID, "cVX9ResourceLibCOMDirector");
constexpr tGameClassTable kKWScriptTable =
    GAME_CLASS_TABLE(kKWScriptRows, kKWScriptCOMDirectorID, "cKWScriptCOMDirector");
constexpr tGameClassTable kKWUIScriptTable =
    GAME_CLASS_TABLE(kKWUIScriptRows, kKWUIScriptCOMDirectorID, "cKWUIScriptCOMDirector");
constexpr tGameClassTable kVX9AutomataTable =
    GAME_CLASS_TABLE(kVX9AutomataRows, kVX9AutomataCOMDirectorID, "cVX9AutomataCOMDirector");
constexpr tGameClassTable kKWSoundTable =
    GAME_CLASS_TABLE(kKWSoundRows, kKWSoundCOMDirectorID, "cKWSoundCOMDirector");
constexpr tGameClassTable kQuavManTable =
    GAME_CLASS_TABLE(kQuavManRows, kQuavManCOMDirectorID, "cQuavManCOMDirector");
constexpr tGameClassTable kFreshnessTable =
    GAME_CLASS_TABLE(kFreshnessRows, kFreshnessCOMDirectorID, "cFreshnessCOMDirector");
constexpr tGameClassTable kKWWWWTable =
    GAME_CLASS_TABLE(kKWWWWRows, kKWWWWCOMDirectorID, "cKWWWWCOMDirector");

#undef GAME_CLASS_TABLE

// In the order the directors are asked once start-up is through, the game's own table first.
constexpr tGameClassTable kTables[] = {
    kGameTable,           kVX9ScriptedWindowTable, kVX9GDriversTable, kFontTable,
    kKWDrawTable,         kKWGraphicWin32Table,    kKWGraphicTable,   kKWResManTable,
    kKWResourceW32Table,  kKWWin32Table,           kKWWinTable,       kDravoTable,
    kVX9ResourceLibTable, kKWScriptTable,          kKWUIScriptTable,  kVX9AutomataTable,
    kKWSoundTable,        kQuavManTable,           kFreshnessTable,   kKWWWWTable,
};

std::atomic<tUnavailableClassObserver> gObserver{nullptr};

// One factory per row, so the failure can name its class id: the plain factories of the
// directors take no argument.
template <const tGameClassTable& kTable, uint32 kRow> cIKWUnknown* MakeUnavailableClass() {
    const tGameClassRow& row = kTable.rows[kRow];
    ReportUnavailableGameClass(kTable.directorId, kTable.director, row.clsid, row.name);
    return nullptr;
}

template <const tGameClassTable& kTable, uint32... kRows>
void AddUnavailable(cJNCOMDllDirector& director, std::integer_sequence<uint32, kRows...>) {
    (director.AddCls(kTable.rows[kRows].clsid, &MakeUnavailableClass<kTable, kRows>), ...);
}

template <const tGameClassTable& kTable> void AddUnavailableOf(cJNCOMDllDirector& director) {
    AddUnavailable<kTable>(director, std::make_integer_sequence<uint32, kTable.count>());
}

struct tRegistrar {
    uint32 directorId;
    void (*add)(cJNCOMDllDirector&);
};

constexpr tRegistrar kRegistrars[] = {
    {kVX9COMDirectorID, &AddUnavailableOf<kGameTable>},
    {kVX9ScriptedWindowCOMDirectorID, &AddUnavailableOf<kVX9ScriptedWindowTable>},
    {kVX9GDriversCOMDirectorID, &AddUnavailableOf<kVX9GDriversTable>},
    {kFontCOMDirectorID, &AddUnavailableOf<kFontTable>},
    {kKWDrawCOMDirectorID, &AddUnavailableOf<kKWDrawTable>},
    {kKWGraphicWin32COMDirectorID, &AddUnavailableOf<kKWGraphicWin32Table>},
    {kKWGraphicCOMDirectorID, &AddUnavailableOf<kKWGraphicTable>},
    {kKWResManCOMDirectorID, &AddUnavailableOf<kKWResManTable>},
    {kKWResourceCOMDirectorW32ID, &AddUnavailableOf<kKWResourceW32Table>},
    {kKWWin32COMDirectorID, &AddUnavailableOf<kKWWin32Table>},
    {kKWWinCOMDirectorID, &AddUnavailableOf<kKWWinTable>},
    {kDravoCOMDirectorID, &AddUnavailableOf<kDravoTable>},
    {kVX9ResourceLibCOMDirectorID, &AddUnavailableOf<kVX9ResourceLibTable>},
    {kKWScriptCOMDirectorID, &AddUnavailableOf<kKWScriptTable>},
    {kKWUIScriptCOMDirectorID, &AddUnavailableOf<kKWUIScriptTable>},
    {kVX9AutomataCOMDirectorID, &AddUnavailableOf<kVX9AutomataTable>},
    {kKWSoundCOMDirectorID, &AddUnavailableOf<kKWSoundTable>},
    {kQuavManCOMDirectorID, &AddUnavailableOf<kQuavManTable>},
    {kFreshnessCOMDirectorID, &AddUnavailableOf<kFreshnessTable>},
    {kKWWWWCOMDirectorID, &AddUnavailableOf<kKWWWWTable>},
};
static_assert(std::size(kRegistrars) == std::size(kTables));

} // namespace

std::span<const tGameClassTable> GameClassTables() {
    return kTables;
}

const tGameClassTable* FindGameClassTable(uint32 directorId) {
    for (const tGameClassTable& table : kTables)
        if (table.directorId == directorId)
            return &table;
    return nullptr;
}

void AddUnavailableGameClasses(cJNCOMDllDirector& director, uint32 directorId) {
    for (const tRegistrar& registrar : kRegistrars)
        if (registrar.directorId == directorId)
            registrar.add(director);
}

void SetUnavailableClassObserver(tUnavailableClassObserver observer) {
    gObserver.store(observer);
}

void ReportUnavailableGameClass(uint32 directorId, const char* director, uint32 clsid, const char* name) {
    MacDebug::MessageToConsole("%s makes no object for class id 0x%08x (%s)", director, clsid, name);
    if (tUnavailableClassObserver observer = gObserver.load())
        observer(directorId, clsid);
}
