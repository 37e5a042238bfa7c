#include "networks/crews/vx9_network_construction_crew.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "props/vx_property_help.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"

namespace {

constexpr uint32 kCrewMsgOccupantRemoved = 0x99EF1143;
constexpr uint32 kCrewMsgCityShutdown = 0x26D31EC2;
constexpr uint32 kCrewTickPriority = 0xC0;

uint64 SteadyMilliseconds() {
    return uint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

std::atomic<tVX9CrewClock> gCrewClock{&SteadyMilliseconds};
// Never destroyed: a crew still running when the program ends is left alone rather than shut down
// after the services it would tell are gone.
std::vector<cJNAutoRefCount<cVX9NetworkConstructionCrew>>& RunningCrews() {
    static auto* crews = new std::vector<cJNAutoRefCount<cVX9NetworkConstructionCrew>>;
    return *crews;
}

using tCell = cVX9NetworkConstructionCrew::tCell;

uint32 CrewManhattan(tCell a, tCell b) {
    return uint32(std::llabs(int64(a.x) - int64(b.x)) + std::llabs(int64(a.y) - int64(b.y)));
}

tCell CellOfPiece(const cVX9NetworkOccupant& piece) {
    uint32 x = 0, z = 0;
    piece.GetOccupiedCell(x, z);
    return {x, z};
}

} // namespace

void VX9SetConstructionCrewClock(tVX9CrewClock clock) { gCrewClock.store(clock ? clock : &SteadyMilliseconds); }
uint64 VX9ConstructionCrewNow() { return gCrewClock.load()(); }

// ---- the piece's side ----

void cVX9NetworkConstructionCrew::MarkOccupantUsable(cVX9NetworkOccupant& piece) {
    piece.ClearNetworkFlag(kVX9NetworkPieceTranslucent);
    piece.SetVisibility(true, true);
    piece.SetUsable(true);
}

uint32 cVX9NetworkConstructionCrew::GetNetworkOccupantCrewCount(const cVX9NetworkOccupant& piece) {
    uint32 n = 0;
    return cVXPropertyHelp::GetPropertyValue(&piece, kVX9PropertyCrewCount, n) ? n : 0;
}

void cVX9NetworkConstructionCrew::AddCrewToNetworkOccupant(cVX9NetworkOccupant& piece) {
    const uint32 n = GetNetworkOccupantCrewCount(piece);
    cVXPropertyHelp::SetPropertyValue(&piece, kVX9PropertyCrewCount, n + 1);
}

void cVX9NetworkConstructionCrew::RemoveCrewFromNetworkOccupant(cVX9NetworkOccupant& piece) {
    const uint32 n = GetNetworkOccupantCrewCount(piece);
    cVXPropertyHelp::SetPropertyValue(&piece, kVX9PropertyCrewCount, n == 0 ? 0u : n - 1);
}

// ---- object ----

cVX9NetworkConstructionCrew::cVX9NetworkConstructionCrew() = default;

cVX9NetworkConstructionCrew::~cVX9NetworkConstructionCrew() { Shutdown(); }

bool cVX9NetworkConstructionCrew::QueryInterface(uint32 iid, void** out) {
    if (!out)
        return false;
    if (iid != kIVX9NetworkConstructionCrewIID && iid != kIKWMessageTarget2IID) {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

uint32 cVX9NetworkConstructionCrew::Release() {
    if (mRefs <= 1) {
        mRefs = 0;
        delete this;
        return 0;
    }
    return --mRefs;
}

bool cVX9NetworkConstructionCrew::DoMessage(cIKWMessage2* message) {
    auto* m = static_cast<cIKWMessage2Standard*>(message);
    switch (message->GetType()) {
    case kCrewMsgOccupantRemoved:
        DoOccupantRemoved(m->GetVoid1());
        break;
    case kVX9MessageAnimationTick:
        DoAnimationTick(m->GetData2());
        break;
    case kCrewMsgCityShutdown:
        Shutdown();
        break;
    default:
        break;
    }
    return true;
}

void cVX9NetworkConstructionCrew::Subscribe(bool on) {
    if (!QP::spMS2)
        return;
    for (uint32 type : {kCrewMsgOccupantRemoved, kCrewMsgCityShutdown})
        on ? QP::spMS2->AddNotification(this, type) : QP::spMS2->RemoveNotification(this, type);
}

bool cVX9NetworkConstructionCrew::Init(uint32 penWidth, float dwellSeconds, float speed, uint32 leadVehicle,
                                       uint32 trailingVehicle, uint32 pathType) {
    if (mInitialized)
        return true;
    mInitialized = true;
    nVX9ConstructionCrews::Register(this);
    mPenWidth = penWidth == 0 ? 1 : penWidth;
    // A dwell from content is clamped to a day, and never negative.
    const float ms = std::clamp(dwellSeconds * 1000.0f, 0.0f, 86400000.0f);
    mDwell = ms == ms ? uint32(ms) : 0u;
    mSpeed = speed / 1000000.0f;
    mLeadVehicle = leadVehicle, mTrailingVehicle = trailingVehicle, mPathType = pathType;
    mPieces.clear();
    mPieceCells.clear();
    mSteps.clear();
    mCells.clear();
    mCrews.clear();
    Subscribe(true);
    return true;
}

bool cVX9NetworkConstructionCrew::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    // A reference of its own while the registry lets go (none while being destroyed).
    cJNAutoRefCount<cVX9NetworkConstructionCrew> self(mRefs > 0 ? this : nullptr);
    Subscribe(false);
    if (mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        if (ticks)
            ticks->RemoveTickableObject(this, kCrewTickPriority);
        mTicking = false;
    }
    for (tCrewData& crew : mCrews)
        StopConstruction(crew, true);
    for (tPiece& p : mPieces)
        MarkOccupantUsable(*p);
    mPieces.clear();
    mPieceCells.clear();
    mSteps.clear();
    mCells.clear();
    mCrews.clear();
    nVX9ConstructionCrews::Unregister(this);
    return true;
}

// ---- segments ----

void cVX9NetworkConstructionCrew::AddNetworkSegment(std::vector<cVX9NetworkOccupant*>& placed,
                                                    const std::vector<tStep>& steps, const std::vector<tCell>& cells) {
    auto openRest = [&placed] {
        for (cVX9NetworkOccupant* p : placed)
            MarkOccupantUsable(*p);
    };
    if (steps.empty()) {
        openRest();
        return;
    }
    auto cellAt = [&cells](uint32 k) { return k < cells.size() ? cells[k] : tCell{}; };
    const uint32 before = uint32(mCells.size());
    const tStep& firstStep = steps.front();
    for (const tStep& s : steps) {
        if (s.first > s.last || s.last >= cells.size())
            continue;
        const bool duplicate = std::find(mSteps.begin(), mSteps.end(), s) != mSteps.end();
        const bool backwards = CrewManhattan(cellAt(s.last), cellAt(firstStep.last)) <
                               CrewManhattan(cellAt(s.first), cellAt(firstStep.first));
        for (uint32 i = 0; i <= s.last - s.first; ++i)
            mCells.push_back(cells[backwards ? s.last - i : s.first + i]);
        if (!duplicate)
            mSteps.push_back({s.first + before, s.last + before, s.kind});
    }
    for (const tCell& cell : mCells) {
        auto it = std::find_if(placed.begin(), placed.end(), [&](cVX9NetworkOccupant* p) {
            const tCell c = CellOfPiece(*p);
            return c.x == cell.x && c.y == cell.y;
        });
        if (it == placed.end())
            continue;
        tPiece piece(*it);
        (*it)->Release(); // the crew holds the reference `placed` had
        placed.erase(it);
        // Hidden until the crew comes to it.
        piece->SetVisibility(false, true);
        auto same = std::find_if(mPieceCells.begin(), mPieceCells.end(),
                                 [&](const tCell& c) { return c.x == cell.x && c.y == cell.y; });
        if (same == mPieceCells.end()) {
            mPieces.push_back(piece);
            mPieceCells.push_back(cell);
        } else {
            mPieces[size_t(same - mPieceCells.begin())] = piece;
        }
    }
    openRest();
}

void cVX9NetworkConstructionCrew::StartCrew(tCrewData& crew) {
    if (crew.pieces.empty())
        return;
    crew.current = crew.pieces.front();
    crew.current->SetVisibility(true, true);
    crew.dwell = mDwell;
    CreateDust(crew);
    SendConstructionMessage(kVX9MsgConstructionStartStop, crew.current.get(), 1, crew.current->GetNetworkFlag());
}

void cVX9NetworkConstructionCrew::CreateCrewsForSegment() {
    tCrewData lines[2];
    auto take = [&](tCrewData& crew, tCell cell) {
        for (size_t i = 0; i < mPieces.size(); ++i)
            if (mPieces[i] && mPieceCells[i].x == cell.x && mPieceCells[i].y == cell.y) {
                AddCrewToNetworkOccupant(*mPieces[i]);
                crew.pieces.push_back(mPieces[i]);
                mPieces[i] = tPiece();
                return true;
            }
        return false;
    };
    const tCell a = mCells[mSteps.front().first], b = mCells[mSteps.back().first];
    const int32 dx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0, dz = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
    if (dx == 0 || dz == 0) {
        for (const tStep& s : mSteps) {
            take(lines[0], mCells[s.first]);
            take(lines[1], mCells[s.last]);
        }
    } else {
        // Two walkers from the first step's near corner to the last step's far one, each stepping
        // along x and z in turn, the first starting with x and the second with z.
        tCell walker[2];
        walker[0] = walker[1] = dx < 0 ? mCells[mSteps.front().last] : mCells[mSteps.front().first];
        const tCell stop = mCells[mSteps.back().last];
        bool alongX[2] = {true, false};
        const size_t limit = 4 * mCells.size() + 4;
        for (size_t pass = 0; pass < limit; ++pass) {
            bool found = false, arrived = false;
            for (int w = 0; w < 2; ++w) {
                found |= take(lines[w], walker[w]);
                if (walker[w].x == stop.x && walker[w].y == stop.y)
                    arrived = true;
                if (alongX[w])
                    walker[w].x = uint32(int64(walker[w].x) + dx);
                else
                    walker[w].y = uint32(int64(walker[w].y) + dz);
                alongX[w] = !alongX[w];
            }
            if (!found || arrived)
                break;
        }
    }
    for (tCrewData& crew : lines) {
        crew.pieceCount = int32(crew.pieces.size());
        StartCrew(crew);
        mCrews.push_back(std::move(crew));
    }
    mPieces.erase(std::remove(mPieces.begin(), mPieces.end(), tPiece()), mPieces.end());
    mPieceCells.clear();
    for (const tPiece& p : mPieces)
        mPieceCells.push_back(CellOfPiece(*p));
}

void cVX9NetworkConstructionCrew::BeginConstruction() {
    if (!mInitialized)
        return;
    if (mSteps.size() < size_t(kVX9CrewFewestSteps)) {
        Shutdown();
        return;
    }
    if (mPenWidth == 1) {
        tCrewData crew;
        size_t cells = 0;
        for (const tStep& s : mSteps)
            cells += s.last - s.first + 1;
        const size_t n = std::min(cells, mPieces.size());
        crew.pieces.assign(mPieces.begin(), mPieces.begin() + ptrdiff_t(n));
        mPieces.erase(mPieces.begin(), mPieces.begin() + ptrdiff_t(n));
        mPieceCells.erase(mPieceCells.begin(), mPieceCells.begin() + ptrdiff_t(n));
        for (tPiece& p : crew.pieces)
            AddCrewToNetworkOccupant(*p);
        crew.pieceCount = int32(crew.pieces.size());
        StartCrew(crew);
        mCrews.push_back(std::move(crew));
    } else {
        CreateCrewsForSegment();
    }
    if (!mTicking) {
        nJNSysServ::tAnimationTickManager ticks;
        mTicking = ticks && ticks->AddTickableObject(this, kCrewTickPriority);
    }
    for (tPiece& p : mPieces)
        MarkOccupantUsable(*p);
    mPieces.clear();
    mPieceCells.clear();
    mSteps.clear();
    mCells.clear();
    const uint64 now = VX9ConstructionCrewNow();
    for (tCrewData& crew : mCrews) {
        crew.timerStart = now;
        crew.timerRunning = true;
    }
}

// ---- building ----

void cVX9NetworkConstructionCrew::CreateDust(tCrewData& crew) {
    crew.dust = nullptr;
    cIVX9EffectsManager* effects = QP::spEffectsManager;
    cIVX9VisualEffect* made = nullptr;
    if (!effects || !crew.current || !effects->CreateVisualEffect("road_construction_dust", &made) || !made)
        return;
    crew.dust = made;
    made->Release();
    float position[3], lo[3], hi[3];
    crew.current->GetPosition(position);
    crew.current->GetBoundingBox(lo, hi);
    VX9EffectTransform transform;
    transform.translation[0] = position[0];
    transform.translation[1] = hi[1];
    transform.translation[2] = position[2];
    made->SetEffectTransform(transform);
    made->Start(0);
}

void cVX9NetworkConstructionCrew::SendConstructionMessage(uint32 type, cVX9NetworkOccupant* piece, uint32 data2,
                                                          uint32 data3) {
    if (!QP::spSS || !QP::spMS2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetVoid1(static_cast<cIKWMessageTarget2*>(this));
    message->SetVoid2(piece ? static_cast<cIVX9Occupant*>(piece) : nullptr);
    message->SetData3(data3);
    message->SetData4(data2);
    QP::spMS2->MessagePost(message, false);
}

void cVX9NetworkConstructionCrew::StopConstruction(tCrewData& crew, bool all) {
    if (crew.dust) {
        crew.dust->Stop(0);
        crew.dust = nullptr;
    }
    if (crew.current) {
        MarkOccupantUsable(*crew.current);
        crew.current = nullptr;
    }
    crew.dwell = 0;
    crew.timerRunning = false;
    if (all) {
        for (tPiece& p : crew.pieces)
            MarkOccupantUsable(*p);
        crew.pieces.clear();
    }
}

bool cVX9NetworkConstructionCrew::MoveConstructionCrewToNextCell(tCrewData& crew) {
    const tPiece old = crew.current;
    StopConstruction(crew, false);
    auto it = std::find(crew.pieces.begin(), crew.pieces.end(), old);
    if (it == crew.pieces.end() || it + 1 == crew.pieces.end()) {
        SendConstructionMessage(kVX9MsgConstructionStartStop, nullptr, 0, old ? old->GetNetworkFlag() : 0);
        StopConstruction(crew, true);
        crew.pieceCount = -1;
        return false;
    }
    crew.current = *(it + 1);
    crew.current->SetVisibility(true, true);
    CreateDust(crew);
    crew.timerStart = VX9ConstructionCrewNow();
    crew.timerRunning = true;
    crew.dwell = mDwell;
    SendConstructionMessage(kVX9MsgConstructionMove, crew.current.get(), 0, crew.current->GetNetworkFlag());
    return true;
}

void cVX9NetworkConstructionCrew::DoAnimationTick(uint32) {
    if (!mInitialized)
        return;
    cJNAutoRefCount<cVX9NetworkConstructionCrew> self(mRefs > 0 ? this : nullptr);
    bool anyActive = false;
    const uint64 now = VX9ConstructionCrewNow();
    for (tCrewData& crew : mCrews) {
        if (crew.pieceCount <= 0 || crew.dwell == 0 || !crew.current)
            continue;
        // Without vehicles no crew is still driving, so it leaves once its dwell is over.
        const uint64 elapsed = crew.timerRunning && now >= crew.timerStart ? now - crew.timerStart : 0;
        if (elapsed >= crew.dwell)
            RemoveCrewFromNetworkOccupant(*crew.current);
        if (GetNetworkOccupantCrewCount(*crew.current) == 0)
            anyActive |= MoveConstructionCrewToNextCell(crew);
        else
            anyActive = true;
    }
    if (!anyActive)
        Shutdown();
}

void cVX9NetworkConstructionCrew::DoOccupantRemoved(const void* occupant) {
    if (!occupant)
        return;
    auto matches = [occupant](const tPiece& p) { return p && static_cast<const cIVX9Occupant*>(p.get()) == occupant; };
    for (tCrewData& crew : mCrews) {
        auto it = std::find_if(crew.pieces.begin(), crew.pieces.end(), matches);
        if (it == crew.pieces.end())
            continue;
        const tPiece removed = *it;
        if (crew.current == removed)
            MoveConstructionCrewToNextCell(crew);
        if (crew.pieceCount != -1) {
            auto again = std::find(crew.pieces.begin(), crew.pieces.end(), removed);
            if (again != crew.pieces.end())
                crew.pieces.erase(again);
        }
    }
    auto waiting = std::find_if(mPieces.begin(), mPieces.end(), matches);
    if (waiting != mPieces.end()) {
        mPieceCells.erase(mPieceCells.begin() + (waiting - mPieces.begin()));
        mPieces.erase(waiting);
    }
}

// ---- the running crews ----

namespace nVX9ConstructionCrews {

void Register(cVX9NetworkConstructionCrew* crew) {
    if (std::none_of(RunningCrews().begin(), RunningCrews().end(), [&](const auto& c) { return c.get() == crew; }))
        RunningCrews().emplace_back(crew);
}

void Unregister(cVX9NetworkConstructionCrew* crew) {
    auto it = std::find_if(RunningCrews().begin(), RunningCrews().end(), [&](const auto& c) { return c.get() == crew; });
    if (it == RunningCrews().end())
        return;
    cJNAutoRefCount<cVX9NetworkConstructionCrew> keep = *it;
    RunningCrews().erase(it);
}

size_t RunningCount() { return RunningCrews().size(); }

cVX9NetworkConstructionCrew* RunningCrew(size_t index) {
    return index < RunningCrews().size() ? RunningCrews()[index].get() : nullptr;
}

void FinishAllConstruction() {
    while (!RunningCrews().empty()) {
        cJNAutoRefCount<cVX9NetworkConstructionCrew> crew = RunningCrews().front();
        crew->Shutdown();
        if (!RunningCrews().empty() && RunningCrews().front() == crew)
            RunningCrews().erase(RunningCrews().begin());
    }
}

uint32 OpenUnfinishedPieces() {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return 0;
    tVX9OccupantList list;
    occupants->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
    uint32 opened = 0;
    for (cIVX9Occupant* o : list) {
        cJNAutoRefCount<cIVX9NetworkOccupant> face;
        if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
            continue;
        auto* piece = dynamic_cast<cVX9NetworkOccupant*>(face.get());
        if (!piece || piece->IsUsable() || piece->HasAnyNetworkFlag(kVX9NetworkPiecePreview))
            continue;
        cVX9NetworkConstructionCrew::MarkOccupantUsable(*piece);
        ++opened;
    }
    occupants->ReleaseOccupantList(list);
    return opened;
}

} // namespace nVX9ConstructionCrews
