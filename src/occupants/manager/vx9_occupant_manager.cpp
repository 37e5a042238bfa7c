#include "occupants/manager/vx9_occupant_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <new>
#include <optional>

#include "framework/object/game_class_ids.h"
#include "occupants/filters/occupant_count_command.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/occupant_manager_cells.h"
#include "occupants/occupant_box_query.h"
#include "occupants/occupant_notice_run.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_serializable_refs.h"

using namespace vx9cells;

namespace {

constexpr int32 kCells = kVX9OccupantManagerWorldCells;
constexpr int32 kOrigin = kVX9OccupantManagerOriginCell;
// The largest counts that fit the grid beyond the city's corner.
constexpr int32 kMaxCityCells = kCells - kOrigin;
constexpr int32 kMaxStandardCells = kMaxCityCells * 4;
// The smallest stored object reference (a null reference) in bytes.
constexpr uint32 kReferenceBytes = 4;

// The manager whose box query the filters reach.
cVX9OccupantManager*& ActiveManager() {
    static cVX9OccupantManager* manager = nullptr;
    return manager;
}

bool ActiveBoxQuery(std::list<cIVX9Occupant*>& out, const float min[3], const float max[3],
                    cIVX9OccupantFilter* filter, uint32 limit) {
    cVX9OccupantManager* manager = ActiveManager();
    return manager && manager->GetOccupantsByBBox(out, min, max, filter, limit);
}

bool HasBox(cIVX9Occupant* occupant, uint8 box[4]) {
    return occupant->GetOccupantManagerBBox(box) && ValidManagerBox(box);
}

bool ComputeBox(cIVX9Occupant* occupant, uint8 box[4]) {
    float min[3], max[3];
    occupant->GetBoundingBox(min, max);
    return ManagerBoxOf(min, max, box);
}

bool InBox(const uint8 box[4], int32 x, int32 z) {
    return x >= box[0] && x <= box[2] && z >= box[1] && z <= box[3];
}

bool SameBox(const uint8 a[4], const uint8 b[4]) {
    return std::equal(a, a + 4, b);
}

// Holes a cell may keep before it is closed up, whatever its size.
constexpr uint32 kHolesKept = 8;
// How many occupants ahead a removal of many asks for the next ones.
constexpr size_t kRemovalsAhead = 8;
// How many entries ahead closing a cell up finds the records (and twice as far asks for their slots).
constexpr uint32 kCloseUpAhead = 16;

} // namespace

cVX9OccupantManager::cVX9OccupantManager() = default;

cVX9OccupantManager::~cVX9OccupantManager() {
    Shutdown();
    // A manager read from a saved city but never started still holds its occupants. They are let
    // go of from the grid's own entries, taken out of the manager first (a load given up out of
    // memory ends here, and a list of them could find none): each once, at the first cell of its
    // box, in the order of a walk of the grid.
    cVX9OccupantCellStore grid(std::move(mGrid));
    mRecords.Clear();
    for (int32 x = 0; x < kCells && grid.Made(); ++x)
        for (int32 z = 0; z < kCells; ++z) {
            const Cell& cell = grid.At(x, z);
            for (size_t i = cell.size(); i-- > 0;) {
                const uintptr_t entry = cell[i];
                if (entry && (IsSingle(entry) || FirstMet(entry, x, z, 0, 0)))
                    Decode(entry)->Release();
            }
        }
    if (ActiveManager() == this)
        ActiveManager() = nullptr;
}

void cVX9OccupantManager::CollectAll(std::vector<cIVX9Occupant*>& out) const {
    for (int32 x = 0; x < kCells && mGrid.Made(); ++x)
        for (int32 z = 0; z < kCells; ++z) {
            const Cell& cell = CellAt(x, z);
            for (size_t i = cell.size(); i-- > 0;) {
                const uintptr_t entry = cell[i];
                if (entry && (IsSingle(entry) || FirstMet(entry, x, z, 0, 0)))
                    out.push_back(Decode(entry));
            }
        }
}

bool cVX9OccupantManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9OccupantManagerIID)
        *out = static_cast<cIVX9OccupantManager*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9CitySizedComponentIID)
        *out = static_cast<cIVX9CitySizedComponent*>(&mSizedFace);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9OccupantManager::AddRef() {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    return ++mRefCount;
}

uint32 cVX9OccupantManager::Release() {
    {
        std::lock_guard<cJNRecursiveLock> lock(mLock);
        if (mRefCount >= 2)
            return --mRefCount;
        mRefCount = 1; // Shutdown may hand the manager around; it must not come back here
    }
    Shutdown();
    delete this;
    return 0;
}

uint32 cVX9OccupantManager::GetKWCLSID() const {
    return kVX9OccupantManagerCLSID;
}

bool cVX9OccupantManager::DoMessage(cIKWMessage2* message) {
    if (message)
        message->GetType();
    return true;
}

void cVX9OccupantManager::MakeGrid() {
    mGrid.Make();
}

bool cVX9OccupantManager::SetCitySize(float sizeX, float sizeZ) {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    if (mInitialised)
        return false;
    // A size the grid cannot hold would make the default rectangles reach past it.
    const auto fit = [](float size) {
        return std::isfinite(size) && size > 0.0f ? std::min(size, float(kMaxCityCells) * 64.0f) : 0.0f;
    };
    mCitySizeX = fit(sizeX);
    mCitySizeZ = fit(sizeZ);
    mCellCountX = static_cast<int32>(mCitySizeX * 0.015625f);
    mCellCountZ = static_cast<int32>(mCitySizeZ * 0.015625f);
    mStandardCellCountX = static_cast<int32>(mCitySizeX * 0.0625f);
    mStandardCellCountZ = static_cast<int32>(mCitySizeZ * 0.0625f);
    return true;
}

