#include "app/city_life/starter_pieces.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "os/alerts.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_string.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

// The packed road textures (data/terrain/network.textures), each for a piece without turn: the
// end opens to edge 3, the straight to 1 and 3, the curve to 3 and 2, the T to 1, 3 and 2.
constexpr uint32 kRoadEnd = 0x4B00, kRoadStraight = 0x4C00, kRoadCurve = 0x4D00, kRoadTee = 0x4E00,
                 kRoadCross = 0x4F00, kRoadBed = 0x4A05;
constexpr uint32 kRoad = 0, kOneWayRoad = 10;
constexpr int32 kHillRadius = 9;   // cells
constexpr float kHillHeight = 64.0f;

// The overpass's exemplar (data/exemplars/Occupants.dat), standing over a straight of its own.
constexpr cKWPersistResourceKey kOverpassExemplar(kExemplarTypeID, 0x6B0D4A10, 0x00000010);
constexpr int32 kOverpassDx = -2, kOverpassDz = 3;
constexpr uint32 kOverpassShadow = 0x5000; // + zoom (data/terrain/network.textures)
// The piers it stands on (data/models/overpass_support.model).
constexpr uint32 kOverpassSupport = 0x20;

struct tStarterPiece {
    int32 dx, dz;
    uint32 piece;
    uint8 turn;
    uint32 edges; // the edge-type word of the road (one byte an edge: 2 straight across)
    bool oneWay;
    uint8 variation;
};

// Around the centre cell: a crossing with arms of three, ends on the north, west and east arms,
// the south arm turning east into a curve and on to an end; the west arm one-way, one straight of
// the east arm worn.
constexpr tStarterPiece kStarterPieces[] = {
    {0, 0, kRoadCross, 0, 0x02020202, false, 0},
    {0, -1, kRoadStraight, 0, 0x02000200, false, 0},
    {0, -2, kRoadStraight, 0, 0x02000200, false, 0},
    {0, -3, kRoadStraight, 0, 0x02000200, false, 0},
    {0, -4, kRoadEnd, 0, 0x02000000, false, 0},
    {0, 1, kRoadStraight, 0, 0x02000200, false, 0},
    {0, 2, kRoadStraight, 0, 0x02000200, false, 0},
    {0, 3, kRoadCurve, 3, 0x00020200, false, 0},
    {1, 3, kRoadStraight, 1, 0x00020002, false, 0},
    {2, 3, kRoadTee, 3, 0x00020202, false, 0},
    {2, 2, kRoadEnd, 0, 0x02000000, false, 0},
    {3, 3, kRoadEnd, 1, 0x00000002, false, 0},
    {-1, 0, kRoadStraight, 1, 0x00020002, true, 0},
    {-2, 0, kRoadStraight, 1, 0x00020002, true, 0},
    {-3, 0, kRoadStraight, 1, 0x00020002, true, 0},
    {-4, 0, kRoadEnd, 3, 0x00020000, false, 0},
    {1, 0, kRoadStraight, 1, 0x00020002, false, 0},
    {2, 0, kRoadStraight, 1, 0x00020002, false, 1},
    {3, 0, kRoadStraight, 1, 0x00020002, false, 0},
    {4, 0, kRoadEnd, 1, 0x00000002, false, 0},
};

cIKWCmdLine* StarterCommandLine() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw != nullptr ? fw->CommandLine() : nullptr;
}

// A round hill over the centre, smooth at its foot; vertices keep what stands higher.
void RaiseStarterHill(cILNDTerrain& terrain, int32 cx, int32 cz) {
    for (int32 z = cz - kHillRadius; z <= cz + kHillRadius; ++z) {
        for (int32 x = cx - kHillRadius; x <= cx + kHillRadius; ++x) {
            if (x < 0 || z < 0 || x > terrain.CellCountX() || z > terrain.CellCountZ())
                continue;
            const float d = std::sqrt(float((x - cx) * (x - cx) + (z - cz) * (z - cz))) / float(kHillRadius);
            if (d >= 1.0f)
                continue;
            const float rise = kHillHeight * 0.5f * (1.0f + std::cos(3.14159265f * d));
            const float base = terrain.GetAltitudeAtVertex(x, z);
            terrain.SetAltitudeAtVertex(x, z, std::max(base, base + rise));
        }
    }
    const LNDRect rect(cx - kHillRadius, cz - kHillRadius, cx + kHillRadius, cz + kHillRadius);
    terrain.RedisplayTerrain(true, false, rect, 0);
}

} // namespace

