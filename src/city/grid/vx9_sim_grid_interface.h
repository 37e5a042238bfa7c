// The interface of the simulators' typed maps over the city: one value of T per tract, a square
// block of city cells whose side (the tract size) is a power of two, stored [x][z].
//
// One interface id serves every element type; the element type is told by the class id. Cell
// operations take city-cell coordinates and map them to tracts by the tract shift; tract operations
// take tract coordinates. Every coordinate is checked: a read outside the grid gives 0 and a write
// outside it stores nothing.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"

inline constexpr uint32 kIVX9SimGridIID = 0xC9BD939A;

template <typename T> class cIVX9SimGrid : public cIKWUnknown {
public:
    using tRows = std::vector<std::vector<T>>;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // An id the owner gives the grid to name the map it holds; the grid never interprets it.
    virtual uint32 GetInstanceID() const = 0;
    virtual void SetInstanceID(uint32 id) = 0;

    // The value of the tract that holds city cell (x, z).
    virtual T GetCellValue(int32 x, int32 z) const = 0;
    // The mean over cells x .. x+width-1 by z .. z+height-1, each counting with its tract's value.
    virtual T GetAverageValueInCellRect(int32 x, int32 z, int32 width, int32 height) const = 0;

    // Sets the resolution and sizes the storage from the city's cell counts; keeps the values at
    // surviving indices. Nothing happens when the size is the current one.
    virtual void SetTractSize(int32 size) = 0;
    virtual int32 GetTractSize() const = 0;
    virtual int32 GetTractShift() const = 0;
    virtual int32 GetTractCountX() const = 0;
    virtual int32 GetTractCountZ() const = 0;
    virtual float GetTractWidthX() const = 0;
    virtual float GetTractWidthZ() const = 0;
    virtual float GetOneOverTractWidthX() const = 0;
    virtual float GetOneOverTractWidthZ() const = 0;

    // True when both coordinates, compared as unsigned numbers, are below the tract counts.
    virtual bool TractIsInBounds(int32 tx, int32 tz) const = 0;
    // World position to tract by the stored reciprocals, truncated toward zero; not clamped.
    virtual void PositionToTract(float x, float z, int32& tx, int32& tz) const = 0;
    virtual void TractCornerToPosition(int32 tx, int32 tz, float& x, float& z) const = 0;
    virtual void TractCenterToPosition(int32 tx, int32 tz, float& x, float& z) const = 0;

    virtual T GetTractValue(int32 tx, int32 tz) const = 0;
    virtual T GetAverageValueInTractRect(int32 tx, int32 tz, int32 width, int32 height) const = 0;
    virtual const tRows* GetGridData() const = 0;
    virtual void SetTractValue(int32 tx, int32 tz, T value) = 0;
    virtual void SetTractValues(T value) = 0;
    // The storage itself, rows indexed by X tract, for owners and map utilities that write tracts
    // directly. Its shape (tract count X rows of tract count Z values) must be kept.
    virtual tRows* GetGridData() = 0;

protected:
    ~cIVX9SimGrid() = default;
};