bool cVX9OccupantManager::Init() {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    if (mInitialised)
        return true;
    // Without memory for the cells (std::bad_alloc) the manager is not started: every query asks
    // whether it is, and reads the cells if so.
    const bool read = mGrid.Made();
    if (!read)
        MakeGrid();
    mInitialised = true;
    if (read) {
        // Occupants read from a saved city start now, wherever in the grid they lie.
        const int32 lo[3] = {0, 0, 0};
        const int32 hi[3] = {kLastCell, 0, kLastCell};
        // A walk that found no memory for its own lists answers false: that start failed as
        // surely as one whose occupant found none, and the loader hears of both alike.
        if (!IterateOccupants(
                [](cIVX9Occupant* occupant, void*) {
                    occupant->Init();
                    return true;
                },
                nullptr, lo, hi, static_cast<cIVX9OccupantFilter*>(nullptr)))
            throw std::bad_alloc();
    }
    ActiveManager() = this;
    VX9SetOccupantsByBBox(&ActiveBoxQuery);
    // The "GetOccupantCount" text command counts through the box query, so it answers while a
    // manager runs.
    cKWCommandSetServices services = KWGetCommandSetServices();
    services.occupants = VX9GetOccupantCountCommand();
    KWSetCommandSetServices(services);
    return true;
}

bool cVX9OccupantManager::Shutdown() {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    if (!mInitialised)
        return true;
    if (ActiveManager() == this) {
        VX9SetOccupantsByBBox(nullptr);
        ActiveManager() = nullptr;
        cKWCommandSetServices services = KWGetCommandSetServices();
        if (services.occupants == VX9GetOccupantCountCommand()) {
            services.occupants = nullptr;
            KWSetCommandSetServices(services);
        }
    }
    {
        // Every occupant goes, each with two or three notices: they travel as runs on a few
        // carriers instead of a message each.
        const cVX9OccupantNoticeRun run;
        RemoveMatching(nullptr, true, 0);
    }
    mInitialised = false;
    return true;
}

// ---- sizes and conversions ----

void cVX9OccupantManager::GetOccupantManagerCellSizes(float& x, float& z) const {
    x = z = kVX9OccupantManagerCellSize;
}

void cVX9OccupantManager::GetWorldCellCount(int32& x, int32& z) const {
    x = z = kCells;
}

void cVX9OccupantManager::GetOccupantManagerCellCount(int32& x, int32& z) const {
    x = mCellCountX;
    z = mCellCountZ;
}

void cVX9OccupantManager::GetStandardCityCellCount(int32& x, int32& z) const {
    x = mStandardCellCountX;
    z = mStandardCellCountZ;
}

void cVX9OccupantManager::GetOccupantManagerCellBounds(int32& minX, int32& minZ, int32& maxX,
                                                       int32& maxZ) const {
    minX = minZ = kOrigin;
    maxX = kOrigin - 1 + mCellCountX;
    maxZ = kOrigin - 1 + mCellCountZ;
}

void cVX9OccupantManager::WorldCellToOccupantManagerCell(int32 x, int32 z, int32& outX, int32& outZ) const {
    outX = x - kOrigin;
    outZ = z - kOrigin;
}

void cVX9OccupantManager::OccupantManagerCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const {
    outX = x + kOrigin;
    outZ = z + kOrigin;
}

void cVX9OccupantManager::WorldCellToStandardCityCell(int32 x, int32 z, int32& outX, int32& outZ) const {
    outX = (x - kOrigin) * 4;
    outZ = (z - kOrigin) * 4;
}

void cVX9OccupantManager::StandardCityCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const {
    outX = x / 4 + kOrigin;
    outZ = z / 4 + kOrigin;
}

void cVX9OccupantManager::WorldCellToPosition(int32 x, int32 z, float& outX, float& outZ) const {
    outX = static_cast<float>(x - kOrigin) * 64.0f;
    outZ = static_cast<float>(z - kOrigin) * 64.0f;
}

void cVX9OccupantManager::OccupantManagerCellToPosition(int32 x, int32 z, float& outX, float& outZ) const {
    outX = static_cast<float>(x) * 64.0f;
    outZ = static_cast<float>(z) * 64.0f;
}

void cVX9OccupantManager::StandardCityCellToPosition(int32 x, int32 z, float& outX, float& outZ) const {
    outX = static_cast<float>(x) * 16.0f;
    outZ = static_cast<float>(z) * 16.0f;
}

void cVX9OccupantManager::PositionToWorldCell(float x, float z, int32& outX, int32& outZ) const {
    outX = vx9cells::PositionToWorldCell(x);
    outZ = vx9cells::PositionToWorldCell(z);
}

void cVX9OccupantManager::PositionToOccupantManagerCell(float x, float z, int32& outX, int32& outZ) const {
    outX = vx9cells::PositionToOccupantManagerCell(x);
    outZ = vx9cells::PositionToOccupantManagerCell(z);
}

void cVX9OccupantManager::PositionToStandardCityCell(float x, float z, int32& outX, int32& outZ) const {
    outX = vx9cells::PositionToStandardCityCell(x);
    outZ = vx9cells::PositionToStandardCityCell(z);
}

// ---- membership ----

void cVX9OccupantManager::PlacePool::Reserve(uint32 length) {
    if (length < freeRuns.size() && !freeRuns[length].empty())
        return;
    // The pool's room doubles in powers of two, as the records' table does, so that the large blocks
    // a city lets go of are of the sizes the next city asks for: a block of an odd size would take
    // a larger one kept for the table (its tail given back), and the table would then find none.
    const std::size_t needed = places.size() + length;
    if (needed > places.capacity())
        places.reserve(std::max<std::size_t>(std::bit_ceil(needed), 1024));
}

