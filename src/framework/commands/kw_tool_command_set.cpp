#include "framework/commands/kw_tool_command_set.h"

#include <cmath>

#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_arguments.h"
#include "framework/commands/kw_command_cell_region.h"
#include "framework/commands/kw_command_server.h"

const cKWCommandSetEntry cKWToolCommandSystemSupport::kCommands[] = {
    {kKWToolCommandPlaceNetwork, "PlaceNetwork"},
    {kKWToolCommandPlaceNetworkIntersection, "PlaceNetworkIntersection"},
    {kKWToolCommandPlaceLot, "PlaceLot"},
    {kKWToolCommandPlaceZone, "PlaceZone"},
    {kKWToolCommandDemolish, "Demolish"},
    {kKWToolCommandGetViewTarget, "GetViewTarget"},
    {kKWToolCommandSetViewTarget, "SetViewTarget"},
};
const uint32 cKWToolCommandSystemSupport::kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

namespace {


constexpr float kCellSize = 16.0f;

// Truncation toward zero that saturates instead of overflowing; 0 for not-a-number.
int32 TruncToInt32(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32>(v);
}

bool NeedCity(cKWCommandArguments& args) {
    if (!VX9GetIsInCity()) {
        args.Fail("no city is open");
        return false;
    }
    return true;
}

} // namespace

cKWToolCommandSystemSupport::cKWToolCommandSystemSupport() {
    AddCommandSubscriptions(kCommands, kCommandCount);
}

bool cKWToolCommandSystemSupport::Init() {
    return InitCommandTable(kCommands, kCommandCount);
}

bool cKWToolCommandSystemSupport::Shutdown() {
    return ShutdownCommandTable(kCommands, kCommandCount);
}

bool cKWToolCommandSystemSupport::DoMessage(cIKWMessage2* message) {
    cIKWCommandParameterSet* input = nullptr;
    cIKWCommandParameterSet* output = nullptr;
    if (!GetCommandParameterSets(message, input, output))
        return true;
    const uint32 id = message->GetType();
    cKWCommandArguments args(*input, *output, CommandName(kCommands, kCommandCount, id));
    DoCommand(id, args);
    return true;
}

void cKWToolCommandSystemSupport::DoCommand(uint32 id, cKWCommandArguments& args) {
    switch (id) {
    case kKWToolCommandPlaceNetwork:
        PlaceNetwork(args);
        break;
    case kKWToolCommandPlaceNetworkIntersection:
        // Registered for scripts that name it; placing an intersection is not supported.
        args.Fail("placing a network intersection is not supported");
        break;
    case kKWToolCommandPlaceLot:
        PlaceLot(args);
        break;
    case kKWToolCommandPlaceZone:
    case kKWToolCommandDemolish:
        PlaceZoneOrDemolish(id, args);
        break;
    case kKWToolCommandGetViewTarget:
        GetViewTarget(args);
        break;
    case kKWToolCommandSetViewTarget:
        SetViewTarget(args);
        break;
    default:
        break;
    }
}

