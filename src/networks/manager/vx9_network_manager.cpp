#include "networks/manager/vx9_network_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/crews/vx9_network_construction_crew.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/placement/vx9_network_filters.h"
#include "networks/tool/vx9_network_tool.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "networks/tool/ui/vx9_network_tool_ui.h"
#include "occupants/vx9_occupant_interface.h"
#include "os/alerts.h"
#include "framework/core/kw_framework_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kManagerMessages[] = {cVX9NetworkManager::kMsgTerrainRedisplay, cVX9NetworkManager::kMsgCityShuttingDown,
                                       cVX9NetworkManager::kMsgOccupantInserted, cVX9NetworkManager::kMsgOccupantRemoved,
                                       cVX9NetworkManager::kMsgLongTerrainBegin, cVX9NetworkManager::kMsgLongTerrainEnd,
                                       cVX9NetworkManager::kMsgCityInited};

bool ManagerToolTypeBuilt(uint32 type) { return type < 13 && type != 4 && type != 5 && type != 7; }

// A surface piece no longer sits on the ground once a corner differs from it by more than 0.01
// (or lies below it at all).
bool ManagerPieceMoved(cIVX9NetworkOccupant* piece, cILNDTerrain* terrain, uint32 x, uint32 z) {
    const float w = terrain->CellWidth();
    const float corners[4][2] = {{x * w, z * w}, {x * w + w, z * w}, {x * w, z * w + w}, {x * w + w, z * w + w}};
    for (const auto& c : corners) {
        float h = 0;
        if (!piece->GetAltitude(c[0], c[1], h))
            return true;
        const float d = h - terrain->GetAltitude(c[0], c[1]);
        if (d < 0.0f || d > 0.01f)
            return true;
    }
    return false;
}

} // namespace

cVX9NetworkManager::cVX9NetworkManager() = default;

cVX9NetworkManager::~cVX9NetworkManager() {
    if (VX9CurrentNetworkRemapTables() == &mRemaps)
        VX9SetCurrentNetworkRemapTables(nullptr);
    ReleaseTools();
}

bool cVX9NetworkManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9NetworkManagerIID)
        *out = static_cast<cIVX9NetworkManager*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9NetworkManager::Release() {
    if (mRefs <= 1) {
        delete this;
        return 0;
    }
    return --mRefs;
}

void cVX9NetworkManager::Subscribe(bool on) {
    if (!QP::spMS2)
        return;
    for (uint32 type : kManagerMessages)
        on ? QP::spMS2->AddNotification(this, type) : QP::spMS2->RemoveNotification(this, type);
}

void cVX9NetworkManager::ReleaseTools() {
    for (cVX9NetworkTool*& tool : mTools)
        if (tool) {
            tool->Shutdown();
            tool->Release();
            tool = nullptr;
        }
}

bool cVX9NetworkManager::Init() {
    if (mInitialized)
        return true;
    mInitialized = true;
    mTerrainOperation = false;
    Subscribe(true);
    nVX9NetworkTypes::ReloadRules();
    mRemaps.Reload();
    VX9SetCurrentNetworkRemapTables(&mRemaps);
    for (uint32 type = 0; type < 13; ++type)
        if (ManagerToolTypeBuilt(type)) {
            mTools[type] = new cVX9NetworkTool(type);
            mTools[type]->AddRef();
        }
    return true;
}

bool cVX9NetworkManager::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    nVX9ConstructionCrews::FinishAllConstruction();
    if (VX9CurrentNetworkRemapTables() == &mRemaps)
        VX9SetCurrentNetworkRemapTables(nullptr);
    mManaged.clear();
    mQueue.clear();
    ReleaseTools();
    Subscribe(false);
    return true;
}

cVX9NetworkTool* cVX9NetworkManager::GetNetworkTool(uint32 type, bool create) {
    if (!ManagerToolTypeBuilt(type))
        return nullptr;
    if (!create)
        return mTools[type];
    auto* tool = new cVX9NetworkTool(type);
    tool->AddRef();
    return tool;
}

const char* cVX9NetworkManager::GetEnglishNetworkName(uint32 type) const {
    return type < kVX9NetworkTypeTotal ? nVX9NetworkTypes::kNetworkTypeNames[type] : nullptr;
}

