#include "networks/bridges/vx9_network_bridge_type_info.h"

#include <cstdio>

#include "networks/bridges/vx9_bridge_specialization_parser.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "networks/tool/rules/vx9_tile_rules.h"
#include "os/alerts.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_string.h"

namespace {

using H = cVXPropertyHelp;

std::vector<std::string> SplitBridgeFields(const std::string& value) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false, started = false;
    for (char c : value) {
        if (!started && !quoted && (c == ' ' || c == '\t'))
            continue;
        started = true;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
        }
    }
    fields.push_back(current);
    return fields;
}

void ReadModels(const cIVXPropertyHolder* e, uint32 idsProperty, uint32 flagsProperty,
                std::vector<cVX9NetworkModelInfo>& models) {
    std::vector<uint32> ids;
    std::vector<uint8> flags;
    H::GetPropertyValue(e, idsProperty, ids);
    H::GetPropertyValue(e, flagsProperty, flags);
    for (size_t i = 0; i < models.size(); ++i) {
        models[i].modelId = i < ids.size() ? ids[i] : 0;
        models[i].flags = i < flags.size() ? flags[i] : 0;
    }
}

void ReadFloats(const cIVXPropertyHolder* e, uint32 id, std::vector<float>& out) {
    std::vector<float> values;
    H::GetPropertyValue(e, id, values);
    for (size_t i = 0; i < out.size() && i < values.size(); ++i)
        out[i] = values[i];
}

// False when present with fewer than its eight values; `out` stays empty when absent.
bool ReadFootprint(const cIVXPropertyHolder* e, uint32 id, std::vector<float>& out, std::vector<float>* unturned) {
    std::vector<float> values;
    if (!H::GetPropertyValue(e, id, values))
        return true;
    if (values.size() < 8)
        return false;
    values.resize(8);
    if (unturned)
        *unturned = values;
    out = VX9TurnedFootprint(values.data());
    return true;
}

bool ReadPoints(const cIVXPropertyHolder* e, uint32 id, float out[2][3]) {
    std::vector<float> values;
    if (!H::GetPropertyValue(e, id, values) || values.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i)
        out[i / 3][i % 3] = values[size_t(i)];
    return true;
}

void ReadPair(const cIVXPropertyHolder* e, uint32 id, uint32 out[2]) {
    std::vector<uint32> values;
    H::GetPropertyValue(e, id, values);
    out[0] = values.size() > 0 ? values[0] : 0;
    out[1] = values.size() > 1 ? values[1] : 0;
}

struct tBridgeSectionContext {
    std::vector<cVX9NetworkBridgeTypeInfo>* list;
};

void AddBridgeEntry(const cJNString& key, const cJNString& value, void* context) {
    VX9ReadBridgeTypeInfo(key.Data(), value.Data(), *static_cast<tBridgeSectionContext*>(context)->list);
}

} // namespace

std::vector<float> VX9TurnedFootprint(const float points[8]) {
    std::vector<float> out(points, points + 8);
    for (int turn = 1; turn < 4; ++turn)
        for (int k = 0; k < 4; ++k) {
            const float x = out[size_t(8 * (turn - 1) + 2 * k)], z = out[size_t(8 * (turn - 1) + 2 * k + 1)];
            out.push_back(-z);
            out.push_back(x);
        }
    return out;
}

