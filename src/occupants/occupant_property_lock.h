// The lock that orders changes to an occupant's own property table against the model loader's
// worker, which looks up the model keys of the occupants it walks while the main thread may still
// add to their properties (a prop's requester index, a building's name, an occupant group). An
// addition can move the whole table, so the worker must not search one that is being changed.
//
// Only the occupant's table changes and the worker's lookups take it: the main thread changes
// properties and reads them on the same thread, so its own reads need no lock. It is taken last,
// under the loader's lock, and nothing else is locked while it is held.
#pragma once

#include <mutex>

std::mutex& VX9OccupantPropertyLock();
