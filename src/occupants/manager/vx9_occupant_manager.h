// cVX9OccupantManager: the city component that files every occupant in a 192 x 192 grid of world
// cells and answers what stands at a place (see the interface for the coordinate systems). The city
// sizes, starts and stops it through its city-component faces.
//
// Each cell keeps the entries of the occupants whose manager box covers it, newest first. An entry
// (occupant_cell_entries.h) is the occupant's address with whether it is filed in that one cell
// only and the first cell of its box, so that a list query over several cells reports an occupant
// at the first of its cells it meets without looking anything up (an occupant whose address does
// not fit an entry cannot be filed). The cells and their lists lie in memory of the manager's own,
// in huge pages where the system grants them (occupant_cell_store.h). The manager holds one
// reference per occupant however many cells it covers; the occupant carries its flag 0x1 (filed)
// and its manager box.
//
// So that filing, moving and removing cost the same in a crowded city as in an empty one, the
// manager keeps a record of each filed occupant (found through a hash table by its address: the
// table is only ever asked, never walked) with the box it is filed under and the place of its entry
// in each cell of that box. A removal leaves a hole (an entry of 0) where the entry was, so no other
// entry moves; holes at a list's newest end are dropped at once, a cell whose holes outnumber its
// entries is closed up, and the records of the entries that moved are told their new places. Walks
// over a cell skip the holes, so every list keeps its order. While a walk is under way (the filter
// it asks may file, move or remove occupants) removals only leave holes, so that the walk meets
// every entry still there once, and the manager keeps its reference to each occupant removed until
// the last walk is over, so that no occupant a walk still holds the address of is freed under it
// (a filter may remove the very occupant it is asked about, which nothing else may hold). A query
// hands out no occupant that is no longer filed when the filter has answered for it; one removed
// after it was handed out stays in what the query gave, held by its reference. Removing many
// occupants at once closes each cell up once, at the end.
//
// Membership refuses an occupant that the grid cannot hold (a box outside positions -4096..8192, not
// finite or inverted), and a refused move leaves the occupant filed where it was. Messages, the
// Shutdown of removed occupants and the release of their references come after the lock is given
// back; IterateOccupantsByBBox calls back without the lock, on a copy of each cell.
//
// Stored form, version 1: u16 version, city size x and z (f32), occupant-manager and standard city
// cell counts (four s32), u32 row count (192, or 0 before Init), per row u32 cell count (192), per
// cell u32 occupant count n and n object references in list order. A multi-cell occupant is
// referenced in each of its cells. Read checks every count and that each occupant lies in exactly
// the cells of its manager box; anything else refuses the record and leaves the manager empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "occupants/manager/occupant_cell_entries.h"
#include "occupants/manager/occupant_cell_store.h"
#include "occupants/manager/occupant_records.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "persist/savegame/vx9_large_blocks.h"
#include "util/io/kw_stream.h"
#include "util/system/threads/jn_recursive_lock.h"

