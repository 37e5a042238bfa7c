// The city cell under a point of the view window, as the cell tools take it: the ground picked
// there (never the flat plane beyond it), the cell by floor division of its x and z by the cell
// width. False off the ground, off the city's edge, and without a view or a terrain.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIVX9View3DWin;

bool VX9ToolCellAt(cIVX9View3DWin* view, int32 x, int32 y, VX9Point<int32>& cell);
