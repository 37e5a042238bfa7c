// The terrain's seven script commands. Parameters come from scripts, the console and the text-command
// port, so every one is checked before it is used: a missing parameter, a position outside the
// terrain (a vertex coordinate that is not an unsigned number among them) or an altitude that is not
// a finite number (or a cell's height past 65535 either way) fails the command (status 2) and changes
// nothing; a brush's strength and size multipliers are held to what a brush stroke can mean. A brush
// that cannot be applied (no such brush, a falloff texture that cannot be loaded) fails too, its
// reason in the command log.
#include <cmath>
#include <string>

#include "framework/commands/kw_command_server.h"
#include "framework/commands/kw_command_set_log.h"
#include "terrain/lnd_terrain.h"
#include "util/data/jn_variant.h"

namespace {

constexpr uint32 kGetAltitude = 0x0C4A6AF0;
constexpr uint32 kSetAltitude = 0x0C4A6AF1;
constexpr uint32 kGetCellAltitude = 0x0C4A6AF2;
constexpr uint32 kSetCellAltitude = 0x0C4A6AF3;
constexpr uint32 kGetSeaLevel = 0x0C4A6AF4;
constexpr uint32 kSetSeaLevel = 0x0C4A6AF5;
constexpr uint32 kApplyTerrainBrush = 0x0C4A6AF6;
// Brush multipliers beyond these would only run the erosion brush for minutes (its strength is a
// repeat count) or spread a footprint over many cities.
constexpr float kMaxBrushStrength = 16.0f;
constexpr float kMinBrushSize = 0.01f;
constexpr float kMaxBrushSize = 16.0f;
// "SetCellAltitude" stores its height as it is, past the heights the brushes keep to, but not past
// what the ground can be drawn and measured at (kLNDMaxAltitude): a height beyond it either way
// fails the command.
constexpr float kMaxCellAltitude = kLNDMaxAltitude;

bool Has(cIKWCommandParameterSet* in, uint32 i) { return in && in->GetParameter(i) != nullptr; }

bool Float(cIKWCommandParameterSet* in, uint32 i, float& out) {
    cIKWVariant* value = in ? in->GetParameter(i) : nullptr;
    return value && value->GetValFloat32(out) && std::isfinite(out);
}

// A script's numbers are doubles, and the variant turns one into an unsigned by truncating its
// integer part to 32 bits: not a number and minus infinity would read as 0, and a number a whole
// turn of the 32 bits past a vertex as that vertex. Only a number that is an unsigned is taken.
bool Unsigned(cIKWCommandParameterSet* in, uint32 i, uint32& out) {
    cIKWVariant* value = in ? in->GetParameter(i) : nullptr;
    double number = 0.0;
    if (!value || !value->GetValFloat64(number) || !(number >= 0.0 && number < 4294967296.0))
        return false;
    return value->GetValUint32(out);
}

void Answer(cIKWCommandParameterSet* out, float value) {
    if (!out)
        return;
    cJNVariant result;
    result.SetValFloat32(value);
    out->SetParameter(0, result);
}

void Fail(cIKWCommandParameterSet* out) {
    if (out)
        out->SetStatusParameterValue(kKWCommandStatusFailed);
}

} // namespace

void cLNDTerrain::RunCommand(uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
    float x = 0, z = 0, h = 0;
    uint32 ux = 0, uz = 0;
    switch (id) {
    case kGetAltitude:
        if (Float(in, 0, x) && Float(in, 1, z) && LocationIsInBounds(x, z))
            Answer(out, GetAltitude(x, z));
        else
            Fail(out);
        break;
    case kSetAltitude:
        if (Float(in, 0, x) && Float(in, 1, z) && Float(in, 2, h) && LocationIsInBounds(x, z))
            SetAltitudeAtVertex(static_cast<int32>(x / 16.0f), static_cast<int32>(z / 16.0f), h);
        else
            Fail(out);
        break;
    case kGetCellAltitude:
        if (Unsigned(in, 0, ux) && Unsigned(in, 1, uz) && ux < uint32(mVertexCountX) && uz < uint32(mVertexCountZ))
            Answer(out, GetAltitudeAtVertex(int32(ux), int32(uz)));
        else
            Fail(out);
        break;
    case kSetCellAltitude: {
        uint32 c[4] = {};
        const bool rectangle = Has(in, 4);
        bool ok = Unsigned(in, 0, c[0]) && Unsigned(in, 1, c[1]);
        if (rectangle)
            ok = ok && Unsigned(in, 2, c[2]) && Unsigned(in, 3, c[3]) && Float(in, 4, h);
        else {
            c[2] = c[0];
            c[3] = c[1];
            ok = ok && Float(in, 2, h);
        }
        ok = ok && std::fabs(h) <= kMaxCellAltitude;
        for (uint32 v : c)
            ok = ok && v <= uint32(kLNDMaxCellCount);
        ok = ok && c[0] < uint32(mVertexCountX) && c[2] < uint32(mVertexCountX) && c[1] < uint32(mVertexCountZ) &&
             c[3] < uint32(mVertexCountZ);
        if (ok)
            SetAltitude(LNDRect(int32(c[0]), int32(c[1]), int32(c[2]), int32(c[3])), h, true, 2);
        else
            Fail(out);
        break;
    }
    case kGetSeaLevel:
        Answer(out, GetSeaLevel());
        break;
    case kSetSeaLevel:
        if (!Float(in, 0, h) || !SetSeaLevel(h))
            Fail(out);
        break;
    case kApplyTerrainBrush: {
        Fail(out);
        uint32 brush = 0;
        float p[4] = {};
        if (!Has(in, 4) || !Unsigned(in, 0, brush))
            break;
        bool ok = true;
        for (uint32 i = 0; i < 4; ++i)
            ok = ok && Float(in, i + 1, p[i]);
        if (!ok || !LocationIsInBounds(p[0], p[1]) || !LocationIsInBounds(p[2], p[3]))
            break;
        tLNDBrushParameters parameters;
        parameters.previousX = p[0];
        parameters.previousZ = p[1];
        parameters.currentX = p[2];
        parameters.currentZ = p[3];
        parameters.zoom = -1;
        parameters.redisplay = true;
        float strength = 1.0f, size = 1.0f;
        if (Has(in, 5) && !Float(in, 5, strength))
            break;
        if (Has(in, 6) && !Float(in, 6, size))
            break;
        parameters.strength = std::clamp(strength, -kMaxBrushStrength, kMaxBrushStrength);
        parameters.size = std::clamp(size, kMinBrushSize, kMaxBrushSize);
        parameters.redisplayFlags = 2;
        parameters.targetAltitude = GetAltitude(p[2], p[3]);
        std::string reason;
        if (!ApplyBrushOrSayWhy(brush, parameters, reason))
            KWCommandSetLog("ApplyTerrainBrush: %s", reason.c_str());
        else if (out)
            out->SetStatusParameterValue(kKWCommandStatusDone);
        break;
    }
    default:
        break;
    }
}
