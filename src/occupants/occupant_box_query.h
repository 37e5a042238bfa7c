// The occupant manager's box query as the filters reach it: the occupants whose bounding boxes
// overlap the box and that pass the filter, appended to the list with a reference each, at most
// `limit` of them. The manager installs it when it starts; without a manager the query fails.
#pragma once

#include <list>

#include "ground/types.h"

class cIVX9Occupant;
class cIVX9OccupantFilter;

using tVX9OccupantsByBBox = bool (*)(std::list<cIVX9Occupant*>& out, const float min[3], const float max[3],
                                     cIVX9OccupantFilter* filter, uint32 limit);

void VX9SetOccupantsByBBox(tVX9OccupantsByBBox query);
// False when there is no occupant manager.
bool VX9GetOccupantsByBBox(std::list<cIVX9Occupant*>& out, const float min[3], const float max[3],
                           cIVX9OccupantFilter* filter, uint32 limit);