int32 cKWToolCommandSystemSupport::NetworkTypeFromName(const cJNString& name) {
    static const char* const kNames[] = {"Road",      "Rail",   "Highway", "Street",   "Pipe",
                                         "PowerLine", "Avenue", "Subway",  "LightRail"};
    for (int32 i = 0; i < static_cast<int32>(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (name.IsEqual(kNames[i], 0xFFFFFFFF, false))
            return i;
    return -1;
}

void cKWToolCommandSystemSupport::PlaceNetwork(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    if (!NeedCity(args))
        return;
    int32 type = NetworkTypeFromName(args.String(0));
    if (type < 0 && !args.ReadSint32(0, type)) {
        args.Fail("unknown network type \"%s\"", args.String(0).ToChar());
        return;
    }
    if (type < 0 || type >= kNetworkTypeCount) {
        args.Fail("network type %d is out of range (0 to %d)", type, kNetworkTypeCount - 1);
        return;
    }
    int32 c[4];
    for (uint32 k = 0; k < 4; ++k) {
        if (!args.ReadSint32(1 + k, c[k])) {
            args.Fail("arguments 1 to 4 must be the cell coordinates x1 z1 x2 z2");
            return;
        }
    }
    cIKWCommandNetworkTool* tool = KWGetCommandSetServices().city->GetNetworkTool(type);
    if (!tool) {
        args.Fail("no network tool for type %d", type);
        return;
    }
    if (!tool->Init()) {
        args.Fail("the network tool for type %d cannot be used now", type);
        return;
    }
    if (!args.Bool(5)) {
        if (tool->PlaceNetworkOccupants(c[0], c[1], c[2], c[3]))
            args.SetStatus(kKWCommandStatusDone);
        else
            args.Fail("the network could not be placed");
    } else if (!tool->BeginUITool()) {
        args.Fail("the network tool has no user-interface part");
    } else {
        // The drag reports whether it could be carried out; what it built is the tool's business.
        if (ImplementGUIDragOperation(c[0], c[1], c[2], c[3]))
            args.SetStatus(kKWCommandStatusDone);
        else
            args.Fail("the drag through the user interface could not be made");
        tool->EndUITool();
    }
    tool->Shutdown();
}

void cKWToolCommandSystemSupport::PlaceLot(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    if (!NeedCity(args))
        return;
    uint32 id = 0;
    if (!args.CheckedBits32(0, id) || id == 0 || !KWGetCommandSetServices().city->HasLotConfiguration(id)) {
        args.Fail("unknown lot configuration 0x%08x", id);
        return;
    }
    uint32 x = 0;
    uint32 z = 0;
    if (!args.ReadUint32(1, x) || !args.ReadUint32(2, z)) {
        args.Fail("arguments 1 and 2 must be the cell coordinates x z");
        return;
    }
    int32 orientation = 0;
    if (!args.Is(3, "West") && !args.CheckedSint32(3, orientation)) {
        args.Fail("argument 3 must be the orientation");
        return;
    }
    args.Bool(5); // read and not used
    VX9Rect<int32> cells;
    if (KWGetCommandSetServices().city->PlaceLot(id, static_cast<float>(x) * kCellSize, 0.0f,
                                  static_cast<float>(z) * kCellSize, orientation, args.Bool(4), cells))
        args.SetStatus(kKWCommandStatusDone);
    else
        args.Fail("the lot could not be placed at cell (%u, %u)", x, z);
}

void cKWToolCommandSystemSupport::PlaceZoneOrDemolish(uint32 id, cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    if (!NeedCity(args))
        return;
    const bool zone = id == kKWToolCommandPlaceZone;
    if (zone ? !KWGetCommandSetServices().zoneManager : !KWGetCommandSetServices().demolition) {
        args.Fail(zone ? "no zone manager" : "no demolition service");
        return;
    }
    int32 zoneType = 0;
    if (zone && !args.ReadSint32(0, zoneType)) {
        args.Fail("argument 0 must be the zone type");
        return;
    }
    VX9CellRegion<int32> region;
    cJNString error;
    if (!KWBuildCommandCellRegion(args, zone ? 1 : 0, KWGetCommandSetServices().city->GetCellCountX(),
                                  KWGetCommandSetServices().city->GetCellCountZ(), region, error)) {
        args.Fail("%s", error.ToChar());
        return;
    }
    const bool f = !args.Any("Sim");
    int64 cost = 0;
    bool done = false;
    if (zone) {
        done = KWGetCommandSetServices().zoneManager->PlaceZone(region, zoneType, true, false, f, true, false, cost);
    } else {
        uint32 effect = 1;
        if (args.Any("None"))
            effect = 0;
        if (args.Any("Explode"))
            effect = 2;
        done = KWGetCommandSetServices().demolition->DemolishRegion(region, f ? 1 : 0, effect, cost);
    }
    if (done) {
        args.SetOutputSint64(0, cost);
        args.SetStatus(kKWCommandStatusDone);
    } else {
        args.Fail(zone ? "the zone could not be placed" : "the region could not be demolished");
    }
}

void cKWToolCommandSystemSupport::GetViewTarget(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    if (!NeedCity(args))
        return;
    if (!KWGetCommandSetServices().terrain || !KWGetCommandSetServices().camera) {
        args.Fail(!KWGetCommandSetServices().terrain ? "no terrain" : "no camera control");
        return;
    }
    float x = 0, y = 0, z = 0;
    KWGetCommandSetServices().camera->GetViewTargetPosition(x, y, z);
    if (args.Is(0, "cell")) {
        args.SetOutputSint32(0, TruncToInt32(x * 0.0625f));
        args.SetOutputSint32(1, TruncToInt32(z * 0.0625f));
    } else {
        args.SetOutputFloat32(0, x);
        args.SetOutputFloat32(1, y);
        args.SetOutputFloat32(2, z);
    }
    args.SetStatus(kKWCommandStatusDone);
}

void cKWToolCommandSystemSupport::SetViewTarget(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    if (!NeedCity(args))
        return;
    cIKWCommandTerrain* terrain = KWGetCommandSetServices().terrain;
    cIKWCommandCamera* camera = KWGetCommandSetServices().camera;
    if (!terrain || !camera) {
        args.Fail(!terrain ? "no terrain" : "no camera control");
        return;
    }
    float x = 0, y = 0, z = 0;
    if (args.Is(0, "cell")) {
        uint32 cx = 0, cz = 0;
        if (!args.ReadUint32(1, cx) || !args.ReadUint32(2, cz)) {
            args.Fail("arguments 1 and 2 must be the cell coordinates x z");
            return;
        }
        x = (static_cast<float>(cx) + 0.5f) * kCellSize;
        z = (static_cast<float>(cz) + 0.5f) * kCellSize;
        y = terrain->GetAltitude(x, z);
    } else {
        if (!args.ReadFloat32(1, x) || !args.ReadFloat32(2, y) || !args.ReadFloat32(3, z)) {
            args.Fail("arguments 1 to 3 must be the world coordinates x y z");
            return;
        }
        if (y < 0.0f)
            y = terrain->GetAltitude(x, z);
    }
    if (camera->SetViewTargetPosition(x, y, z))
        args.SetStatus(kKWCommandStatusDone);
    else
        args.Fail("the camera refused the point (%g, %g, %g)", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
}

bool cKWToolCommandSystemSupport::ImplementGUIDragOperation(int32 x1, int32 z1, int32 x2, int32 z2) {
    cIKWCommandTerrain* terrain = KWGetCommandSetServices().terrain;
    cIKWCommandCamera* camera = KWGetCommandSetServices().camera;
    if (!terrain || !camera)
        return false;
    cIKWCommandServer* server = FetchCommandServer();
    if (!server)
        return false;

    auto cellCentre = [&](int32 cx, int32 cz, float point[3]) {
        point[0] = (static_cast<float>(cx) + 0.5f) * kCellSize;
        point[2] = (static_cast<float>(cz) + 0.5f) * kCellSize;
        point[1] = terrain->GetAltitude(point[0], point[2]);
    };

    server->ExecuteCommand("KWWinEnableUserInput 0 cursor", kKWCommandTextToNul, nullptr);
    float start[3];
    cellCentre(x1, z1, start);
    camera->SetViewTargetPosition(start[0], start[1], start[2]);
    camera->ProjectPointToViewportCoordinates2D(start);
    server->ExecuteCommandFormatted("KWWinMoveCursorToPosition %d %d 200 true", nullptr,
                                    TruncToInt32(start[0]), TruncToInt32(start[1]));
    server->ExecuteCommand("KWWinGenerateInputEvent cursorKey down left", kKWCommandTextToNul, nullptr);
    float end[3];
    cellCentre(x2, z2, end);
    camera->ProjectPointToViewportCoordinates2D(end);
    server->ExecuteCommandFormatted("KWWinMoveCursorToPosition %d %d 200 true", nullptr, TruncToInt32(end[0]),
                                    TruncToInt32(end[1]));
    server->ExecuteCommand("KWWinGenerateInputEvent cursorKey up left", kKWCommandTextToNul, nullptr);
    server->ExecuteCommand("KWWinEnableUserInput 1 cursor", kKWCommandTextToNul, nullptr);
    server->Release();
    return true;
}