int32 VX9StarterPiecesRotation() {
    cIKWCmdLine* cmd = StarterCommandLine();
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("StarterPieces")))
        return -1;
    cJNString value;
    if (!cmd->IsSwitchPresent(cJNString("StarterPieces"), value, true) || value.str().empty())
        return 0;
    const std::string& text = value.str();
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '3')
        return text[0] - '0';
    MacDebug::MessageToConsole("Starter pieces: \"%s\" is no rotation (0 to 3); none laid.", text.c_str());
    return -1;
}

uint32 VX9LayStarterPieces() {
    cILNDTerrain* terrain = QP::spTerrain;
    cIVX9OccupantManager* manager = QP::spOccupantManager;
    if (terrain == nullptr || manager == nullptr)
        return 0;
    const int32 cx = terrain->CellCountX() / 2, cz = terrain->CellCountZ() / 2;
    if (cx < kHillRadius || cz < kHillRadius)
        return 0;
    RaiseStarterHill(*terrain, cx, cz);
    uint32 laid = 0;
    cJNAutoRefCount<cIVXResExemplar> overpass;
    if (QP::spRM != nullptr)
        QP::spRM->GetResource(kOverpassExemplar, kIVXResExemplarIID, overpass.AsPPVoidParam(), 0, nullptr);
    constexpr tStarterPiece kOverpass{kOverpassDx, kOverpassDz, kRoadStraight, 0, 0x02000200, false, 0};
    const size_t count = std::size(kStarterPieces) + (overpass ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const bool prebuilt = i == std::size(kStarterPieces);
        const tStarterPiece& s = prebuilt ? kOverpass : kStarterPieces[i];
        const int32 x = cx + s.dx, z = cz + s.dz;
        const float w = terrain->CellWidth();
        // The corners on the ground's vertices, as the road tool lays them: the network manager
        // takes a surface piece that does not sit on the ground after a change of the land (the
        // hill's, announced after this) for one the land has moved, and removes it.
        const int32 vx[4] = {x, x, x + 1, x + 1}, vz[4] = {z, z + 1, z + 1, z};
        float corners[4][3];
        for (int k = 0; k < 4; ++k) {
            corners[k][0] = float(vx[k]) * w;
            corners[k][1] = terrain->GetAltitudeAtVertex(vx[k], vz[k]);
            corners[k][2] = float(vz[k]) * w;
        }
        cJNAutoRefCount<cVX9NetworkOccupant> piece;
        if (prebuilt) {
            auto* model = new cVX9NetworkOccupantWithPreBuiltModel;
            piece = model;
            const float offset[3] = {0, 0, 0};
            model->AddModel(overpass.get(), offset, 0);
            model->AddSupportModel(kOverpassSupport, 0.0f, offset);
            model->SetShadow(kOverpassShadow, 0);
        } else {
            piece = new cVX9NetworkOccupant;
        }
        if (!piece->Init(corners))
            continue;
        const uint32 type = s.oneWay ? kOneWayRoad : kRoad;
        piece->SetNetworkFlag(VX9FlagForNetworkType(type));
        piece->SetEdgeTypesFlag(type, s.edges);
        piece->SetQuadDraw(s.piece, s.turn);
        // The quad is split as the ground under it is.
        if (terrain->IsTriangulationFlipped(uint32(x), uint32(z)))
            piece->SetNetworkFlag(kVX9NetworkPieceOtherDiagonal);
        piece->SetUnderTexture(kRoadBed);
        piece->SetVariation(s.variation);
        if (s.oneWay)
            piece->SetOneWayDirections(0x11); // towards +x
        piece->SetUsable(true);
        if (manager->InsertOccupant(piece.get(), 0))
            ++laid;
        else
            piece->Shutdown();
    }
    MacDebug::MessageToConsole("Starter pieces: %u laid around cell (%d, %d).", unsigned(laid), int(cx), int(cz));
    return laid;
}
