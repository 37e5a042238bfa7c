// The terrain ini file (text resource: type 0, group 0x8a5971c5, instance 0xaa597172): the tunables of
// erosion and hydrology, the climate table of ground textures and the special textures. Read once
// when the terrain class is set up; a missing file or key leaves the default.
//
// The file may come from a plug-in: a texture-table row outside 0..31 and a texture id beyond the
// 12 bits of a base texture id are refused (with the row named) instead of being written past the
// table, an erosion factor that would pile earth up the slopes is refused or held (and so are the
// water erosion's rates and load, which would make earth from nothing), and a file larger than 1 MiB
// is not read at all.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/record_as_file.h"
#include "persist/savegame/vx9_memory_record.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_number_text.h"
#include "util/text/jn_string.h"

namespace {

const cKWPersistResourceKey kTerrainIniKey(0, 0x8A5971C5, 0xAA597172);
constexpr uint32 kMaxIniBytes = 1u << 20;
constexpr uint32 kFixedTextures[] = {19, 20, 224, 17, 16, 21};
constexpr float kMaxWindErosionFactor = 0.5f;

bool IniFloat(cJNIniFile& ini, const char* section, const char* key, float& out) {
    cJNString value;
    if (!ini.ReadEntry(cJNString(section), cJNString(key), value))
        return false;
    // A number a double holds but a float does not (1e39) is as much no value as one past both.
    const double v = JNAtofEnglishA(value.ToChar());
    if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return false;
    out = static_cast<float>(v);
    return true;
}

bool IniUint(cJNIniFile& ini, const char* section, const char* key, uint32& out) {
    cJNString value;
    if (!ini.ReadEntry(cJNString(section), cJNString(key), value))
        return false;
    out = JNConvertToUint32A(value.ToChar());
    return true;
}

// A share or a load of the water erosion: the erosion rates are the share of the water's free load
// that it picks up in a step and the deposit rate the share of its load it drops, so below 0 they
// make earth from nothing (piled up to ground trillions of units high) and past 1 the water takes
// or drops more than it holds; a load below 0 does the same. Below 0 is refused and the default
// stays, above `most` is held there; both are named on the console.
void IniAmount(cJNIniFile& ini, const char* key, float& out, float most) {
    float value = 0.0f;
    if (!IniFloat(ini, "Hydrology", key, value))
        return;
    if (value < 0.0f) {
        MacDebug::MessageToConsole("cLNDTerrain: terrain ini %s %g is below 0; refused", key, double(value));
        return;
    }
    if (value > most)
        MacDebug::MessageToConsole("cLNDTerrain: terrain ini %s %g is held to %g", key, double(value), double(most));
    out = std::min(value, most);
}

// A degree angle as the 16-unit rise it makes across one cell.
float RiseAcrossCell(float degrees) { return 16.0f * std::tan(degrees * 0.017453292f); }

// One row of the climate table: "id,id,...," with every id terminated by a comma.
void AddTextureMapRow(const cJNString& key, const cJNString& value, void*) {
    tLNDTerrainTuning& t = LNDTuning();
    const uint32 row = JNConvertToUint32A(key.ToChar());
    if (row >= 32) {
        MacDebug::MessageToConsole("cLNDTerrain: terrain ini texture table row \"%s\" is not 0..31; refused",
                                   key.ToChar());
        return;
    }
    const char* text = value.ToChar();
    for (uint32 column = 0; column < 16; ++column) {
        const char* comma = std::strchr(text, ',');
        uint32 id = 0;
        if (comma) {
            id = JNConvertToUint32A(std::string(text, size_t(comma - text)).c_str());
            text = comma + 1;
        } else {
            text += std::strlen(text);
        }
        if (id >= kLNDMaxBaseTextureId) {
            MacDebug::MessageToConsole("cLNDTerrain: terrain ini texture table row %u names texture %u; refused",
                                       row, id);
            id = 0;
        }
        t.surfaceCoverMap[row][column] = static_cast<uint16>(id);
        if (id != 0)
            LNDAddToTerrainTypeTextureList(id);
    }
}

uint16 MiscTexture(cJNIniFile& ini, const char* key, uint16 fallback) {
    uint32 id = 0;
    if (!IniUint(ini, "TropicalMiscTextures", key, id))
        return fallback;
    if (id >= kLNDMaxBaseTextureId) {
        MacDebug::MessageToConsole("cLNDTerrain: terrain ini texture %s = %u is not a texture id; refused", key, id);
        return fallback;
    }
    LNDAddToTerrainTypeTextureList(id);
    return static_cast<uint16>(id);
}

void ReadIni(cJNIniFile& ini) {
    tLNDTerrainTuning& t = LNDTuning();
    uint32 u = 0;
    IniFloat(ini, "MiscTerrainTunables", "RaiseLowerAmount", t.vertexHtRaiseLowerAmount);
    if (IniUint(ini, "MiscTerrainTunables", "EnableSimulation", u))
        t.simulationEnabled = u != 0;
    IniUint(ini, "WindErosion", "NumIterationsPerUserClick", t.numWindErosionIterationsPerUserClick);
    IniUint(ini, "WindErosion", "NumIterationsPerSimMonth", t.numWindErosionIterationsPerSimMonth);
    if (IniUint(ini, "WindErosion", "TalusAngle", u))
        t.talusAngle = static_cast<float>(std::min<uint32>(u, 89)) * 0.017453292f;
    // The share of a slope's excess that one step of smoothing moves downhill. Half of it brings the
    // two vertices to the talus slope; more overshoots (past one the slope grows every step), and
    // below zero earth is piled up the slope, which drives the ground to the height limits.
    float factor = 0.0f;
    if (IniFloat(ini, "WindErosion", "ErosionFactor", factor)) {
        if (factor < 0.0f)
            MacDebug::MessageToConsole("cLNDTerrain: terrain ini ErosionFactor %g is below 0; refused",
                                       double(factor));
        else
            t.windErosionFactor = std::min(factor, kMaxWindErosionFactor);
        if (factor > kMaxWindErosionFactor)
            MacDebug::MessageToConsole("cLNDTerrain: terrain ini ErosionFactor %g is held to %g",
                                       double(factor), double(kMaxWindErosionFactor));
    }
    IniUint(ini, "Hydrology", "NumWaterErosionIterationsPerPlayerClick", t.numWaterErosionIterationsPerPlayerClick);
    IniUint(ini, "Hydrology", "NumFlowStepsForGlobalWaterErosion", t.numFlowStepsForGlobalWaterErosion);
    IniFloat(ini, "Hydrology", "SurfaceWaterThreshold", t.surfaceWaterThreshold);
    IniFloat(ini, "Hydrology", "RainFallFactor", t.rainFallFactor);
    IniFloat(ini, "Hydrology", "WaterSourceCapacity", t.waterSourceCapacity);
    IniFloat(ini, "Hydrology", "WaterSinkCapacity", t.waterSinkCapacity);
    IniAmount(ini, "MaxSedimentPerUnitWater", t.maxSedimentPerUnitWater, FLT_MAX);
    IniAmount(ini, "MinErosionRate", t.minHydrErosionRate, 1.0f);
    IniAmount(ini, "MaxErosionRate", t.maxHydrErosionRate, 1.0f);
    float degrees = 0.0f;
    if (IniFloat(ini, "Hydrology", "HydrErosionRateRampBegin", degrees))
        t.hydrErosionRateRampBegin = RiseAcrossCell(degrees);
    if (IniFloat(ini, "Hydrology", "HydrErosionRateRampEnd", degrees))
        t.hydrErosionRateRampEnd = RiseAcrossCell(degrees);
    IniAmount(ini, "DepositRate", t.hydrDepositRate, 1.0f);
    if (IniFloat(ini, "Hydrology", "SedimentSpreadRateUnderSea", t.sedimentSpreadRateUnderSea))
        t.sedimentSpreadRateUnderSea = std::min(t.sedimentSpreadRateUnderSea, 1.0f);
    IniFloat(ini, "Hydrology", "DepositRateUnderSea", t.hydrDepositRateUnderSea);
    IniFloat(ini, "Hydrology", "SedimentInfluenceOnWaterColor", t.sedimentInfluenceOnWaterColor);
    if (IniFloat(ini, "Hydrology", "MaxSedimentAlpha", t.maxSedimentAlpha))
        t.maxSedimentAlpha = std::min(t.maxSedimentAlpha, 1.0f);
    const char* colours[3] = {"SedimentColorRed", "SedimentColorGreen", "SedimentColorBlue"};
    for (int i = 0; i < 3; ++i)
        if (IniUint(ini, "Hydrology", colours[i], u))
            t.sedimentColor[i] = static_cast<uint8>(u);
    // Derived whenever the file is read, key present or not.
    t.crossHtDiffThreshold = 16.0f * std::tan(t.talusAngle);
    t.diagonalHtDiffThreshold = t.crossHtDiffThreshold * 1.41421356f;

    ini.EnumEntries(cJNString("TropicalTextureMapTable"), &AddTextureMapRow, nullptr);
    t.highCliffTexture = MiscTexture(ini, "HighCliff", t.highCliffTexture);
    t.lowCliffTexture = MiscTexture(ini, "LowCliff", t.lowCliffTexture);
    t.beachTexture = MiscTexture(ini, "Beach", t.beachTexture);
    for (uint32 id : kFixedTextures)
        LNDAddToTerrainTypeTextureList(id);
}

} // namespace

