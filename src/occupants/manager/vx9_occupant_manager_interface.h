// The occupant manager's interface: the city's spatial index of everything placed in it. The manager
// keeps a fixed grid of 192 x 192 world cells of 64 world units, position 0 lying in world cell 64,
// and files each occupant in every cell that its bounding box touches, holding one reference to it.
//
// Four kinds of coordinates meet here: positions (world units), world cells (0..191, the grid's
// indices), occupant-manager cells (world cell - 64, 0 at the city's corner) and standard city
// cells (16 units, 0 at the city's corner). Cell rectangles are given by their two corners, both
// inclusive, each an array of (x, z); boxes by two corners of (x, y, z).
//
// Queries come in two forms: one takes an occupant filter (null includes every occupant), the other
// an occupant type id tested through the manager's shared type filter. List queries append to the
// caller's list, one added reference per occupant, given back with ReleaseOccupantList. Results come
// in cell order (x ascending, then z ascending), within a cell newest filing first; an occupant filed
// in several cells is reported once, at the first of its cells that the query meets.
//
// Iteration callbacks get the occupant and the caller's context and return false to stop.
// IterateOccupantsByBBox calls back outside the manager's lock, so a callback may file, move or
// remove occupants (the one it is given included); an occupant it moves into a cell still ahead is
// not met again.
#pragma once

#include <list>

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;
class cIVX9OccupantFilter;

inline constexpr uint32 kIVX9OccupantManagerIID = 0xC6BB8334;

// The grid: world cells per axis, the world cell that holds position 0, and a cell's size.
inline constexpr int32 kVX9OccupantManagerWorldCells = 192;
inline constexpr int32 kVX9OccupantManagerOriginCell = 64;
inline constexpr float kVX9OccupantManagerCellSize = 64.0f;

using tVX9OccupantList = std::list<cIVX9Occupant*>;
// True to go on, false to stop the iteration.
using tVX9OccupantIterator = bool (*)(cIVX9Occupant* occupant, void* context);