uint32 cVX9OccupantManager::PlacePool::Take(uint32 length) {
    if (length < freeRuns.size() && !freeRuns[length].empty()) {
        const uint32 start = freeRuns[length].back();
        freeRuns[length].pop_back();
        return start;
    }
    Reserve(length);
    const uint32 start = static_cast<uint32>(places.size());
    places.resize(places.size() + length);
    return start;
}

void cVX9OccupantManager::PlacePool::Give(uint32 start, uint32 length) noexcept {
    try {
        if (length >= freeRuns.size())
            freeRuns.resize(length + 1);
        freeRuns[length].push_back(start);
    } catch (const std::bad_alloc&) {
        // The run is only lost to reuse; removals and moves must not fail halfway for it.
    }
}

void cVX9OccupantManager::TakePlaces(Record& record, PlacePool& pool) {
    if (!record.KeepsPlaces())
        record.places[0] = pool.Take(record.Area());
}

void cVX9OccupantManager::GivePlaces(const Record& record, PlacePool& pool) {
    if (!record.KeepsPlaces())
        pool.Give(record.places[0], record.Area());
}

void cVX9OccupantManager::File(cIVX9Occupant* occupant, const uint8 box[4]) {
    // What may run out of memory comes first, the appends last: an append that fails takes out the
    // entries put before it and the record, and the grid is as it was.
    const uint32 area = uint32(box[2] - box[0] + 1) * uint32(box[3] - box[1] + 1);
    if (area > Record::kPlacesKept)
        mPlacePool.Reserve(area);
    Record& record = mRecords.Insert(occupant);
    ++mFilings;
    std::copy(box, box + 4, record.box);
    TakePlaces(record, mPlacePool);
    const uintptr_t entry = Entry(occupant, box);
    int32 x = box[0], z = box[1];
    try {
        for (; x <= box[2]; ++x)
            for (z = box[1]; z <= box[3]; ++z) {
                Cell& cell = CellAt(x, z);
                PlaceIn(record, x, z) = cell.length;
                mGrid.Append(cell, entry);
            }
    } catch (const std::bad_alloc&) {
        // Cells (box[0], box[1]) up to (x, z), x-major, hold the entry last.
        for (int32 ux = box[0]; ux <= x && ux <= box[2]; ++ux)
            for (int32 uz = box[1]; uz <= box[3] && (ux < x || uz < z); ++uz)
                --CellAt(ux, uz).length;
        GivePlaces(record, mPlacePool);
        mRecords.Erase(occupant);
        throw;
    }
}

void cVX9OccupantManager::UnlockGivingBackKept() {
    std::vector<cIVX9Occupant*> kept;
    kept.swap(mKeptForWalks);
    mLock.unlock();
    for (cIVX9Occupant* occupant : kept)
        occupant->Release();
}

void cVX9OccupantManager::MakeHole(int32 x, int32 z, uint32 place) {
    Cell& cell = CellAt(x, z);
    cell.Entries()[place] = 0;
    ++cell.holes;
    // The list's newest end is looked at only when the hole is there (in a large city it is
    // seldom in the caches).
    if (mWalks == 0 && (cell.Empty() || place + 1 == cell.length ||
                        (!mClosingUpLater && cell.holes > kHolesKept && cell.holes > cell.Live())))
        Tidy(x, z, !mClosingUpLater);
}

void cVX9OccupantManager::Tidy(int32 x, int32 z, bool closeUp) {
    Cell& cell = CellAt(x, z);
    if (cell.Empty()) {
        // The last entry went: the cell holds nothing again (a large list gives its memory back).
        if (cell.Capacity() > 64)
            mGrid.Release(cell);
        cell.length = 0;
        cell.holes = 0;
        return;
    }
    // Holes at the newest end go at once: no entry after them has a place to keep.
    uintptr_t* entries = cell.Entries();
    while (entries[cell.length - 1] == 0) {
        --cell.length;
        --cell.holes;
    }
    if (closeUp && cell.holes > kHolesKept && cell.holes > cell.Live())
        CloseUp(x, z);
}

