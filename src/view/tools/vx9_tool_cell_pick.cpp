#include "view/tools/vx9_tool_cell_pick.h"

#include <cmath>

#include "framework/core/qp_pointers.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

bool VX9ToolCellAt(cIVX9View3DWin* view, int32 x, int32 y, VX9Point<int32>& cell) {
    cILNDTerrain* terrain = QP::spTerrain;
    if (view == nullptr || terrain == nullptr || terrain->CellCountX() <= 0 || terrain->CellCountZ() <= 0)
        return false;
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (!view->PickTerrain(x, y, point, false))
        return false;
    const float width = terrain->CellWidth() > 0.0f ? terrain->CellWidth() : 16.0f;
    const float fx = std::floor(point[0] / width), fz = std::floor(point[2] / width);
    // Off the city's edge (or not a number at all) is no cell.
    if (!(fx >= 0.0f && fz >= 0.0f && fx < float(terrain->CellCountX()) && fz < float(terrain->CellCountZ())))
        return false;
    cell = VX9Point<int32>(int32(fx), int32(fz));
    return true;
}
