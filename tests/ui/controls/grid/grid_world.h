// The grid tests' world: the standard controls' world with a grid child of the main window, a fixed
// font (8 pixels a character, 16 high) as the default and heading font, and small helpers that lay
// out and read back cells as strings, one character a cell ('.' for an empty cell).
#pragma once

#include <string>

#include "../controls_world.h"
#include "ui/controls/grid/grid.h"
#include "ui/fakes/fixed_font.h"

namespace gridtest {

using Grid = cIKWWinGrid;

class GridWorld : public ctltest::ControlsWorld {
protected:
    GridWorld() : ctltest::ControlsWorld(320, 240) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font.get());
    }
    // A grid made, configured by `setup` before it is initialised, and added to the main window.
    template <class F> cKWWinGrid* Make(uint32 flags, cJNRect area, F setup) {
        auto* g = new cKWWinGrid(flags);
        setup(*g);
        return Add(g, area);
    }
    cKWWinGrid* Make(uint32 flags = Grid::kFlagsDefault, cJNRect area = cJNRect(0, 0, 210, 210)) {
        return Make(flags, area, [](cKWWinGrid&) {});
    }

    static std::string Text(cKWWinGrid* g, int32 column, int32 row) {
        cJNString s;
        return g->GetCellTextValue(column, row, s) ? s.str() : ".";
    }
    // Cells along a row (or down a column) from 0, one character each; trailing empties dropped.
    static std::string Line(cKWWinGrid* g, bool vertical, int32 at = 0, int32 length = 8) {
        std::string out;
        for (int32 i = 0; i < length; ++i)
            out += vertical ? Text(g, at, i) : Text(g, i, at);
        while (!out.empty() && out.back() == '.')
            out.pop_back();
        return out;
    }
    static void Fill(cKWWinGrid* g, bool vertical, const std::string& cells, int32 at = 0) {
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i] != '.') {
                const std::string one(1, cells[i]);
                if (vertical)
                    g->SetCellTextValue(at, int32(i), one.c_str(), 1, Grid::kShiftNone, false);
                else
                    g->SetCellTextValue(int32(i), at, one.c_str(), 1, Grid::kShiftNone, false);
            }
    }

    cJNAutoRefCount<uitest::FixedFont> font;
};

} // namespace gridtest