bool VX9ReadBridgeTypeFromExemplar(const cIVXPropertyHolder* e, cVX9NetworkBridgeTypeInfo& out, std::string& error) {
    if (!e) {
        error = "no exemplar";
        return false;
    }
    cVX9NetworkBridgeTypeInfo b;
    b.bridgeId = out.bridgeId;
    b.name = out.name;
    H::GetPropertyValue(e, 0x482CB441, b.value41);
    H::GetPropertyValue(e, 0x482CB45F, b.modelsPerPiece);
    H::GetPropertyValue(e, 0x482CB442, b.pieceCount);
    H::GetPropertyValue(e, 0x482CB448, b.pylonCount);
    if (uint64(b.pieceCount) * b.modelsPerPiece > kVX9BridgeMaxModels ||
        uint64(b.pylonCount) * b.modelsPerPiece > kVX9BridgeMaxModels || b.pieceCount > kVX9BridgeMaxModels ||
        b.pylonCount > kVX9BridgeMaxModels) {
        error = "more than " + std::to_string(kVX9BridgeMaxModels) + " deck or pylon models";
        return false;
    }
    b.deckModels.resize(size_t(b.pieceCount) * b.modelsPerPiece);
    b.pieceRiseToEnd.assign(size_t(b.pieceCount) + 1, 0.0f);
    b.pieceTopToEnd.assign(b.pieceCount, 0.0f);
    b.pieceValues.assign(b.pieceCount, 0.0f);
    if (b.pieceCount != 0) {
        ReadModels(e, 0x482CB443, 0x482CB444, b.deckModels);
        ReadFloats(e, 0x482CB44D, b.pieceValues);
        for (uint32 i = b.pieceCount; i-- > 1;)
            if (b.pieceValues[i] >= 0.0f) {
                b.lastNonNegativePiece = i;
                break;
            }
    }
    H::GetPropertyValue(e, 0x482CB445, b.value45);
    H::GetPropertyValue(e, 0x482CB446, b.value46);
    if (b.pylonCount != 0) {
        b.pylonModels.resize(size_t(b.pylonCount) * b.modelsPerPiece);
        b.pylonValues.assign(b.pylonCount, 0.0f);
        H::GetPropertyValue(e, 0x482CB447, b.pylonValue1);
        b.pylonValue2 = b.pylonValue1;
        H::GetPropertyValue(e, 0x482CB459, b.pylonValue2);
        H::GetPropertyValue(e, 0x482CD465, b.pylonValue3);
        ReadModels(e, 0x482CB449, 0x482CB44A, b.pylonModels);
        ReadFloats(e, 0x482CB44C, b.pylonValues);
    }
    std::vector<float> unturnedA;
    if (!ReadFootprint(e, 0x482CB44E, b.footprintA, &unturnedA)) {
        error = "footprint 0x482CB44E holds fewer than eight values";
        return false;
    }
    std::vector<float> rises;
    if (b.pieceCount != 0 && H::GetPropertyValue(e, 0x482CB44B, rises)) {
        for (uint32 i = b.pieceCount; i-- > 0;) {
            const float a = 2 * size_t(i) < rises.size() ? rises[2 * size_t(i)] : 0.0f;
            const float top = 2 * size_t(i) + 1 < rises.size() ? rises[2 * size_t(i) + 1] : 0.0f;
            b.pieceRiseToEnd[i] = (top - a) + b.pieceRiseToEnd[i + 1];
            b.pieceTopToEnd[i] = top + b.pieceRiseToEnd[i + 1];
        }
        b.totalRise = b.pieceRiseToEnd[0];
    }
    std::vector<float> probe;
    if (H::GetPropertyValue(e, 0x482CB45E, probe)) {
        if (!ReadFootprint(e, 0x482CB45E, b.footprintB, nullptr)) {
            error = "footprint 0x482CB45E holds fewer than eight values";
            return false;
        }
    } else if (!unturnedA.empty()) {
        b.footprintB = VX9TurnedFootprint(unturnedA.data());
    }
    b.minimumLength = 2 * b.pieceCount + 2;
    H::GetPropertyValue(e, 0x482CB458, b.minimumLength);
    H::GetPropertyValue(e, 0x482CB467, b.maximumLength);
    H::GetPropertyValue(e, 0x482CB44F, b.flag4F);
    H::GetPropertyValue(e, 0x482CB450, b.flag50);
    H::GetPropertyValue(e, 0x482CB455, b.values55to57[0]);
    H::GetPropertyValue(e, 0x482CB456, b.values55to57[1]);
    H::GetPropertyValue(e, 0x482CB457, b.values55to57[2]);
    H::GetPropertyValue(e, 0x482CB45A, b.pylonSpansMin);
    H::GetPropertyValue(e, 0x482CB45B, b.pylonSpansMax);
    H::GetPropertyValue(e, 0x482CB45C, b.hangerTextures[0]);
    H::GetPropertyValue(e, 0x482CB45D, b.hangerTextures[1]);
    H::GetPropertyValue(e, 0x482CB471, b.value71);
    for (uint32 i = 0; i < 4; ++i)
        H::GetPropertyValue(e, 0x482CD460 + i, b.valuesD460to463[i]);
    H::GetPropertyValue(e, 0x482CD464, b.valueD464);
    H::GetPropertyValue(e, 0x482CB468, b.value68);
    H::GetPropertyValue(e, 0x482CB472, b.value72);
    cJNString name;
    if (H::GetPropertyValue(e, 0x482CD466, static_cast<cIKWString&>(name)))
        b.name = name.Data();
    ReadPair(e, 0x482CB46F, b.pair6F);
    ReadPair(e, 0x482CB470, b.cost);
    b.suspension = H::GetPropertyValue(e, 0x482CB46B, b.cableTexture) && H::GetPropertyValue(e, 0x482CB46C, b.cableWidth) &&
                   ReadPoints(e, 0x482CB469, b.suspensionA) && ReadPoints(e, 0x482CB46A, b.suspensionB) &&
                   ReadPoints(e, 0x482CB46D, b.suspensionC) && H::GetPropertyValue(e, 0x482CB46E, b.cablesPerSet);
    for (int i = 0; i < 2; ++i) {
        b.suspensionCMirrored[i][0] = -b.suspensionC[i][0];
        b.suspensionCMirrored[i][1] = b.suspensionC[i][1];
        b.suspensionCMirrored[i][2] = b.suspensionC[i][2];
    }
    out = std::move(b);
    return true;
}