void cLNDTerrain::ReadTerrainIniText(const char* text, size_t size) {
    if (size > kMaxIniBytes)
        return;
    auto block = std::make_shared<cVX9RecordBytes>(size);
    if (size != 0)
        std::memcpy(block->data(), text, size);
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block, 0, static_cast<uint32>(size)));
    cJNAutoRefCount<cKWDBSerialRecordAsIKWFile> file(new cKWDBSerialRecordAsIKWFile);
    file->SetDBSerialRecord(record);
    cJNIniFile ini(file->AsIKWFile());
    ReadIni(ini);
}

void cLNDTerrain::ReadTerrainIniFile() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cIKWPersistDBRecord* record = nullptr;
    if (!rm || !rm->OpenDBRecord(kTerrainIniKey, &record, false) || !record)
        return;
    const uint32 size = record->GetSize();
    std::vector<char> bytes;
    bool ok = size <= kMaxIniBytes;
    if (ok) {
        bytes.resize(size);
        ok = size == 0 || (record->SeekAbsolute(0) && record->GetFieldVoid(bytes.data(), size));
    }
    rm->CloseDBRecord(kTerrainIniKey, &record);
    if (!ok) {
        MacDebug::MessageToConsole("cLNDTerrain: the terrain ini file cannot be read; the defaults stay");
        return;
    }
    ReadTerrainIniText(bytes.data(), bytes.size());
}