void cVX9NetworkManager::DestroyNetworkOccupants(const std::vector<cIVX9Occupant*>& occupants) {
    if (mQueueing) {
        for (cIVX9Occupant* o : occupants)
            if (o && std::none_of(mQueue.begin(), mQueue.end(), [&](const auto& q) { return q.get() == o; }))
                mQueue.emplace_back(o);
        return;
    }
    std::vector<cIVX9Occupant*> surface;
    for (cIVX9Occupant* o : occupants) {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (o && o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()) &&
            (face->GetNetworkFlag() & kVX9SurfaceNetworkMask) != 0)
            surface.push_back(o);
    }
    cVX9NetworkTool* tool = mTools[0];
    if (surface.empty() || !tool)
        return;
    cJNAutoRefCount<cVX9NetworkTool> hold(tool);
    // A tool in the player's hands (its preview showing) stays up afterwards.
    const bool wasUp = tool->IsInitialized();
    tool->Init();
    tool->DestroyOccupantsAndResolve(surface);
    if (!wasUp)
        tool->Shutdown();
}

void cVX9NetworkManager::QueueRemovals(bool on) {
    if (on == mQueueing)
        return;
    mQueueing = on;
    if (on || mQueue.empty())
        return;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> queued;
    queued.swap(mQueue);
    std::vector<cIVX9Occupant*> list;
    for (const auto& q : queued)
        list.push_back(q.get());
    DestroyNetworkOccupants(list);
}

bool cVX9NetworkManager::DoMessage(cIKWMessage2* message) {
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kMsgTerrainRedisplay:
        ProcessTerrainChange(m);
        break;
    case kMsgLongTerrainBegin:
        mTerrainOperation = true;
        break;
    case kMsgLongTerrainEnd:
        mTerrainOperation = false;
        break;
    case kMsgCityShuttingDown:
        nVX9ConstructionCrews::FinishAllConstruction();
        ReleaseTools();
        break;
    case kMsgCityInited:
        // A city read from its file (0; 1 for a new city) may hold pieces saved while they were
        // being built: crews are not saved, so what it left unfinished opens now.
        if (m->GetData1() == 0)
            FinishLoadedConstruction();
        ReplayDragSwitch();
        break;
    case kMsgOccupantInserted: {
        auto* occupant = static_cast<cIVX9Occupant*>(m->GetVoid1());
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (occupant && occupant->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()) &&
            face->IsManagedGlobally() &&
            std::none_of(mManaged.begin(), mManaged.end(), [&](const auto& p) { return p.get() == face.get(); }))
            mManaged.push_back(face);
        break;
    }
    case kMsgOccupantRemoved: {
        auto* occupant = static_cast<cIVX9Occupant*>(m->GetVoid1());
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (occupant && occupant->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam())) {
            auto it = std::find_if(mManaged.begin(), mManaged.end(), [&](const auto& p) { return p.get() == face.get(); });
            if (it != mManaged.end()) {
                *it = mManaged.back();
                mManaged.pop_back();
            }
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void cVX9NetworkManager::ProcessTerrainChange(cIKWMessage2Standard* m) {
    cILNDTerrain* terrain = QP::spTerrain;
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!terrain || !occupants)
        return;
    const uint32 kind = m->GetData4();
    if (kind == 4 || kind == 5)
        return;
    const int32 cellsX = terrain->CellCountX(), cellsZ = terrain->CellCountZ();
    if (cellsX <= 0 || cellsZ <= 0)
        return;
    const int32 x1 = std::clamp(int32(m->GetData1() >> 16) - 1, 0, cellsX - 1);
    const int32 x2 = std::clamp(int32(m->GetData1() & 0xFFFF), 0, cellsX - 1);
    const int32 z1 = std::clamp(int32(m->GetData2() >> 16) - 1, 0, cellsZ - 1);
    const int32 z2 = std::clamp(int32(m->GetData2() & 0xFFFF), 0, cellsZ - 1);
    if (x2 < x1 || z2 < z1)
        return;
    cJNAutoRefCount<cVX9NetworkORFilter> filter(new cVX9NetworkORFilter(0x1FFF));
    tVX9OccupantList list;
    const int32 lo[2] = {x1, z1}, hi[2] = {x2, z2};
    occupants->GetOccupantsByStandardCityCells(list, lo, hi, filter.get(), 0xFFFFFFFF);
    std::vector<cIVX9Occupant*> removals;
    for (cIVX9Occupant* o : list) {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
            continue;
        const uint32 flags = face->GetNetworkFlag();
        if (kind != 3 && (flags & 0x90) != 0)
            continue;
        auto* piece = dynamic_cast<cVX9NetworkOccupant*>(face.get());
        uint32 x = 0, z = 0;
        if (piece)
            piece->GetOccupiedCell(x, z);
        if (!piece || !ManagerPieceMoved(face.get(), terrain, x, z))
            continue;
        if (kind == 6 && (flags & kVX9NetworkPieceTunnel))
            continue;
        removals.push_back(o);
    }
    if (!removals.empty())
        DestroyNetworkOccupants(removals);
    occupants->ReleaseOccupantList(list);
}