class cIVX9OccupantManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Whether Init has run and Shutdown not since: a manager not started lists and walks nothing,
    // and its queries answer false.
    virtual bool IsInitialized() const = 0;
    // Only before Init; false once initialised.
    virtual bool SetCitySize(float sizeX, float sizeZ) = 0;

    // Sizes and counts.
    virtual void GetOccupantManagerCellSizes(float& x, float& z) const = 0;
    virtual void GetWorldCellCount(int32& x, int32& z) const = 0;
    virtual void GetOccupantManagerCellCount(int32& x, int32& z) const = 0;
    // The world cells that the city occupies, both corners inclusive.
    virtual void GetOccupantManagerCellBounds(int32& minX, int32& minZ, int32& maxX, int32& maxZ) const = 0;

    // Conversions; none checks ranges.
    virtual void WorldCellToOccupantManagerCell(int32 x, int32 z, int32& outX, int32& outZ) const = 0;
    virtual void OccupantManagerCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const = 0;
    virtual void WorldCellToStandardCityCell(int32 x, int32 z, int32& outX, int32& outZ) const = 0;
    virtual void StandardCityCellToWorldCell(int32 x, int32 z, int32& outX, int32& outZ) const = 0;
    // The low corner of the cell.
    virtual void WorldCellToPosition(int32 x, int32 z, float& outX, float& outZ) const = 0;
    virtual void OccupantManagerCellToPosition(int32 x, int32 z, float& outX, float& outZ) const = 0;
    virtual void StandardCityCellToPosition(int32 x, int32 z, float& outX, float& outZ) const = 0;
    virtual void PositionToWorldCell(float x, float z, int32& outX, int32& outZ) const = 0;
    virtual void PositionToOccupantManagerCell(float x, float z, int32& outX, int32& outZ) const = 0;
    virtual void PositionToStandardCityCell(float x, float z, int32& outX, int32& outZ) const = 0;

    // Membership. `extra` travels in data word 4 of the inserted / removed messages.
    virtual bool InsertOccupant(cIVX9Occupant* occupant, uint32 extra) = 0;
    virtual bool RemoveOccupant(cIVX9Occupant* occupant, bool shutDown, uint32 extra) = 0;
    virtual bool RemoveOccupants(uint32 type, bool shutDown, uint32 extra) = 0;
    virtual bool RemoveOccupants(cIVX9OccupantFilter* filter, bool shutDown, uint32 extra) = 0;
    // Refiles an occupant whose box changed; `notify` posts the moved message.
    virtual bool MoveOccupant(cIVX9Occupant* occupant, bool notify) = 0;
    virtual bool IsCellEmpty(int32 x, int32 z) const = 0;
    // The neighbours of world cell (x, z) inside the grid, at most 8 (x, z) pairs; their number.
    virtual int32 GetBoundingCells(int32 x, int32 z, int32 cells[][2], int32& count) const = 0;
    // Whether the occupant is filed; with `searchAll` every cell is searched and the cell found is
    // written to x and z (when not null). The last argument has no effect.
    virtual bool FindOccupant(cIVX9Occupant* occupant, bool searchAll, int32* x, int32* z, bool unused) = 0;

    // The first occupant, with a reference added. The type forms match the type exactly (type 0
    // finds only occupants whose type id is 0).
    virtual bool GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z, uint32 type) = 0;
    virtual bool GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z,
                                            cIVX9OccupantFilter* filter) = 0;
    virtual bool GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z, uint32 type) = 0;
    virtual bool GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z, cIVX9OccupantFilter* filter) = 0;
    virtual bool GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z, uint32 type) = 0;
    virtual bool GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z,
                                                    cIVX9OccupantFilter* filter) = 0;
    // Null corners: the city's first cell and one past its last.
    virtual bool GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2,
                                                     const int32* max2, uint32 type) = 0;
    virtual bool GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2,
                                                     const int32* max2, cIVX9OccupantFilter* filter) = 0;

    // Lists; type 0 includes every occupant. False when not initialised or `maxCount` is 0.
    virtual bool GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3, uint32 type,
                                    uint32 maxCount) = 0;
    virtual bool GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3,
                                    cIVX9OccupantFilter* filter, uint32 maxCount) = 0;
    // World cells; null corners give the city's area.
    virtual bool GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2,
                                                    const int32* max2, uint32 type, uint32 maxCount) = 0;
    virtual bool GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2,
                                                    const int32* max2, cIVX9OccupantFilter* filter,
                                                    uint32 maxCount) = 0;
    virtual bool GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                                 uint32 type, uint32 maxCount) = 0;
    virtual bool GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2, const int32* max2,
                                                 cIVX9OccupantFilter* filter, uint32 maxCount) = 0;

    // Iterations; type 0 includes every occupant.
    virtual bool IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context, const float* min3,
                                        const float* max3, uint32 type) = 0;
    virtual bool IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context, const float* min3,
                                        const float* max3, cIVX9OccupantFilter* filter) = 0;
    // World cells from elements 0 and 2 of each three-int corner; null corners give the city's area.
    // Callbacks run with the manager's lock held by the calling thread.
    virtual bool IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3,
                                  const int32* max3, uint32 type) = 0;
    virtual bool IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3,
                                  const int32* max3, cIVX9OccupantFilter* filter) = 0;
    virtual bool IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context,
                                                    const int32* min2, const int32* max2,
                                                    cIVX9OccupantFilter* filter) = 0;
    virtual bool IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context,
                                                    const int32* min2, const int32* max2, uint32 type) = 0;
    // As IterateOccupantsByStandardCityCell without a filter, one world cell at a time: an occupant
    // filed in several cells is called back in each of them (first where the walk above would call
    // it), and the references the walk holds go as each cell is done, where the walk above holds
    // every occupant it met until it ends. For callbacks that do nothing to an occupant met again;
    // a walk over the whole city then holds little and reads each occupant once.
    virtual bool IterateOccupantsCellByCell(tVX9OccupantIterator callback, void* context, const int32* min2,
                                            const int32* max2) = 0;

    // Gives back the reference of every occupant in the list and empties it.
    virtual bool ReleaseOccupantList(tVX9OccupantList& list) = 0;

protected:
    ~cIVX9OccupantManager() = default;
};
