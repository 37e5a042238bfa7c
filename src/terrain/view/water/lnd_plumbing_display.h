// The plumbing information display: a coloured film over the ground showing which cells and which
// buildings have piped water. What it shows comes from the water-supply simulator (each cell's
// watered bits), the pipe occupants (which of a cell's triangles a pipe hides) and the occupant
// manager (whether a building stands in the cell), reached through one seam that the city installs
// once those exist. Without it nothing is drawn.
#pragma once

#include "ground/types.h"

class cIVXPropertyHolder;
struct tLNDViewFrame;

// Watered bits of a cell: 1 land with water, 2 a building without water, 8 a pipe in the cell.
class cILNDPlumbingSource {
public:
    // False when the simulator has no grid.
    virtual bool GetWateredBits(int32 x, int32 z, uint32& bits) = 0;
    // The pipe (or pipe connection) in the cell and the triangles it hides; false without one.
    virtual bool GetPipeHiddenTriangles(int32 x, int32 z, bool flipped, bool& hideFirst,
                                        bool& hideSecond) = 0;
    virtual bool IsBuildingInCell(int32 x, int32 z) = 0;
    virtual bool AreWateredBuildingsInCell(int32 x, int32 z) = 0;
    virtual bool IsCellWatered(int32 x, int32 z) = 0;

protected:
    ~cILNDPlumbingSource() = default;
};

// Null restores "no simulator".
void LNDSetPlumbingSource(cILNDPlumbingSource* source);
cILNDPlumbingSource* LNDGetPlumbingSource();

// The four colours (red, green, blue, alpha bytes) and the switch to show dry land, built in and as
// the terrain tuning exemplar overrides them.
struct tLNDPlumbingColors {
    uint8 rgba[4][4] = {{182, 47, 0, 102}, {167, 255, 255, 102}, {125, 131, 255, 102}, {182, 119, 116, 102}};
    bool showDry = true;
};
tLNDPlumbingColors LNDReadPlumbingColors();
// The same from a property holder (a colour needs exactly four bytes; others keep the built-in one).
void LNDReadPlumbingColors(const cIVXPropertyHolder* holder, tLNDPlumbingColors& colors);

// What a cell shows: colour index 0 building without water, 1 building with water, 2 land with
// water, 3 land without water; -1 nothing. hideFirst / hideSecond: triangles left out.
struct tLNDPlumbingCell {
    int32 color = -1;
    bool hideFirst = false, hideSecond = false;
};
tLNDPlumbingCell LNDDecidePlumbingCell(cILNDPlumbingSource& source, int32 x, int32 z, bool flipped,
                                       bool showDry);

// Draws the display over the frame's culled rows.
void LNDDrawPlumbingInfo(const tLNDViewFrame& frame);
