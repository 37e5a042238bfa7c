// Ways simulators spread effects over their maps: radius effects with linear fall-off, an effect by
// step distance from the cells of another map, distance maps, a scan-line flood fill over
// caller-supplied cell access, the tracts within a radius and a curve-shaped radius effect on a
// float grid.
//
// The functions keep no state. Those that take the vector form of a grid (a sim grid's storage,
// rows indexed [x][z]) also take its number of rows and row length; they never reach past the rows
// they are given. Distance maps hold bytes: 0 marks a source cell, each step to an edge neighbour
// adds 1, 255 marks a cell that nothing reached.
#pragma once

#include <list>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

template <typename T> class cIVX9SimGrid;
class cVX9ResponseCurve;

// The context of the default flood-fill test: the fill's own cell reader.
struct tVX9FloodFillDefaultTestContext {
    int32 (*getValue)(int32 x, int32 z, void* context);
    void* getContext;
};

// True when the cell reads `value`; `context` is a tVX9FloodFillDefaultTestContext.
bool VX9FloodFillDefaultTestFunction(int32 x, int32 z, int32 value, void* context);

class cVX9MapUtilities {
public:
    using tGetValue = int32 (*)(int32 x, int32 z, void* context);
    using tSetValue = void (*)(int32 x, int32 z, int32 value, void* context);
    using tTest = bool (*)(int32 x, int32 z, int32 value, void* context);

    // Adds centreValue at (x, z) falling linearly toward edgeValue at `radius`, to every cell
    // strictly within the radius, each result rounded and clamped to the element type.
    static void AddRadiusEffect(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ, int32 x,
                                int32 z, float radius, float centreValue, float edgeValue);
    static void AddRadiusEffect(std::vector<std::vector<int8>>& grid, int32 sizeX, int32 sizeZ, int32 x,
                                int32 z, float radius, float centreValue, float edgeValue);
    static void AddRadiusEffect(std::vector<std::vector<int16>>& grid, int32 sizeX, int32 sizeZ, int32 x,
                                int32 z, float radius, float centreValue, float edgeValue);

    // Adds an effect that falls off with the step distance from the source cells holding `value`;
    // the source cells themselves and cells beyond the radius are left as they are.
    static void AddDistanceEffect(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ,
                                  const std::vector<std::vector<uint8>>& source, uint8 value, float radius,
                                  float centreValue, float edgeValue);

    // Fills `target` with the step distance, in target tracts, from the tracts where `source` holds
    // `value` (the two may differ in tract size). Nothing when either grid is null.
    static void FloodFillDistance(cIVX9SimGrid<uint8>* target, const cIVX9SimGrid<uint8>* source,
                                  uint8 value);
    // The first half of the above: source tracts 0, all others 255.
    static void FloodFillDistanceSetup(cIVX9SimGrid<uint8>* target, const cIVX9SimGrid<uint8>* source,
                                       uint8 value);
    // One pass of the four distance sweeps (rows forward and back, then columns); non-zero when a
    // cell changed.
    static int32 ExpandFastOnePass(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ);

    // Grows a distance map level by level from startLevel for at most `steps` levels (never past
    // 255); returns the level at which nothing changed any more, or the last level reached. A grid
    // without rows gives 0.
    static uint8 FloodFillDistance(std::vector<std::vector<uint8>>& grid, uint8 startLevel, uint8 steps);

    // Four-connected scan-line seed fill from (x, z) inside minX <= x < endX, minZ <= z < endZ. A cell
    // belongs to the region while `test` (the default test on getValue when null) says so for the
    // start cell's old value; a caller's test must fail for cells that already hold newValue. The
    // work stack grows as the region needs, so no part of the region is ever left out.
    static void FloodFill(int32 x, int32 z, int32 newValue, int32 minX, int32 minZ, int32 endX, int32 endZ,
                          tGetValue getValue, void* getContext, tSetValue setValue, void* setContext,
                          tTest test, void* testContext);

    // Appends every tract whose centre lies within `radius` of (x, z), X outer; the list is not
    // cleared first.
    static void GetTractsInRadius(float x, float z, float radius, float tractWidth, uint32 countX,
                                  uint32 countZ, std::list<VX9Point<uint32>>& tracts);

    // Adds to each tract of `target` within the radius an effect shaped by the distance curves (at
    // d / radius) and, when valueGrid is given, by the value curves (at valueGrid's value), each
    // output taken as a percentage, times `factor`; tracts of weight 0 are skipped. A non-zero
    // divisor s scales the effect and the weight by numerator / s. Each tract is capped at `maximum`
    // and `total` accumulates effect x weight.
    static void AddRadiusEffectWithCurves(cIVX9SimGrid<uint8>* valueGrid, cIVX9SimGrid<float>* target,
                                          const std::list<cVX9ResponseCurve>& valueCurves, float x, float z,
                                          float radius, const std::list<cVX9ResponseCurve>& distanceCurves,
                                          float factor, float maximum, int32 numerator,
                                          cIVX9SimGrid<uint8>* divisorGrid, cIVX9SimGrid<uint16>* weightGrid,
                                          float& total);

    // The distance from (0, 0) to (dx, dz), rounded to three decimals, for |dx|, |dz| <= 15.
    static float RadiusLookup(int32 dx, int32 dz);
};
