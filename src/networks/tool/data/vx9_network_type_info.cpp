#include "networks/tool/data/vx9_network_type_info.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "networks/bridges/vx9_network_structure_tables.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "os/alerts.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/io/jn_ini_file.h"

namespace {

struct tFixedRow {
    int32 kind;
    uint32 control, group, view, cursor, cursorBase;
    int32 straightPen, diagonalPen;
    uint32 simple, complex;
};

// By type number.
constexpr tFixedRow kTypeRows[kVX9NetworkTypeTotal] = {
    {1, 0xA766C101, 0x2821ED93, 0, 0xE17BB266, 0x49E13260, 1, 1, 0x7, 0x8},
    {2, 0xC8433ECB, 0xE8347989, 0, 0x217BB308, 0, 1, 1, 0x5, 0x6},
    {0, 0x08433F47, 0xA8434037, 0, 0x8BF30A8B, 0, 2, 2, 0x1, 0x2},
    {1, 0x092A047D, 0xA92A02EA, 0, 0x2A920BF9, 0, 1, 1, 0x9, 0xA},
    {1, 0x09511847, 0xA951171C, 0xF0, 0x82C2FF49, 0, 1, 1, 0x3, 0x4},
    {0, 0xA88E1592, 0x088E1962, 0, 0xA16F1463, 0x69E13770, 1, 2, 0, 0},
    {0, 0x0B730A26, 0xCB730FAC, 0, 0x6B730B83, 0, 2, 2, 0xD, 0xE},
    {1, 0x8A15EE13, 0x8A15F3F2, 0xF1, 0xC17BB329, 0, 1, 1, 0xB, 0xC},
    {2, 0x0B79E2E1, 0x2B79DFFB, 0, 0xAB79E761, 0, 1, 1, 0xF, 0x10},
    {2, 0xABE08433, 0xEBE084C2, 0, 0xEBE091B6, 0, 1, 1, 0x15, 0x16},
    {1, 0x2BE08438, 0xCBE084CB, 0, 0xABE091A8, 0, 1, 1, 0x11, 0x12},
    {1, 0x4BE08AFB, 0x6BE08658, 0, 0x4BE091B2, 0, 1, 1, 0x13, 0x14},
    {0, 0x6BE0843B, 0xEBE084D1, 0, 0x6BE091B4, 0, 2, 2, 0x17, 0x18},
};

cVX9NetworkTypeInfo gTypeRows[kVX9NetworkTypeTotal];
std::map<std::pair<uint32, uint32>, nVX9NetworkTypes::tMixedTypeMap> gMixedTypes;

constexpr float kDegrees = 3.14159265f / 180.0f;

bool ReadAngle(const cIVXPropertyHolder* e, uint32 id, float& out, std::string& error, const char* name) {
    float degrees = 0;
    if (!cVXPropertyHelp::GetPropertyValue(e, id, degrees))
        return true;
    if (!std::isfinite(degrees) || degrees < 0.0f || degrees >= 90.0f) {
        error = std::string("angle ") + name + " must lie in 0 to 90 degrees";
        return false;
    }
    out = degrees * kDegrees;
    return true;
}

void SetFixedWords(uint32 type) {
    cVX9NetworkTypeInfo& row = gTypeRows[type];
    const tFixedRow& f = kTypeRows[type];
    row.subtypeKind = f.kind;
    row.viewInputControlId = f.control;
    row.exemplarGroup = f.group;
    row.toolViewId = f.view;
    row.cursorId = f.cursor;
    row.directionalCursorBase = f.cursorBase;
    row.straightPenWidth = f.straightPen;
    row.diagonalPenWidth = f.diagonalPen;
}

std::vector<std::string> SplitFields(const std::string& value) {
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

struct tMixedContext {
    nVX9NetworkTypes::tMixedTypeMap* map;
};

void AddMixedSolution(const cJNString&, const cJNString& value, void* context) {
    const std::vector<std::string> f = SplitFields(value.Data());
    if (f.size() != 5)
        return;
    tVX9MixedTypeSolution s;
    s.pieceId = VX9RuleNumber(f[2], true);
    s.orientation = uint8((VX9RuleNumber(f[3], false) & 3) | (VX9RuleNumber(f[4], false) != 0 ? 0x80 : 0));
    (*static_cast<tMixedContext*>(context)->map)[{VX9RuleNumber(f[0], true), VX9RuleNumber(f[1], true)}] = s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void AddOverride(const cJNString&, const cJNString& value, void*) {
    const std::string v = value.Data();
    const size_t comma = v.find(',');
    if (comma == std::string::npos)
        return;
    const int32 a = nVX9NetworkTypes::NetworkNameToID(Trim(v.substr(0, comma)));
    const int32 b = nVX9NetworkTypes::NetworkNameToID(Trim(v.substr(comma + 1)));
    if (a < 0 || b < 0)
        return;
    gTypeRows[a].overrideMask |= 1u << b;
    gTypeRows[b].overrideMask |= 1u << a;
}

} // namespace

bool VX9ReadPlacementParams(const cIVXPropertyHolder* e, tVX9PlacementParams& params, std::string& error) {
    tVX9PlacementParams p = params;
    if (!ReadAngle(e, 0x879D12E7, p.angleA, error, "A") || !ReadAngle(e, 0x279D1707, p.angleB, error, "B") ||
        !ReadAngle(e, 0x07B36C71, p.angleC, error, "C") ||
        !ReadAngle(e, 0xC804DD87, p.tunnelRiseAngle, error, "of the tunnel rise") ||
        !ReadAngle(e, 0xC804DD88, p.tunnelEndSlopeAngle, error, "of the tunnel ends"))
        return false;
    using H = cVXPropertyHelp;
    H::GetPropertyValue(e, 0xC7B36CA4, p.valueD);
    H::GetPropertyValue(e, 0xC7B36CA5, p.valueE);
    H::GetPropertyValue(e, 0xC804DD86, p.valueF);
    H::GetPropertyValue(e, 0xC804DD89, p.valueG);
    H::GetPropertyValue(e, 0xC804DD90, p.flagH);
    p.flagI = 0;
    H::GetPropertyValue(e, 0xC804DD92, p.listJ);
    H::GetPropertyValue(e, 0xC804DD93, p.valueK);
    H::GetPropertyValue(e, 0xC804DD94, p.valueL);
    H::GetPropertyValue(e, 0xC804DD95, p.valueM);
    H::GetPropertyValue(e, 0xC804DD96, p.valueN);
    H::GetPropertyValue(e, 0xC804DD97, p.flagO);
    H::GetPropertyValue(e, 0xC804DD98, p.valueP);
    H::GetPropertyValue(e, 0xC804DD99, p.valueQ);
    p.valueR = 1000;
    H::GetPropertyValue(e, 0xC804DD9B, p.valueR);
    p.listS.clear();
    H::GetPropertyValue(e, 0xE974EAA4, p.listS);
    if (!H::GetPropertyValue(e, 0xE974EAA5, p.listT))
        p.listT.assign(p.listS.size(), 0);
    if (!H::GetPropertyValue(e, 0xE974EAA6, p.listU))
        p.listU.assign(p.listS.size(), 10.0f);
    // Lists indexed alongside list S are made as long as it.
    p.listT.resize(std::max(p.listT.size(), p.listS.size()), 0);
    p.listU.resize(std::max(p.listU.size(), p.listS.size()), 10.0f);
    p.valueV = 1.5f, p.valueW = 32.0f, p.valueX = 0, p.valueY = 0, p.valueZ = 1;
    p.valueAA = 1, p.valueAB = 10, p.valueAC = 20, p.valueAD = 0.1f, p.valueAE = 1;
    H::GetPropertyValue(e, 0x4A270DB0, p.valueV);
    H::GetPropertyValue(e, 0x4A270E94, p.valueW);
    H::GetPropertyValue(e, 0x4A271248, p.valueX);
    H::GetPropertyValue(e, 0x4A27124F, p.valueY);
    H::GetPropertyValue(e, 0x4A275748, p.valueZ);
    H::GetPropertyValue(e, 0x4A2D49B9, p.valueAA);
    H::GetPropertyValue(e, 0x8A2D49EA, p.valueAB);
    H::GetPropertyValue(e, 0x8A2D49F0, p.valueAC);
    H::GetPropertyValue(e, 0x6A2D49F4, p.valueAD);
    H::GetPropertyValue(e, 0xEA86E3B5, p.valueAE);
    p.listAF.clear();
    H::GetPropertyValue(e, 0xE974EAA7, p.listAF);
    if (!std::isfinite(p.valueAD) || p.valueAD < 0.0f) {
        error = "the cost per unit of earth moved must not be negative";
        return false;
    }
    for (float v : {p.valueD, p.valueE, p.valueF, p.valueG, p.valueK, p.valueL, p.valueM, p.valueN})
        if (!std::isfinite(v)) {
            error = "a height value is not a finite number";
            return false;
        }
    params = std::move(p);
    return true;
}

void cVX9NetworkTypeInfo::Clear() {
    evaluators.clear();
    loaded = false;
}

void cVX9NetworkTypeInfo::ComputeDerivedValues() {
    slopeLimit = 16.0f * std::tan(params.angleA);
    diagonalSlopeLimit = slopeLimit * 0.70710677f;
    bendLimit = 16.0f * std::tan(params.angleC);
    diagonalBendLimit = bendLimit * 0.70710677f;
    slopeB = 16.0f * std::tan(params.angleB);
}

namespace nVX9NetworkTypes {

const char* const kNetworkTypeNames[kVX9NetworkTypeTotal] = {
    "Road",   "Rail",      "Highway",  "Street",     "Pipe",     "PowerLine",    "Avenue",
    "Subway", "LightRail", "Monorail", "OneWayRoad", "DirtRoad", "GroundHighway"};

const uint32 kNetworkPlacementExemplarIDs[kVX9NetworkTypeTotal] = {
    0x0781214F, 0x0814E612, 0xA8433F6B, 0x492A03A3, 0x095117DB, 0,         0x2B730A17,
    0x0A367CA7, 0xCB79E089, 0xEBE08882, 0x8BDA0C2B, 0xEBE08CDA, 0x0BE08C87};

int32 NetworkNameToID(const std::string& name) {
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t) {
        const std::string n = kNetworkTypeNames[t];
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return int32(t);
    }
    return -1;
}

cVX9NetworkTypeInfo& TypeInfo(uint32 type) { return gTypeRows[type < kVX9NetworkTypeTotal ? type : 0]; }

const tMixedTypeMap* MixedTypeSolutions(uint32 a, uint32 b) {
    auto it = gMixedTypes.find({std::min(a, b), std::max(a, b)});
    return it == gMixedTypes.end() ? nullptr : &it->second;
}

void ClearAll() {
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t) {
        gTypeRows[t].Clear();
        gTypeRows[t] = cVX9NetworkTypeInfo();
        SetFixedWords(t);
        gTypeRows[t].ComputeDerivedValues();
    }
    gMixedTypes.clear();
    nVX9NetworkStructures::Clear();
}

void ReadMixedTypeRules(cJNIniFile& ini) {
    gMixedTypes.clear();
    for (uint32 a = 0; a < kVX9NetworkTypeTotal; ++a)
        for (uint32 b = a + 1; b < kVX9NetworkTypeTotal; ++b) {
            tMixedContext context{&gMixedTypes[{a, b}]};
            const std::string section = std::string(kNetworkTypeNames[a]) + kNetworkTypeNames[b] + "IntersectionSolutions";
            ini.EnumEntries(cJNString(section.c_str()), &AddMixedSolution, &context);
        }
    for (auto& row : gTypeRows)
        row.overrideMask = 0;
    ini.EnumEntries(cJNString("AllowedOverrides"), &AddOverride, nullptr);
}

void LoadEvaluatorsFromText(uint32 type, const std::string& complex, const std::string& simple) {
    cVX9NetworkTypeInfo& row = TypeInfo(type);
    row.evaluators.clear();
    for (const std::string* text : {&complex, &simple}) {
        auto evaluator = std::make_unique<cVX9TileEvaluator>();
        evaluator->AddRulesFromText(*text);
        row.evaluators.push_back(std::move(evaluator));
    }
}

uint32 ReloadRules() {
    uint32 refused = 0;
    static constexpr uint32 kLoadOrder[] = {0, 10, 11, 1, 8, 9, 3, 2, 12, 6, 4, 7, 5};
    for (uint32 type : kLoadOrder) {
        cVX9NetworkTypeInfo& row = gTypeRows[type];
        row.Clear();
        SetFixedWords(type);
        const tFixedRow& f = kTypeRows[type];
        if (f.complex != 0) {
            for (uint32 instance : {f.complex, f.simple}) {
                auto evaluator = std::make_unique<cVX9TileEvaluator>();
                evaluator->AddRulesFromResource(kVX9TileRuleType, kVX9TileRuleGroup, instance);
                row.evaluators.push_back(std::move(evaluator));
            }
        }
        if (kNetworkPlacementExemplarIDs[type] != 0) {
            cJNAutoRefCount<cIVXResExemplar> exemplar =
                VX9GetNetworkExemplar(kVX9ExemplarType, kVX9PlacementExemplarGroup, kNetworkPlacementExemplarIDs[type]);
            std::string error;
            if (exemplar && !VX9ReadPlacementParams(exemplar->AsIVXPropertyHolder(), row.params, error)) {
                char name[96];
                std::snprintf(name, sizeof name, "placement exemplar 0x%08X of the %s network: ",
                              kNetworkPlacementExemplarIDs[type], kNetworkTypeNames[type]);
                MacDebug::MessageToConsole("Refused %s%s", name, error.c_str());
                ++refused;
            }
        }
        if (type == 3)
            row.params.flagI = 1;
        row.ComputeDerivedValues();
        row.loaded = true;
    }
    std::string text;
    if (VX9ReadNetworkTextResource(kVX9TileRuleType, kVX9TileRuleGroup, kVX9MixedTypeRulesInstance, text)) {
        std::unique_ptr<cJNIniFile> ini = VX9MakeIniFromText(text);
        ReadMixedTypeRules(*ini);
    }
    nVX9NetworkStructures::Reload();
    return refused;
}

} // namespace nVX9NetworkTypes
