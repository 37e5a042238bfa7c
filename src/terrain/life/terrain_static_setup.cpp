// The terrain class's set-up once per run: the generator's seed, the texture infos, the terrain ini
// file, the tuning exemplar and the brush descriptions; and its tear-down when the program ends.
//
// The tuning exemplar (type 0x6534284a, group 0x88cd66e9, instance 1) may come from a plug-in, so a
// value that the terrain would later divide by (a texture grid size, the temperature range factor,
// the ash lifetime) or one that is not a finite number is refused here, with the exemplar and the
// property named on the console; the built-in value stays. The image import's scale factor is also
// held to what a picture's white can be raised by and still be ground the terrain draws, measures and
// saves (a white pixel at most kMaxImportedAltitude high either way); past that, white came out as an
// infinite altitude, a city its own saved file could not be read back as. The ground's height limits
// and its default height are held within the same range, which a saved city's ground is read within.
#include <cmath>

#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

bool gStaticInitDone = false;

const cKWPersistResourceKey kTuningKey(0x6534284A, 0x88CD66E9, 1);

// The highest ground a script may set a cell to is the highest a picture may make.
constexpr float kMaxImportedAltitude = kLNDMaxAltitude;
constexpr float kWhite = 255.0f;

void Refuse(uint32 property, const char* why) {
    MacDebug::MessageToConsole("cLNDTerrain: tuning exemplar 0x6534284A,0x88CD66E9,0x00000001 property 0x%08X "
                               "refused (%s); the built-in value stays",
                               property, why);
}

// Reads a float; a value that is not finite (or, with `positive`, not above 0) is refused.
void TuneFloat(const cIVXPropertyHolder* h, uint32 id, float& value, bool positive = false) {
    float read = 0.0f;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    if (!std::isfinite(read) || (positive && !(read > 0.0f)))
        return Refuse(id, positive ? "not a number above 0" : "not a finite number");
    value = read;
}

// Reads an altitude of the ground; one past what the ground can be (kLNDMaxAltitude) is refused:
// brushes would raise or lower the ground to it, and a saved city with such ground is refused.
void TuneAltitude(const cIVXPropertyHolder* h, uint32 id, float& value) {
    float read = 0.0f;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    if (!std::isfinite(read) || std::fabs(read) > kLNDMaxAltitude)
        return Refuse(id, "not an altitude within 65535 either way");
    value = read;
}

void TuneUint(const cIVXPropertyHolder* h, uint32 id, uint32& value, bool positive = false) {
    uint32 read = 0;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    if (positive && read == 0)
        return Refuse(id, "0 would be divided by");
    value = read;
}

void TuneFloats(const cIVXPropertyHolder* h, uint32 id, std::vector<float>& value) {
    std::vector<float> read;
    if (!cVXPropertyHelp::GetPropertyValue(h, id, read))
        return;
    for (float v : read)
        if (!std::isfinite(v))
            return Refuse(id, "a value is not a finite number");
    value = std::move(read);
}

void TuneBool(const cIVXPropertyHolder* h, uint32 id, bool& value) {
    uint8 read = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, id, read))
        value = read != 0;
}

} // namespace

bool cLNDTerrain::StaticInit() {
    if (gStaticInitDone)
        return true;
    gStaticInitDone = true;
    if (QP::spVX9)
        QP::spVX9->RegisterShutdownCallbackFunction(&cLNDTerrain::StaticShutdown, nullptr);
    LNDTerrainRandom().Seed(LNDTerrainStartSeed());
    ReadTextureInfos();
    ReadTerrainIniFile();
    ReadTuningParameters();
    LNDReadBrushDescriptions();
    return true;
}

bool cLNDTerrain::StaticShutdown(void*) {
    if (!gStaticInitDone)
        return true;
    gStaticInitDone = false;
    if (QP::spVX9)
        QP::spVX9->UnregisterShutdownCallbackFunction(&cLNDTerrain::StaticShutdown, nullptr);
    LNDReleaseBrushDescriptions();
    LNDResetTuning();
    return true;
}