class cVX9OccupantManager final : public cIVX9OccupantManager,
                                  public cIKWSerializable,
                                  public cIKWMessageTarget2,
                                  public cIVX9CityComponent {
public:
    static constexpr uint16 kVersion = 1;

    cVX9OccupantManager();
    ~cVX9OccupantManager();
    cVX9OccupantManager(const cVX9OccupantManager&) = delete;
    cVX9OccupantManager& operator=(const cVX9OccupantManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const override { return mInitialised; }
    bool SetCitySize(float sizeX, float sizeZ) override;

    void GetOccupantManagerCellSizes(float& x, float& z) const override;
    void GetWorldCellCount(int32& x, int32& z) const override;
    void GetOccupantManagerCellCount(int32& x, int32& z) const override;
    void GetOccupantManagerCellBounds(int32& minX, int32& minZ, int32& maxX, int32& maxZ) const override;
    void GetStandardCityCellCount(int32& x, int32& z) const;

    void WorldCellToOccupantManagerCell(int32 x, int32 z, int32& outX, int32& outZ) const override;
    void OccupantManagerCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const override;
    void WorldCellToStandardCityCell(int32 x, int32 z, int32& outX, int32& outZ) const override;
    void StandardCityCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const override;
    void WorldCellToPosition(int32 x, int32 z, float& outX, float& outZ) const override;
    void OccupantManagerCellToPosition(int32 x, int32 z, float& outX, float& outZ) const override;
    void StandardCityCellToPosition(int32 x, int32 z, float& outX, float& outZ) const override;
    void PositionToWorldCell(float x, float z, int32& outX, int32& outZ) const override;
    void PositionToOccupantManagerCell(float x, float z, int32& outX, int32& outZ) const override;
    void PositionToStandardCityCell(float x, float z, int32& outX, int32& outZ) const override;

    bool InsertOccupant(cIVX9Occupant* occupant, uint32 extra) override;
    bool RemoveOccupant(cIVX9Occupant* occupant, bool shutDown, uint32 extra) override;
    bool RemoveOccupants(uint32 type, bool shutDown, uint32 extra) override;
    bool RemoveOccupants(cIVX9OccupantFilter* filter, bool shutDown, uint32 extra) override;
    bool MoveOccupant(cIVX9Occupant* occupant, bool notify) override;
    bool IsCellEmpty(int32 x, int32 z) const override;
    int32 GetBoundingCells(int32 x, int32 z, int32 cells[][2], int32& count) const override;
    bool FindOccupant(cIVX9Occupant* occupant, bool searchAll, int32* x, int32* z, bool unused) override;

    bool GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z, uint32 type) override;
    bool GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z,
                                    cIVX9OccupantFilter* filter) override;
    bool GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z, uint32 type) override;
    bool GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z, cIVX9OccupantFilter* filter) override;
    bool GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z, uint32 type) override;
    bool GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z,
                                            cIVX9OccupantFilter* filter) override;
    bool GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2, const int32* max2,
                                             uint32 type) override;
    bool GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2, const int32* max2,
                                             cIVX9OccupantFilter* filter) override;
    bool GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3, uint32 type,
                            uint32 maxCount) override;
    bool GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3,
                            cIVX9OccupantFilter* filter, uint32 maxCount) override;
    bool GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                            uint32 type, uint32 maxCount) override;
    bool GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                            cIVX9OccupantFilter* filter, uint32 maxCount) override;
    bool GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                         uint32 type, uint32 maxCount) override;
    bool GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                         cIVX9OccupantFilter* filter, uint32 maxCount) override;
    bool IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context, const float* min3,
                                const float* max3, uint32 type) override;
    bool IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context, const float* min3,
                                const float* max3, cIVX9OccupantFilter* filter) override;
    bool IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3, const int32* max3,
                          uint32 type) override;
    bool IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3, const int32* max3,
                          cIVX9OccupantFilter* filter) override;
    bool IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context, const int32* min2,
                                            const int32* max2, cIVX9OccupantFilter* filter) override;
    bool IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context, const int32* min2,
                                            const int32* max2, uint32 type) override;
    bool IterateOccupantsCellByCell(tVX9OccupantIterator callback, void* context, const int32* min2,
                                    const int32* max2) override;
    bool ReleaseOccupantList(tVX9OccupantList& list) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;
    bool DoMessage(cIKWMessage2* message) override;

    // The number of occupants filed (each counted once) and of cells with entries.
    uint32 GetOccupantCount() const;