void cVX9OccupantManager::CloseUp(int32 x, int32 z) {
    Cell& cell = CellAt(x, z);
    // In a large city the records of a cell's occupants lie far apart, and the places of those filed
    // in several cells are found only once their records are, so the lookups are asked for ahead to
    // wait together. A short list asks for all its slots first, then the places. A long one is walked
    // as a pipeline: the slot of the record 2 * kCloseUpAhead entries on is asked for and, that slot
    // having arrived meanwhile, the place of the one kCloseUpAhead on. Asked for all at once, the
    // lines of a list of hundreds outnumber what the nearest cache holds and what the processor keeps
    // on its way (at a million occupants, moves that all refile ran about 5% faster as a pipeline).
    uintptr_t* const entries = cell.Entries();
    const uint32 length = cell.length;
    uint32 to = 0;
    if (length <= 2 * kCloseUpAhead) {
        for (uint32 i = 0; i < length; ++i)
            if (entries[i])
                mRecords.Prefetch(Decode(entries[i]));
        for (uint32 i = 0; i < length; ++i)
            if (entries[i] && !IsSingle(entries[i]))
                __builtin_prefetch(&PlaceIn(*mRecords.Find(Decode(entries[i])), x, z), 1);
        for (uint32 i = 0; i < length; ++i) {
            const uintptr_t entry = entries[i];
            if (!entry)
                continue;
            PlaceIn(*mRecords.Find(Decode(entry)), x, z) = to;
            entries[to++] = entry;
        }
    } else {
        Record* ahead[kCloseUpAhead];
        const auto findRecord = [&](uint32 i) {
            if (!entries[i])
                return;
            Record* record = mRecords.Find(Decode(entries[i]));
            ahead[i % kCloseUpAhead] = record;
            if (!IsSingle(entries[i]))
                __builtin_prefetch(&PlaceIn(*record, x, z), 1);
        };
        for (uint32 i = 0; i < 2 * kCloseUpAhead; ++i)
            if (entries[i])
                mRecords.Prefetch(Decode(entries[i]));
        for (uint32 i = 0; i < kCloseUpAhead; ++i)
            findRecord(i);
        // Entries only move towards the front, so those ahead are read before anything is written
        // there; entry i's record is taken before entry i + kCloseUpAhead's takes its place.
        for (uint32 i = 0; i < length; ++i) {
            const uintptr_t entry = entries[i];
            if (entry) {
                PlaceIn(*ahead[i % kCloseUpAhead], x, z) = to;
                entries[to++] = entry;
            }
            if (i + 2 * kCloseUpAhead < length && entries[i + 2 * kCloseUpAhead])
                mRecords.Prefetch(Decode(entries[i + 2 * kCloseUpAhead]));
            if (i + kCloseUpAhead < length)
                findRecord(i + kCloseUpAhead);
        }
    }
    cell.length = to;
    cell.holes = 0;
}

void cVX9OccupantManager::AskForListEnds(const uint8 box[4]) {
    for (int32 x = box[0]; x <= box[2]; ++x)
        for (int32 z = box[1]; z <= box[3]; ++z) {
            // A cell with no list yet, or with a full one, asks for a line it will not write: a
            // prefetch never faults, so that is only a wasted one.
            const Cell& cell = CellAt(x, z);
            __builtin_prefetch(cell.Entries() + cell.length, 1);
        }
}

void cVX9OccupantManager::AskForEntries(Record& record) {
    for (int32 x = record.box[0]; x <= record.box[2]; ++x)
        for (int32 z = record.box[1]; z <= record.box[3]; ++z)
            __builtin_prefetch(CellAt(x, z).Entries() + PlaceIn(record, x, z), 1);
}

void cVX9OccupantManager::Unfile(Record& record) {
    ++mFilings;
    AskForEntries(record);
    // Closing a cell up finds other records, which leaves this one where it is.
    for (int32 x = record.box[0]; x <= record.box[2]; ++x)
        for (int32 z = record.box[1]; z <= record.box[3]; ++z)
            MakeHole(x, z, PlaceIn(record, x, z));
    GivePlaces(record, mPlacePool);
    mRecords.EraseAt(record);
}

