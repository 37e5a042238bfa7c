// A walk over the occupants of a rectangle of standard city cells that reaches them all even
// without memory for a list of them: the list query answers false and lists nothing then, and the
// walk goes on cell by cell through the iteration, which needs no list of them. Walks that decide
// something from what they meet (what hides the terrain, whether a pole stands in the water, the
// models to make) would otherwise decide it as if the cells were empty.
#pragma once

#include <type_traits>
#include <utility>

#include "occupants/manager/vx9_occupant_manager_interface.h"

// A list of occupants given back however the walk over it ends (an `f` that throws included).
struct VX9ListedOccupants {
    explicit VX9ListedOccupants(cIVX9OccupantManager& owner) : manager(owner) {}
    ~VX9ListedOccupants() { manager.ReleaseOccupantList(list); }
    VX9ListedOccupants(const VX9ListedOccupants&) = delete;
    VX9ListedOccupants& operator=(const VX9ListedOccupants&) = delete;
    cIVX9OccupantManager& manager;
    tVX9OccupantList list;
};

namespace occupantwalk {
// The walk for a filter or a type (`which`), as the manager's list query and iteration take either.
template <typename Which, typename F>
bool ForEachOccupantListedOrCellByCell(cIVX9OccupantManager& manager, const int32* min2, const int32* max2,
                                       Which which, F&& f) {
    {
        VX9ListedOccupants listed(manager);
        if (manager.GetOccupantsByStandardCityCells(listed.list, min2, max2, which, 0xFFFFFFFFu)) {
            for (cIVX9Occupant* occupant : listed.list)
                f(occupant);
            return true;
        }
    }
    return manager.IterateOccupantsByStandardCityCell(
        [](cIVX9Occupant* occupant, void* context) {
            (*static_cast<std::remove_reference_t<F>*>(context))(occupant);
            return true;
        },
        const_cast<void*>(static_cast<const void*>(&f)), min2, max2, which);
}
} // namespace occupantwalk

// Calls `f(occupant)` for each occupant of the cells (null corners: the whole city) that the
// filter keeps (null: every occupant), in the list query's order when the list could be made. `f`
// is called where it stands (not copied; a const one as const) and must not file, move or remove
// occupants.
// False when the manager lists and walks nothing (not started: IsInitialized tells) or the walk
// itself failed (no memory for its own lists), perhaps after `f` met some of the occupants.
template <typename F>
bool VX9ForEachOccupantByStandardCityCells(cIVX9OccupantManager& manager, const int32* min2,
                                           const int32* max2, cIVX9OccupantFilter* filter, F&& f) {
    return occupantwalk::ForEachOccupantListedOrCellByCell(manager, min2, max2, filter, std::forward<F>(f));
}

// The same over the occupants of one type (0: every occupant).
template <typename F>
bool VX9ForEachOccupantByStandardCityCells(cIVX9OccupantManager& manager, const int32* min2,
                                           const int32* max2, uint32 type, F&& f) {
    return occupantwalk::ForEachOccupantListedOrCellByCell(manager, min2, max2, type, std::forward<F>(f));
}