private:
    // The face through which the city hands over its size (its SetCitySize answers nothing).
    class SizedFace final : public cIVX9CitySizedComponent {
    public:
        explicit SizedFace(cVX9OccupantManager& manager) : mManager(manager) {}
        bool QueryInterface(uint32 iid, void** out) override { return mManager.QueryInterface(iid, out); }
        uint32 AddRef() override { return mManager.AddRef(); }
        uint32 Release() override { return mManager.Release(); }
        void SetCitySize(float sizeX, float sizeZ) override { mManager.SetCitySize(sizeX, sizeZ); }

    private:
        cVX9OccupantManager& mManager;
    };

    // One cell's entries, oldest first (the list's front is the run's end); an entry of 0 is a hole
    // left by a removal.
    using Cell = cVX9OccupantCellStore::Cell;
    using Record = cVX9OccupantRecord;
    // The places of the records of several cells, in runs, with the free runs by length.
    struct PlacePool {
        std::vector<uint32, cVX9LargeBlockAllocator<uint32>> places;
        std::vector<std::vector<uint32>> freeRuns; // [length]: starts of free runs of that length
        // Room for a run of `length` (throws std::bad_alloc when there is no memory): the next Take
        // of that length then allocates nothing.
        void Reserve(uint32 length);
        uint32 Take(uint32 length);
        // Never fails: a run that cannot be listed for reuse when memory runs out stays unused.
        void Give(uint32 start, uint32 length) noexcept;
    };
    // The places of the record's entries, x-major over its box: in the record itself for a small
    // box (a move or removal then finds them in the line it reads anyway), else in the pool.
    static uint32* Places(Record& record, PlacePool& pool) {
        return record.KeepsPlaces() ? record.places : &pool.places[record.places[0]];
    }
    // The place of the record's entry in cell (x, z) of its box.
    static uint32& PlaceIn(Record& record, PlacePool& pool, int32 x, int32 z) {
        const uint32 depth = record.box[3] - record.box[1] + 1u;
        return Places(record, pool)[static_cast<size_t>(x - record.box[0]) * depth + (z - record.box[1])];
    }
    uint32& PlaceIn(Record& record, int32 x, int32 z) { return PlaceIn(record, mPlacePool, x, z); }

    static bool Fits(const cIVX9Occupant* occupant) { return vx9entries::Fits(occupant); }
    static uintptr_t Entry(cIVX9Occupant* occupant, const uint8 box[4]) {
        return vx9entries::Make(occupant, box);
    }
    static cIVX9Occupant* Decode(uintptr_t entry) { return vx9entries::OccupantOf(entry); }
    static bool IsSingle(uintptr_t entry) { return vx9entries::IsSingle(entry); }
    static bool FirstMet(uintptr_t entry, int32 x, int32 z, int32 x0, int32 z0) {
        return vx9entries::FirstMet(entry, x, z, x0, z0);
    }

    Cell& CellAt(int32 x, int32 z) { return mGrid.At(x, z); }
    const Cell& CellAt(int32 x, int32 z) const { return mGrid.At(x, z); }
    void MakeGrid();
    // A record for the occupant, filed in every cell of the box (the entries go last in each list).
    void File(cIVX9Occupant* occupant, const uint8 box[4]);
    // Asks for the lines at the ends of the box's cell lists, where filing puts its entries.
    void AskForListEnds(const uint8 box[4]);
    // Asks for the lines of the record's entries (in a large city they lie far apart), so that the
    // cells' writes that follow wait for them together rather than one after another.
    void AskForEntries(Record& record);
    // Refiles an occupant filed in one cell into another (`now`, a single cell): its entry goes last
    // in the new cell's list and leaves a hole in the old one.
    void MoveToCell(Record& record, cIVX9Occupant* occupant, const uint8 now[4]);
    // Refiles an occupant under a box of several cells, or from one (`now`, another box). Throws
    // std::bad_alloc when there is no memory, the occupant then filed as it was.
    void MoveBox(Record& record, cIVX9Occupant* occupant, const uint8 now[4]);
    // Takes the occupant's entries out of their cells and drops its record.
    void Unfile(Record& record);
    // Leaves a hole at the entry's place and tidies the cell, unless a walk is under way.
    void MakeHole(int32 x, int32 z, uint32 place);
    // Drops the holes at the list's newest end (and the list of a cell left empty), and closes the
    // cell up when asked and its holes outnumber its entries.
    void Tidy(int32 x, int32 z, bool closeUp);
    void CloseUp(int32 x, int32 z);
    // Gives a record room for the places of its box, or gives its room back.
    static void TakePlaces(Record& record, PlacePool& pool);
    static void GivePlaces(const Record& record, PlacePool& pool);
    // A walk over cells, under the lock, calls filters, which may file, move or remove occupants:
    // while one is under way, entries keep their places (a removal only leaves a hole), lists only
    // grow and the references of the occupants removed are kept. The last walk to end gives them
    // back, once it has given back its hold of the lock.
    class Walk {
    public:
        explicit Walk(cVX9OccupantManager& manager) : mManager(manager) {
            mManager.mLock.lock();
            ++mManager.mWalks;
        }
        [[gnu::always_inline]] ~Walk() {
            if (--mManager.mWalks == 0 && !mManager.mKeptForWalks.empty())
                mManager.UnlockGivingBackKept();
            else
                mManager.mLock.unlock();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        cVX9OccupantManager& mManager;
    };
    // Gives back the hold of the lock, then the references kept while walks were under way.
    void UnlockGivingBackKept();
    // Whether the filter includes the occupant at place i of the cell, and the occupant is still
    // filed once it has answered: a filter may remove the occupant it is asked about (or move it out
    // of the cell). Out of line: the walks call it only when there is a filter.
    [[gnu::noinline]] bool FilterKeeps(cIVX9OccupantFilter* filter, const Cell& cell, size_t i,
                                       cIVX9Occupant* occupant);
    // Every filed occupant once, in cell order.
    void CollectAll(std::vector<cIVX9Occupant*>& out) const;
    bool RemoveMatching(cIVX9OccupantFilter* filter, bool shutDown, uint32 extra);
    // Takes the next filed occupant out, in cell order from cell (x, z) on, which it moves past the
    // cells found empty; null when none is left. Needs no memory: a removal of every occupant (a
    // city's close) that has none left for its lists goes on with this.
    cIVX9Occupant* TakeOutNext(int32& x, int32& z);

    // The corners of a box query (null corners defaulted) and its rectangle of cells, clipped.
    void BoxCells(const float* min3, const float* max3, float lo[3], float hi[3], int32 cells[4]) const;
    void StandardCityCellBox(const int32* min2, const int32* max2, float lo[3], float hi[3]) const;
    // Runs within a walk. Without memory for the list, what it appended is taken out again (its
    // references given back) and the query fails.
    bool ListQuery(tVX9OccupantList& out, const int32 cells[4], const float* lo, const float* hi,
                   cIVX9OccupantFilter* filter, uint32 maxCount);
    // ListQuery's walk; throws std::bad_alloc when there is no memory.
    bool FillList(tVX9OccupantList& out, const int32 cells[4], const float* lo, const float* hi,
                  cIVX9OccupantFilter* filter, uint32 maxCount);
    bool Iterate(tVX9OccupantIterator callback, void* context, const int32 cells[4], const float* lo,
                 const float* hi, cIVX9OccupantFilter* filter, bool holdLock);

    mutable cJNRecursiveLock mLock;
    // Changed under the lock; atomic because queries look at it first without the lock, the model
    // loader's worker among them while the main thread shuts the manager down.
    std::atomic<bool> mInitialised{false};
    uint32 mRefCount = 0;
    float mCitySizeX = 0.0f;
    float mCitySizeZ = 0.0f;
    int32 mCellCountX = 0;
    int32 mCellCountZ = 0;
    int32 mStandardCellCountX = 0;
    int32 mStandardCellCountZ = 0;
    cVX9OccupantCellStore mGrid; // 192 x 192 cells, x-major, once made
    cVX9OccupantRecords mRecords;
    PlacePool mPlacePool;
    uint64 mFilings = 0;          // counts filings, moves and removals, so that a walk sees whether any came
    bool mClosingUpLater = false; // while many occupants go at once
    uint32 mWalks = 0;            // walks under way
    // The references of the occupants removed while a walk was under way, until the last one ends.
    std::vector<cIVX9Occupant*> mKeptForWalks;
    SizedFace mSizedFace{*this};
};

cIKWUnknown* KWCOM_CreatecVX9OccupantManager();
uint32 KWCOM_cVX9OccupantManagerCLSID();