bool cVX9OccupantManager::InsertOccupant(cIVX9Occupant* occupant, uint32 extra) {
    if (!occupant || !Fits(occupant))
        return false;
    mRecords.Prefetch(occupant);
    if (occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return false;
    bool filed = false;
    {
        std::lock_guard<cJNRecursiveLock> lock(mLock);
        occupant->AddRef();
        occupant->Init();
        uint8 box[4];
        if (mGrid.Made() && occupant->AsPropertyHolder() && ComputeBox(occupant, box)) {
            // The lines the entries go to are asked for before the record's line is waited on: in
            // a large city neither is in the caches, and their misses then overlap.
            AskForListEnds(box);
            // An occupant filed here already (its flag cleared by someone else) is not filed twice.
            // Without memory to file it, the occupant is not filed (File leaves the grid as it was).
            if (!mRecords.Find(occupant)) {
                try {
                    File(occupant, box);
                    occupant->SetOccupantManagerBBox(box);
                    filed = true;
                } catch (const std::bad_alloc&) {
                }
            }
        }
    }
    if (!filed) {
        occupant->Release();
        return false;
    }
    occupant->SetFlag(kVX9OccupantFlagInManager);
    occupant->PostOccupantMessage(kVX9MsgOccupantInserted, extra);
    return true;
}

bool cVX9OccupantManager::RemoveOccupant(cIVX9Occupant* occupant, bool shutDown, uint32 extra) {
    if (!occupant)
        return false;
    mRecords.Prefetch(occupant);
    occupant->AddRef(); // the occupant must outlive the manager's reference
    bool removed = false, kept = false, outOfMemory = false;
    if (occupant->IsFlagSet(kVX9OccupantFlagInManager)) {
        std::lock_guard<cJNRecursiveLock> lock(mLock);
        uint8 box[4];
        Record* record = mGrid.Made() ? mRecords.Find(occupant) : nullptr;
        if (record && occupant->AsPropertyHolder() && HasBox(occupant, box)) {
            // A walk under way (this is a filter it asked) may still hold the occupant's address:
            // the manager's reference goes when the walk is over.
            // Without memory to keep it, the occupant stays filed (the removal fails) and is not
            // shut down.
            try {
                if (mWalks > 0) {
                    mKeptForWalks.push_back(occupant);
                    kept = true;
                }
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            if (mWalks == 0 || kept) {
                Unfile(*record);
                removed = true;
            }
        }
    }
    if (removed) {
        occupant->PostOccupantMessage(kVX9MsgOccupantRemoved, extra);
        occupant->ClearFlag(kVX9OccupantFlagInManager);
        if (!kept)
            occupant->Release(); // the manager's
    }
    if (shutDown && !outOfMemory)
        occupant->Shutdown();
    occupant->Release();
    return removed;
}

bool cVX9OccupantManager::RemoveOccupants(uint32 type, bool shutDown, uint32 extra) {
    cVX9OccupantTypeFilter filter;
    filter.mType = type;
    return RemoveMatching(&filter, shutDown, extra);
}

bool cVX9OccupantManager::RemoveOccupants(cIVX9OccupantFilter* filter, bool shutDown, uint32 extra) {
    return RemoveMatching(filter, shutDown, extra);
}

bool cVX9OccupantManager::RemoveMatching(cIVX9OccupantFilter* filter, bool shutDown, uint32 extra) {
    std::vector<cIVX9Occupant*> removed;
    bool keepingForWalks = false;
    bool outOfMemory = false;
    {
        std::lock_guard<cJNRecursiveLock> lock(mLock);
        // Called from a filter: the walk that asked keeps the references until it is over.
        const bool forWalks = mWalks > 0;
        // Cells are closed up once, at the end, not again and again as their occupants go.
        const bool closingUpLater = mClosingUpLater;
        mClosingUpLater = true;
        std::vector<cIVX9Occupant*> matches;
        // The walk lasts until each cell's matches are taken out: one the filter removed is then
        // still there (its address not yet another's) and is passed over, having no record.
        std::optional<Walk> walk;
        if (filter)
            walk.emplace(*this);
        // Without memory for the lists below, the removal stops where it is: the occupants taken
        // out so far are let go of as usual, and the rest are seen to at the end.
        try {
            for (int32 x = 0; x < kCells && mGrid.Made(); ++x)
                for (int32 z = 0; z < kCells; ++z) {
                    const Cell& cell = CellAt(x, z);
                    if (cell.Empty())
                        continue;
                    matches.clear();
                    for (size_t i = cell.size(); i-- > 0;) {
                        const uintptr_t entry = cell[i];
                        if (entry && (!filter || filter->IsOccupantIncluded(Decode(entry))))
                            matches.push_back(Decode(entry));
                    }
                    // In a large city a cell's occupants and their records lie far apart: each is
                    // asked for a few occupants ahead, so that their misses overlap.
                    for (size_t m = 0; m < matches.size() + kRemovalsAhead; ++m) {
                        if (m < matches.size()) {
                            mRecords.Prefetch(matches[m]);
                            __builtin_prefetch(matches[m]);
                            __builtin_prefetch(reinterpret_cast<const char*>(matches[m]) + 64);
                        }
                        if (m < kRemovalsAhead)
                            continue;
                        cIVX9Occupant* occupant = matches[m - kRemovalsAhead];
                        uint8 box[4];
                        Record* record = mRecords.Find(occupant);
                        if (!record || !occupant->AsPropertyHolder() || !HasBox(occupant, box) ||
                            !InBox(record->box, x, z))
                            continue;
                        // Listed first, and kept for the walks: one there is no room for stays
                        // filed.
                        removed.push_back(occupant);
                        if (forWalks) {
                            try {
                                mKeptForWalks.push_back(occupant);
                            } catch (const std::bad_alloc&) {
                                removed.pop_back();
                                throw;
                            }
                        }
                        Unfile(*record);
                        occupant->ClearFlag(kVX9OccupantFlagInManager);
                    }
                }
        } catch (const std::bad_alloc&) {
            // Those listed so far go as they would have; the rest are seen to below.
            outOfMemory = true;
        }
        walk.reset();
        mClosingUpLater = closingUpLater;
        for (int32 x = 0; x < kCells && mGrid.Made() && !removed.empty() && mWalks == 0; ++x)
            for (int32 z = 0; z < kCells; ++z)
                Tidy(x, z, !mClosingUpLater);
        keepingForWalks = forWalks;
    }
    for (size_t i = 0; i < removed.size(); ++i) {
        if (i + kRemovalsAhead < removed.size()) {
            __builtin_prefetch(removed[i + kRemovalsAhead]);
            __builtin_prefetch(reinterpret_cast<const char*>(removed[i + kRemovalsAhead]) + 64);
        }
        cIVX9Occupant* occupant = removed[i];
        occupant->PostOccupantMessage(kVX9MsgOccupantRemoved, extra);
        if (shutDown)
            occupant->Shutdown();
        if (!keepingForWalks)
            occupant->Release();
    }
    if (!outOfMemory)
        return true;
    // Out of memory for the lists. A removal of every occupant (a city's close, which must not
    // fail) goes on one occupant at a time; a chosen few, or a removal a walk asked for (whose
    // references it would keep), stop where they are: the others stay filed, and the removal fails.
    if (filter != nullptr || keepingForWalks)
        return false;
    int32 x = 0, z = 0;
    while (cIVX9Occupant* occupant = TakeOutNext(x, z)) {
        occupant->PostOccupantMessage(kVX9MsgOccupantRemoved, extra);
        if (shutDown)
            occupant->Shutdown();
        occupant->Release();
    }
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    for (int32 cx = 0; cx < kCells && mGrid.Made() && mWalks == 0; ++cx)
        for (int32 cz = 0; cz < kCells; ++cz)
            Tidy(cx, cz, !mClosingUpLater);
    return true;
}

cIVX9Occupant* cVX9OccupantManager::TakeOutNext(int32& x, int32& z) {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    const bool closingUpLater = mClosingUpLater;
    mClosingUpLater = true;
    cIVX9Occupant* taken = nullptr;
    for (; x < kCells && mGrid.Made() && !taken; ++x, z = 0) {
        for (; z < kCells; ++z) {
            const Cell& cell = CellAt(x, z);
            for (size_t i = cell.size(); i-- > 0 && !taken;) {
                const uintptr_t entry = cell[i];
                if (!entry)
                    continue;
                cIVX9Occupant* occupant = Decode(entry);
                uint8 box[4];
                Record* record = mRecords.Find(occupant);
                if (!record || !occupant->AsPropertyHolder() || !HasBox(occupant, box) ||
                    !InBox(record->box, x, z))
                    continue;
                Unfile(*record);
                occupant->ClearFlag(kVX9OccupantFlagInManager);
                taken = occupant;
            }
            if (taken)
                break;
        }
        if (taken)
            break;
    }
    mClosingUpLater = closingUpLater;
    return taken;
}

void cVX9OccupantManager::MoveToCell(Record& record, cIVX9Occupant* occupant, const uint8 now[4]) {
    // Both lines are asked for first, so that in a large city they are waited for together.
    Cell& to = CellAt(now[0], now[1]);
    __builtin_prefetch(to.Entries() + to.length, 1);
    __builtin_prefetch(CellAt(record.box[0], record.box[1]).Entries() + record.places[0], 1);
    const uint32 place = to.length;
    mGrid.Append(to, Entry(occupant, now));
    ++mFilings;
    occupant->SetOccupantManagerBBox(now);
    // Closing the old cell up finds other records and leaves this one where it is.
    MakeHole(record.box[0], record.box[1], record.places[0]);
    std::copy(now, now + 4, record.box);
    record.places[0] = place;
}

bool cVX9OccupantManager::MoveOccupant(cIVX9Occupant* occupant, bool notify) {
    if (!occupant)
        return false;
    mRecords.Prefetch(occupant);
    if (!occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return false;
    {
        std::lock_guard<cJNRecursiveLock> lock(mLock);
        uint8 stored[4], now[4];
        if (!mGrid.Made() || !occupant->AsPropertyHolder() || !HasBox(occupant, stored))
            return false;
        // The new box is worked out before the record is looked at: in a large city the record's
        // line, asked for above, is seldom in the caches, and arrives meanwhile. Should the box have
        // changed, the first cell of the box the occupant says it is filed under comes next: it is
        // asked for now too.
        __builtin_prefetch(&CellAt(stored[0], stored[1]));
        const bool computed = ComputeBox(occupant, now);
        // Only an occupant filed here: one flagged by another manager would be filed without a
        // reference held for it.
        Record* found = mRecords.Find(occupant);
        // A box the grid cannot hold is refused; the occupant stays filed where it was.
        if (!found || !computed)
            return false;
        // Closing a cell up finds other records and leaves this one where it is.
        Record& record = *found;
        // Without memory for the move, the occupant stays filed where it was and the move fails: what
        // may run out of memory (the append, the scratch places, the pool's room) comes before
        // anything is changed, or is undone.
        try {
            if (!SameBox(record.box, now) && record.IsSingleCell() && IsSingleCell(now))
                MoveToCell(record, occupant, now);
            else if (!SameBox(record.box, now))
                MoveBox(record, occupant, now);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (notify)
        occupant->PostOccupantMessage(kVX9MsgOccupantMoved, 0);
    return true;
}

void cVX9OccupantManager::MoveBox(Record& record, cIVX9Occupant* occupant, const uint8 now[4]) {
    // The old box's places, then the ends of the lists entered, then the old entries
    // (which wait on those places and cells).
    if (!record.KeepsPlaces())
        __builtin_prefetch(&PlaceIn(record, record.box[0], record.box[1]));
    uint8 old[4];
    std::copy(record.box, record.box + 4, old);
    for (int32 x = now[0]; x <= now[2]; ++x)
        for (int32 z = now[1]; z <= now[3]; ++z)
            if (!InBox(old, x, z)) {
                const Cell& cell = CellAt(x, z);
                __builtin_prefetch(cell.Entries() + cell.length, 1);
            }
    AskForEntries(record);
    const uintptr_t oldEntry = Entry(occupant, old);
    const uintptr_t newEntry = Entry(occupant, now);
    // The new places, gathered while the old ones are read.
    const uint32 depth = now[3] - now[1] + 1u;
    const uint32 area = (now[2] - now[0] + 1u) * depth;
    uint32 scratch[16];
    std::vector<uint32> large(area > 16 ? area : 0);
    uint32* places = area > 16 ? large.data() : scratch;
    const auto placeOf = [&](int32 x, int32 z) -> uint32& {
        return places[static_cast<size_t>(x - now[0]) * depth + (z - now[1])];
    };
    if (area > Record::kPlacesKept)
        mPlacePool.Reserve(area);
    // The cells entered get the entry last; should one of their lists not grow, the entries
    // put before it are taken out again and the move is undone.
    int32 ex = now[0], ez = now[1];
    try {
        for (; ex <= now[2]; ++ex)
            for (ez = now[1]; ez <= now[3]; ++ez)
                if (!InBox(old, ex, ez)) {
                    Cell& cell = CellAt(ex, ez);
                    placeOf(ex, ez) = cell.length;
                    mGrid.Append(cell, newEntry);
                }
    } catch (const std::bad_alloc&) {
        for (int32 x = now[0]; x <= ex && x <= now[2]; ++x)
            for (int32 z = now[1]; z <= now[3] && (x < ex || z < ez); ++z)
                if (!InBox(old, x, z))
                    --CellAt(x, z).length;
        throw;
    }
    // Nothing below allocates.
    ++mFilings;
    occupant->SetOccupantManagerBBox(now);
    // Cells of both boxes keep the entry's place (its tags rewritten when they changed); the
    // cells left get a hole.
    for (int32 x = old[0]; x <= old[2]; ++x)
        for (int32 z = old[1]; z <= old[3]; ++z) {
            const uint32 place = PlaceIn(record, x, z);
            if (!InBox(now, x, z)) {
                MakeHole(x, z, place);
            } else {
                placeOf(x, z) = place;
                if (oldEntry != newEntry)
                    CellAt(x, z).Entries()[place] = newEntry;
            }
        }
    // The record takes the new box and room for its places (the old room first given back,
    // so a move that keeps the box's size takes the same run again).
    GivePlaces(record, mPlacePool);
    std::copy(now, now + 4, record.box);
    TakePlaces(record, mPlacePool);
    for (int32 x = now[0]; x <= now[2]; ++x)
        for (int32 z = now[1]; z <= now[3]; ++z)
            PlaceIn(record, x, z) = placeOf(x, z);
}

bool cVX9OccupantManager::IsCellEmpty(int32 x, int32 z) const {
    return !InGrid(x, z) || !mGrid.Made() || CellAt(x, z).Empty();
}

int32 cVX9OccupantManager::GetBoundingCells(int32 x, int32 z, int32 cells[][2], int32& count) const {
    count = 0;
    for (int32 dx = -1; dx <= 1; ++dx)
        for (int32 dz = -1; dz <= 1; ++dz) {
            if ((dx == 0 && dz == 0) || !InGrid(x + dx, z + dz))
                continue;
            cells[count][0] = x + dx;
            cells[count][1] = z + dz;
            ++count;
        }
    return count;
}

bool cVX9OccupantManager::FindOccupant(cIVX9Occupant* occupant, bool searchAll, int32* x, int32* z, bool) {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    if (!occupant || !mGrid.Made())
        return false;
    // The occupant lies in the cells of its record's box and nowhere else.
    const Record* record = mRecords.Find(occupant);
    if (!record)
        return false;
    const uint8* filed = record->box;
    uint8 box[4];
    if ((HasBox(occupant, box) || (occupant->AsPropertyHolder() && ComputeBox(occupant, box))) &&
        InBox(filed, box[0], box[1]))
        return true;
    if (!searchAll)
        return false;
    // The first cell that holds it, x-major, is its box's minimum corner.
    if (x)
        *x = filed[0];
    if (z)
        *z = filed[1];
    return true;
}

uint32 cVX9OccupantManager::GetOccupantCount() const {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    return static_cast<uint32>(mRecords.size());
}

// ---- saving and loading ----

bool cVX9OccupantManager::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    stream.SetFloat32(mCitySizeX);
    stream.SetFloat32(mCitySizeZ);
    stream.SetSint32(mCellCountX);
    stream.SetSint32(mCellCountZ);
    stream.SetSint32(mStandardCellCountX);
    stream.SetSint32(mStandardCellCountZ);
    const uint32 rows = mGrid.Made() ? kCells : 0;
    stream.SetUint32(rows);
    for (uint32 x = 0; x < rows; ++x) {
        stream.SetUint32(kCells);
        for (int32 z = 0; z < kCells; ++z) {
            const Cell& cell = CellAt(static_cast<int32>(x), z);
            stream.SetUint32(cell.Live());
            for (size_t i = cell.size(); i-- > 0;)
                if (cell[i])
                    VX9WriteKWSerializable(stream, Decode(cell[i]));
        }
    }
    return !stream.GetError();
}

bool cVX9OccupantManager::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    float sizes[2] = {};
    int32 counts[4] = {};
    uint32 rows = 0;
    bool ok = stream.GetFloat32(sizes[0]) && stream.GetFloat32(sizes[1]);
    for (int32& count : counts)
        ok = ok && stream.GetSint32(count);
    ok = ok && stream.GetUint32(rows);
    if (!ok)
        return false;
    for (float size : sizes)
        if (!std::isfinite(size) || size < 0.0f || size > float(kMaxCityCells) * 64.0f)
            return false;
    if (counts[0] < 0 || counts[1] < 0 || counts[0] > kMaxCityCells || counts[1] > kMaxCityCells ||
        counts[2] < 0 || counts[3] < 0 || counts[2] > kMaxStandardCells || counts[3] > kMaxStandardCells)
        return false;
    if (rows != 0 && rows != static_cast<uint32>(kCells))
        return false;

    // The cells are read into a grid of their own and taken over only when the whole record holds
    // together. Every reference read is held until then, one for each entry of the grid, so that on
    // any fault each entry gives one back.
    bool cityStream = false;
    {
        void* face = nullptr;
        if (stream.QueryInterface(kIVX9DBSegmentIStreamIID, &face) && face) {
            cityStream = true;
            static_cast<cIKWUnknown*>(face)->Release();
        }
    }
    cVX9OccupantCellStore grid;
    if (rows != 0)
        grid.Make();
    const auto fail = [&]() {
        for (uint32 x = 0; x < rows; ++x)
            for (int32 z = 0; z < kCells; ++z) {
                const Cell& cell = grid.At(static_cast<int32>(x), z);
                for (size_t i = 0; i < cell.size(); ++i)
                    Decode(cell[i])->Release();
            }
        return false;
    };
    // Should memory run out on the way (std::bad_alloc, let out to the load), the references read so
    // far are given back as it passes.
    struct GiveBackOnThrow {
        const decltype(fail)& giveBack;
        const int unwinding = std::uncaught_exceptions();
        bool armed = true;
        ~GiveBackOnThrow() {
            if (armed && std::uncaught_exceptions() > unwinding)
                giveBack();
        }
    } onThrow{fail};
    // The rows meet an occupant first in the first cell of its box (x-major). Those meetings, in
    // reading order, with the box read there, are its records to be; the entries of all its cells
    // are then as many as the areas of their boxes.
    struct Met {
        cIVX9Occupant* occupant;
        uint8 box[4];
    };
    std::vector<Met> met;
    uint64 entries = 0, areas = 0, places = 0;
    for (uint32 x = 0; x < rows; ++x) {
        uint32 cellCount = 0;
        if (!stream.GetUint32(cellCount) || cellCount != static_cast<uint32>(kCells))
            return fail();
        for (int32 z = 0; z < kCells; ++z) {
            uint32 n = 0;
            // Nothing is reserved from the count: a stream that cannot tell its length passes the
            // check, and the references are then read one by one until the stream runs out.
            if (!stream.GetUint32(n) || !stream.CheckCount(n, kReferenceBytes))
                return fail();
            Cell& cell = grid.At(static_cast<int32>(x), z);
            for (uint32 i = 0; i < n; ++i) {
                // Read at once: the checks below need the occupant's own record. A reference that
                // does not resolve (a class no longer installed) is skipped; references exist only
                // on saved-city streams.
                void* object = nullptr;
                if (!cityStream)
                    return fail();
                if (!VX9ReadKWSerializable(stream, kIVX9OccupantIID, &object, true) && stream.GetError())
                    return fail();
                auto* occupant = static_cast<cIVX9Occupant*>(object);
                if (!occupant)
                    continue;
                // The occupant's own record says where it is filed; it must be here.
                uint8 box[4];
                if (!Fits(occupant) || !HasBox(occupant, box) || !InBox(box, static_cast<int32>(x), z)) {
                    occupant->Release();
                    return fail();
                }
                // In the grid, the reference is given back with the others on any fault.
                try {
                    grid.Append(cell, Entry(occupant, box));
                } catch (const std::bad_alloc&) {
                    occupant->Release();
                    throw;
                }
                if (box[0] == x && box[1] == z) {
                    met.push_back({occupant, {box[0], box[1], box[2], box[3]}});
                    const uint32 area = uint32(box[2] - box[0] + 1) * uint32(box[3] - box[1] + 1);
                    areas += area;
                    places += area > Record::kPlacesKept ? area : 0;
                }
            }
            entries += cell.length;
            // Stored newest first; kept oldest first.
            std::reverse(cell.Entries(), cell.Entries() + cell.length);
        }
    }
    if (stream.GetError() || areas != entries)
        return fail();

    // The tables take their size once, from what was read. Each occupant must lie in every cell of
    // its box once: its record is made where it is first met, any other cell finds it, and no
    // place of the record is given twice; with as many entries as areas, none is then missing.
    cVX9OccupantRecords records;
    records.Reserve(met.size());
    PlacePool pool;
    if (places > 0)
        pool.places.reserve(std::max<std::size_t>(std::bit_ceil(static_cast<std::size_t>(places)), 1024));
    constexpr uint32 kUnplaced = 0xFFFFFFFFu;
    // In a large city the records of a cell's occupants lie far apart: each is asked for a few
    // entries ahead, so that the lookups wait together.
    constexpr size_t kAhead = 8;
    size_t next = 0; // the first of `met` without a record yet
    for (uint32 x = 0; x < rows; ++x)
        for (int32 z = 0; z < kCells; ++z) {
            const Cell& cell = grid.At(static_cast<int32>(x), z);
            for (size_t i = cell.size(); i-- > 0;) {
                if (i >= kAhead)
                    records.Prefetch(Decode(cell[i - kAhead]));
                const uintptr_t entry = cell[i];
                cIVX9Occupant* const occupant = Decode(entry);
                Record* record = records.Find(occupant);
                if (IsSingle(entry) || FirstMet(entry, static_cast<int32>(x), z, 0, 0)) {
                    if (record || next == met.size() || met[next].occupant != occupant)
                        return fail();
                    record = &records.Insert(occupant);
                    std::copy(met[next].box, met[next].box + 4, record->box);
                    ++next;
                    TakePlaces(*record, pool);
                    std::fill_n(Places(*record, pool), record->Area(), kUnplaced);
                } else if (!record || !InBox(record->box, static_cast<int32>(x), z)) {
                    return fail();
                }
                uint32& place = PlaceIn(*record, pool, static_cast<int32>(x), z);
                if (place != kUnplaced)
                    return fail();
                place = static_cast<uint32>(i);
            }
        }

    std::lock_guard<cJNRecursiveLock> lock(mLock);
    // Read fills only a manager that is not running and holds nothing yet.
    std::vector<cIVX9Occupant*> held;
    CollectAll(held);
    if (mInitialised || !held.empty())
        return fail();
    onThrow.armed = false; // nothing below fails
    mCitySizeX = sizes[0];
    mCitySizeZ = sizes[1];
    mCellCountX = counts[0];
    mCellCountZ = counts[1];
    mStandardCellCountX = counts[2];
    mStandardCellCountZ = counts[3];
    mGrid = std::move(grid);
    mRecords = std::move(records);
    mPlacePool = std::move(pool);
    // The manager keeps one reference for each occupant, however many cells it lies in.
    for (size_t m = 0; m < met.size(); ++m) {
        if (m + kAhead < met.size()) {
            __builtin_prefetch(met[m + kAhead].occupant);
            __builtin_prefetch(reinterpret_cast<const char*>(met[m + kAhead].occupant) + 64);
        }
        const Met& first = met[m];
        first.occupant->SetFlag(kVX9OccupantFlagInManager);
        for (uint32 extra = uint32(first.box[2] - first.box[0] + 1) * uint32(first.box[3] - first.box[1] + 1);
             extra > 1; --extra)
            first.occupant->Release();
    }
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9OccupantManager() {
    return static_cast<cIVX9OccupantManager*>(new cVX9OccupantManager);
}

uint32 KWCOM_cVX9OccupantManagerCLSID() {
    return kVX9OccupantManagerCLSID;
}