bool VX9ReadBridgeTypeInfo(const std::string& key, const std::string& value,
                           std::vector<cVX9NetworkBridgeTypeInfo>& list) {
    const std::vector<std::string> f = SplitBridgeFields(value);
    if (f.size() != 4)
        return false;
    cVX9NetworkBridgeTypeInfo b;
    b.bridgeId = VX9RuleNumber(key, true);
    b.name = f[3];
    const uint32 type = VX9RuleNumber(f[0], true), group = VX9RuleNumber(f[1], true), instance = VX9RuleNumber(f[2], true);
    cJNAutoRefCount<cIVXResExemplar> exemplar = VX9GetNetworkExemplar(type, group, instance);
    if (!exemplar)
        return false;
    std::string error;
    if (!VX9ReadBridgeTypeFromExemplar(exemplar->AsIVXPropertyHolder(), b, error)) {
        char name[96];
        std::snprintf(name, sizeof name, "bridge exemplar 0x%08X,0x%08X,0x%08X: ", type, group, instance);
        MacDebug::MessageToConsole("Refused %s%s", name, error.c_str());
        return false;
    }
    list.push_back(std::move(b));
    return true;
}

void VX9ReadBridgeTypeInfos(cJNIniFile& ini, const char* section, std::vector<cVX9NetworkBridgeTypeInfo>& list) {
    tBridgeSectionContext context{&list};
    ini.EnumEntries(cJNString(section), &AddBridgeEntry, &context);
}

void VX9ReadBridgeTypeSpecializations(uint32 instance, std::vector<cVX9NetworkBridgeTypeInfo>& list,
                                      uint32 piecesPerStep) {
    std::string text;
    if (!VX9ReadNetworkTextResource(kVX9TileRuleType, kVX9TileRuleGroup, instance, text))
        return;
    cVX9BridgeSpecializationParser parser(list, piecesPerStep);
    if (!parser.Parse(text.data(), text.size()))
        MacDebug::MessageToConsole("Bridge specializations 0x%08X: %s; the rest is not read.", instance,
                                   parser.Error().c_str());
}
