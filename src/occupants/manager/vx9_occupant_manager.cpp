#include "occupants/manager/vx9_occupant_manager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "framework/object/game_class_ids.h"
#include "occupants/filters/occupant_count_command.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/occupant_manager_cells.h"
#include "occupants/occupant_box_query.h"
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

// The position of the occupant's entry in a cell, or -1.
ptrdiff_t FindIn(const std::vector<uintptr_t>& cell, const cIVX9Occupant* occupant) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(occupant);
    for (size_t i = cell.size(); i-- > 0;)
        if ((cell[i] & ~uintptr_t(1)) == key)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

} // namespace

cVX9OccupantManager::cVX9OccupantManager() = default;

cVX9OccupantManager::~cVX9OccupantManager() {
    Shutdown();
    // A manager read from a saved city but never started still holds its occupants.
    std::vector<cIVX9Occupant*> held;
    CollectAll(held);
    mGrid.clear();
    for (cIVX9Occupant* occupant : held)
        occupant->Release();
    if (ActiveManager() == this)
        ActiveManager() = nullptr;
}

void cVX9OccupantManager::CollectAll(std::vector<cIVX9Occupant*>& out) const {
    cVX9OccupantHashSet seen;
    for (const Cell& cell : mGrid)
        for (size_t i = cell.size(); i-- > 0;)
            if (IsSingle(cell[i]) || seen.insert(Decode(cell[i])))
                out.push_back(Decode(cell[i]));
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
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return ++mRefCount;
}

uint32 cVX9OccupantManager::Release() {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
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
    mGrid.assign(static_cast<size_t>(kCells) * kCells, Cell());
}