uint32 cVX9NetworkManager::FinishLoadedConstruction() { return nVX9ConstructionCrews::OpenUnfinishedPieces(); }

void cVX9NetworkManager::ReplayDragSwitch() {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw ? fw->CommandLine() : nullptr;
    cJNString value;
    if (!cmd || !cmd->IsSwitchPresent(cJNString("RoadDrag"), value, true))
        return;
    uint32 c[4] = {};
    const std::string& text = value.str();
    const char* at = text.data();
    const char* end = text.data() + text.size();
    bool ok = true;
    // Four cell numbers, then optionally the network's name (a road without one).
    int32 type = 0;
    for (int i = 0; i < 4 && ok; ++i) {
        const auto [next, error] = std::from_chars(at, end, c[i]);
        ok = error == std::errc() && (i == 3 ? next == end || *next == ',' : next < end && *next == ',');
        if (ok && i == 3 && next != end)
            type = nVX9NetworkTypes::NetworkNameToID(std::string(next + 1, end));
        at = next + 1;
    }
    cVX9NetworkTool* tool = ok && type >= 0 ? mTools[type] : nullptr;
    if (!ok || !tool) {
        MacDebug::MessageToConsole("RoadDrag: \"%s\" is not four cell numbers x1,z1,x2,z2 and a network with a tool.",
                                   text.c_str());
        return;
    }
    tool->Init();
    cVX9NetworkToolUI ui(tool, uint32(type));
    ui.OnPress(c[0], c[1]);
    ui.OnMove(c[2], c[3]);
    const std::string shown = ui.GetCursorText();
    const cVX9NetworkToolUI::eRelease result = ui.OnRelease();
    static const char* const kOutcome[] = {"built", "not built", "too expensive", "no drag"};
    MacDebug::MessageToConsole("RoadDrag: %u,%u to %u,%u: %s (%s).", c[0], c[1], c[2], c[3],
                               kOutcome[int(result)], shown.c_str());
}

bool cVX9NetworkManager::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    stream.SetUint32(uint32(mManaged.size()));
    for (const auto& p : mManaged)
        VX9WriteKWSerializable(stream, p.get());
    return !stream.GetError();
}

bool cVX9NetworkManager::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 count = 0;
    if (stream.GetError() || !stream.GetUint16(version) || version != kVersion || !stream.GetUint32(count) ||
        !stream.CheckCount(count, 8))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        void* out = nullptr;
        if (!VX9ReadKWSerializable(stream, kIVX9NetworkOccupantIID, &out, false))
            return false;
        if (!out)
            continue;
        cJNAutoRefCount<cIVX9NetworkOccupant> piece(static_cast<cIVX9NetworkOccupant*>(out));
        piece->Release(); // the reading's own reference; `piece` holds one
        if (std::none_of(mManaged.begin(), mManaged.end(), [&](const auto& p) { return p.get() == piece.get(); }))
            mManaged.push_back(piece);
    }
    return !stream.GetError();
}

cIKWUnknown* KWCOM_CreatecVX9NetworkManager() { return static_cast<cIVX9NetworkManager*>(new cVX9NetworkManager); }
uint32 KWCOM_cVX9NetworkManagerCLSID() { return kVX9NetworkManagerClassID; }