void cLNDTerrain::ReadTuningParameters() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!rm || !rm->GetResource(kTuningKey, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    tLNDTerrainTuning& t = LNDTuning();

    std::vector<uint32> grid;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x89A312C2, grid)) {
        bool zero = false;
        for (uint32 g : grid)
            zero = zero || g == 0;
        if (zero)
            Refuse(0x89A312C2, "a texture grid size of 0 would be divided by");
        else
            t.textureRandomizationGridSize = grid;
        LNDDetermineTextureFamilyMembersForGridCells();
    }
    TuneFloats(h, 0x48CD7B20, t.maxNormalTerrainHeight);
    TuneAltitude(h, 0x48CD7B26, t.maxTerrainHeight);
    TuneAltitude(h, 0x48CD7B27, t.minTerrainHeight);
    if (t.maxTerrainHeight < t.minTerrainHeight) {
        Refuse(0x48CD7B26, "the highest altitude is below the lowest");
        t.maxTerrainHeight = t.minTerrainHeight;
    }
    float read = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x48CD7B21, read) && std::isfinite(read))
        t.seaLevel = std::max(read, t.minTerrainHeight);
    if (cVXPropertyHelp::GetPropertyValue(h, 0x48CD7B2A, read) && std::isfinite(read)) {
        if (std::fabs(read) > kLNDMaxAltitude)
            Refuse(0x48CD7B2A, "not an altitude within 65535 either way");
        else
            t.defaultTerrainHeight = std::max(read, t.minTerrainHeight);
    }
    TuneFloats(h, 0x48CD7B22, t.minRegularHtFactor);
    TuneFloats(h, 0x48CD7B23, t.maxRegularHtFactor);
    TuneFloats(h, 0x48CD7B24, t.minMountainHtFactor);
    TuneFloats(h, 0x48CD7B25, t.maxMountainHtFactor);
    if (cVXPropertyHelp::GetPropertyValue(h, 0x48CD7B28, read)) {
        if (!std::isfinite(read) || std::fabs(read) * kWhite > kMaxImportedAltitude)
            Refuse(0x48CD7B28, "a white pixel would be higher than 65535 either way");
        else
            t.imageImportScaleFactor = read;
    }
    TuneFloat(h, 0x48CD7B30, t.temperatureRangeFactor, true);
    TuneFloat(h, 0x48CD7B31, t.waterProximityRangeFactor);
    TuneUint(h, 0x48CD7B40, t.numInitialErosionPasses);
    TuneUint(h, 0x48CD7B41, t.numHydraulicIterationsPerInitialErosionPass);
    TuneUint(h, 0x48CD7B42, t.numWindIterationsPerInitialErosionPass);
    TuneFloats(h, 0x48CD7B43, t.seaLevelChangeDueToWaterSlider);
    TuneUint(h, 0x48CD7B50, t.minCellsInUsefulFlatArea);
    TuneFloat(h, 0x48CD7B51, t.maxHtChangeToFlattenFactor);
    TuneFloat(h, 0x48CD7B52, t.maxTerraceAltitudeFactor);
    TuneFloat(h, 0x48CD7B53, t.minTerraceAltitudeFactor);
    TuneUint(h, 0x48CD7B54, t.autoFlatAreaEdgeSmootheningRadius);
    TuneFloat(h, 0x69AC5640, t.minWaterDepthForDeepSeaBedTexture);
    TuneFloat(h, 0x69AC5641, t.maxWaterDepthForDeepSeaBedTexture);
    TuneUint(h, 0x48CD7B60, t.minShoreCliffSize);
    TuneUint(h, 0x48CD7B64, t.maxShoreCliffSize);
    TuneFloat(h, 0x48CD7B65, t.maxNormalYForCliff);
    if (cVXPropertyHelp::GetPropertyValue(h, 0x48CD7B61, read) && std::isfinite(read))
        t.minShoreCliffCandidateHtSum = read * 6.0f;
    TuneFloat(h, 0x48CD7B62, t.minShoreCliffHt);
    TuneFloat(h, 0x48CD7B63, t.maxShoreCliffHt);
    TuneFloat(h, 0x48CD7B70, t.minSeaLevel);
    TuneFloat(h, 0x48CD7B71, t.maxSeaLevel);
    TuneFloat(h, 0x48CD7B72, t.seaRaiseLowerAmount);
    TuneFloat(h, 0x48CD7B73, t.terrainRaiseLowerAmount);
    cVXPropertyHelp::GetPropertyValue(h, 0xA9C283D0, t.maxBeachWidth);
    TuneFloat(h, 0xA9C283D1, t.maxBeachAltitude);
    TuneBool(h, 0x48CD7B80, t.autoFlattenUponCreation);
    TuneBool(h, 0x48CD7B81, t.shoreCliffsUponCreation);
    std::vector<float> angles;
    TuneFloats(h, 0x48CD7BA0, angles);
    if (!angles.empty()) {
        for (size_t i = 0; i < angles.size() && i < kLNDZoomCount; ++i)
            angles[i] *= 0.017453292f;
        t.typicalBrushAngleIncrement = angles;
    }
    TuneUint(h, 0x89861864, t.volcanicAshLifeTime, true);
    t.volcanicAshUpdateInterval = t.volcanicAshLifeTime / 20;
    std::vector<uint32> steps;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x48CD7BF1, steps))
        t.numFlowStepsPerWaterErosionBrushApplication = steps;
    TuneUint(h, 0x48CD7BF3, t.numSmoothingIterationsAfterWaterErosion);
    std::vector<float> curve;
    TuneFloats(h, 0x48CD7C00, curve);
    if (!curve.empty())
        t.edgeSmoothingRadiusVsHeightDiff.Set(curve);
    TuneUint(h, 0x48CD7C01, t.edgeSmoothingIterations);
    TuneFloat(h, 0x48CD7C02, t.edgeHtDifferenceThreshold);
}