bool cVX9OccupantManager::SetCitySize(float sizeX, float sizeZ) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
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
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mInitialised)
        return true;
    mInitialised = true;
    if (mGrid.empty()) {
        MakeGrid();
    } else {
        // Occupants read from a saved city start now, wherever in the grid they lie.
        const int32 lo[3] = {0, 0, 0};
        const int32 hi[3] = {kLastCell, 0, kLastCell};
        IterateOccupants(
            [](cIVX9Occupant* occupant, void*) {
                occupant->Init();
                return true;
            },
            nullptr, lo, hi, static_cast<cIVX9OccupantFilter*>(nullptr));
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
    std::lock_guard<std::recursive_mutex> lock(mLock);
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
    RemoveMatching(nullptr, true, 0);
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

bool cVX9OccupantManager::InsertOccupant(cIVX9Occupant* occupant, uint32 extra) {
    if (!occupant || occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return false;
    bool filed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        occupant->AddRef();
        occupant->Init();
        uint8 box[4];
        if (!mGrid.empty() && occupant->AsPropertyHolder() && ComputeBox(occupant, box) &&
            FindIn(CellAt(box[0], box[1]), occupant) < 0) {
            occupant->SetOccupantManagerBBox(box);
            const uintptr_t entry = Entry(occupant, IsSingleCell(box));
            for (int32 x = box[0]; x <= box[2]; ++x)
                for (int32 z = box[1]; z <= box[3]; ++z)
                    CellAt(x, z).push_back(entry);
            filed = true;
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

void cVX9OccupantManager::Unfile(cIVX9Occupant* occupant, const uint8 box[4]) {
    for (int32 x = box[0]; x <= box[2]; ++x)
        for (int32 z = box[1]; z <= box[3]; ++z) {
            Cell& cell = CellAt(x, z);
            const ptrdiff_t at = FindIn(cell, occupant);
            if (at >= 0)
                cell.erase(cell.begin() + at);
        }
}

bool cVX9OccupantManager::RemoveOccupant(cIVX9Occupant* occupant, bool shutDown, uint32 extra) {
    if (!occupant)
        return false;
    occupant->AddRef(); // the occupant must outlive the manager's reference
    bool removed = false;
    if (occupant->IsFlagSet(kVX9OccupantFlagInManager)) {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        uint8 box[4];
        if (!mGrid.empty() && occupant->AsPropertyHolder() && HasBox(occupant, box) &&
            FindIn(CellAt(box[0], box[1]), occupant) >= 0) {
            Unfile(occupant, box);
            removed = true;
        }
    }
    if (removed) {
        occupant->PostOccupantMessage(kVX9MsgOccupantRemoved, extra);
        occupant->ClearFlag(kVX9OccupantFlagInManager);
        occupant->Release(); // the manager's
    }
    if (shutDown)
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
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        std::vector<cIVX9Occupant*> matches;
        for (int32 x = 0; x < kCells && !mGrid.empty(); ++x)
            for (int32 z = 0; z < kCells; ++z) {
                Cell& cell = CellAt(x, z);
                if (cell.empty())
                    continue;
                matches.clear();
                for (size_t i = cell.size(); i-- > 0;) {
                    cIVX9Occupant* occupant = Decode(cell[i]);
                    if (!filter || filter->IsOccupantIncluded(occupant))
                        matches.push_back(occupant);
                }
                for (cIVX9Occupant* occupant : matches) {
                    uint8 box[4];
                    if (!occupant->AsPropertyHolder() || !HasBox(occupant, box) || !InBox(box, x, z))
                        continue;
                    Unfile(occupant, box);
                    occupant->ClearFlag(kVX9OccupantFlagInManager);
                    removed.push_back(occupant);
                }
            }
    }
    for (cIVX9Occupant* occupant : removed) {
        occupant->PostOccupantMessage(kVX9MsgOccupantRemoved, extra);
        if (shutDown)
            occupant->Shutdown();
        occupant->Release();
    }
    return true;
}

bool cVX9OccupantManager::MoveOccupant(cIVX9Occupant* occupant, bool notify) {
    if (!occupant || !occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        uint8 old[4], now[4];
        // Only an occupant filed here: one flagged by another manager would be filed without a
        // reference held for it.
        if (mGrid.empty() || !occupant->AsPropertyHolder() || !HasBox(occupant, old) ||
            FindIn(CellAt(old[0], old[1]), occupant) < 0)
            return false;
        // A box the grid cannot hold is refused; the occupant stays filed where it was.
        if (!ComputeBox(occupant, now))
            return false;
        if (!std::equal(old, old + 4, now)) {
            occupant->SetOccupantManagerBBox(now);
            const uintptr_t oldEntry = Entry(occupant, IsSingleCell(old));
            const uintptr_t newEntry = Entry(occupant, IsSingleCell(now));
            for (int32 x = old[0]; x <= old[2]; ++x)
                for (int32 z = old[1]; z <= old[3]; ++z)
                    if (!InBox(now, x, z)) {
                        Cell& cell = CellAt(x, z);
                        const ptrdiff_t at = FindIn(cell, occupant);
                        if (at >= 0)
                            cell.erase(cell.begin() + at);
                    }
            for (int32 x = now[0]; x <= now[2]; ++x)
                for (int32 z = now[1]; z <= now[3]; ++z)
                    if (!InBox(old, x, z))
                        CellAt(x, z).push_back(newEntry);
            if (oldEntry != newEntry)
                for (int32 x = std::max(old[0], now[0]); x <= std::min(old[2], now[2]); ++x)
                    for (int32 z = std::max(old[1], now[1]); z <= std::min(old[3], now[3]); ++z) {
                        Cell& cell = CellAt(x, z);
                        const ptrdiff_t at = FindIn(cell, occupant);
                        if (at >= 0)
                            cell[static_cast<size_t>(at)] = newEntry;
                    }
        }
    }
    if (notify)
        occupant->PostOccupantMessage(kVX9MsgOccupantMoved, 0);
    return true;
}

bool cVX9OccupantManager::IsCellEmpty(int32 x, int32 z) const {
    return !InGrid(x, z) || mGrid.empty() || CellAt(x, z).empty();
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
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!occupant || mGrid.empty())
        return false;
    uint8 box[4];
    if ((HasBox(occupant, box) || (occupant->AsPropertyHolder() && ComputeBox(occupant, box))) &&
        FindIn(CellAt(box[0], box[1]), occupant) >= 0)
        return true;
    if (!searchAll)
        return false;
    for (int32 cx = 0; cx < kCells; ++cx)
        for (int32 cz = 0; cz < kCells; ++cz)
            if (FindIn(CellAt(cx, cz), occupant) >= 0) {
                if (x)
                    *x = cx;
                if (z)
                    *z = cz;
                return true;
            }
    return false;
}

uint32 cVX9OccupantManager::GetOccupantCount() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    std::vector<cIVX9Occupant*> all;
    CollectAll(all);
    return static_cast<uint32>(all.size());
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
    const uint32 rows = mGrid.empty() ? 0 : kCells;
    stream.SetUint32(rows);
    for (uint32 x = 0; x < rows; ++x) {
        stream.SetUint32(kCells);
        for (int32 z = 0; z < kCells; ++z) {
            const Cell& cell = CellAt(static_cast<int32>(x), z);
            stream.SetUint32(static_cast<uint32>(cell.size()));
            for (size_t i = cell.size(); i-- > 0;)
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
    // together; on any fault every reference obtained is given back.
    bool cityStream = false;
    {
        void* face = nullptr;
        if (stream.QueryInterface(kIVX9DBSegmentIStreamIID, &face) && face) {
            cityStream = true;
            static_cast<cIKWUnknown*>(face)->Release();
        }
    }
    std::vector<Cell> grid(rows == 0 ? 0 : static_cast<size_t>(kCells) * kCells);
    std::unordered_map<cIVX9Occupant*, uint32> cellsOf; // each occupant read: cells it was met in
    std::vector<cIVX9Occupant*> order;                  // the same occupants, in reading order
    const auto fail = [&]() {
        for (cIVX9Occupant* occupant : order)
            occupant->Release();
        return false;
    };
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
            Cell& cell = grid[static_cast<size_t>(x) * kCells + z];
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
                uint8 box[4];
                auto [it, first] = cellsOf.emplace(occupant, 0);
                if (first)
                    order.push_back(occupant);
                else
                    occupant->Release(); // the manager holds one reference however many cells
                // The occupant's own record says where it is filed; it must be here, once.
                if (!HasBox(occupant, box) || !InBox(box, static_cast<int32>(x), z) ||
                    FindIn(cell, occupant) >= 0)
                    return fail();
                ++it->second;
                cell.push_back(Entry(occupant, IsSingleCell(box)));
            }
            std::reverse(cell.begin(), cell.end()); // stored newest first; kept oldest first
        }
    }
    for (cIVX9Occupant* occupant : order) {
        uint8 box[4];
        occupant->GetOccupantManagerBBox(box);
        const uint32 area = uint32(box[2] - box[0] + 1) * uint32(box[3] - box[1] + 1);
        if (cellsOf[occupant] != area)
            return fail();
    }
    if (stream.GetError())
        return fail();

    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Read fills only a manager that is not running and holds nothing yet.
    std::vector<cIVX9Occupant*> held;
    CollectAll(held);
    if (mInitialised || !held.empty())
        return fail();
    mCitySizeX = sizes[0];
    mCitySizeZ = sizes[1];
    mCellCountX = counts[0];
    mCellCountZ = counts[1];
    mStandardCellCountX = counts[2];
    mStandardCellCountZ = counts[3];
    mGrid = std::move(grid);
    for (cIVX9Occupant* occupant : order)
        occupant->SetFlag(kVX9OccupantFlagInManager);
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9OccupantManager() {
    return static_cast<cIVX9OccupantManager*>(new cVX9OccupantManager);
}

uint32 KWCOM_cVX9OccupantManagerCLSID() {
    return kVX9OccupantManagerCLSID;
}
