// The small faces through which the city drives the components of other subsystems. The city holds
// each component as the interface pointer it asked for at creation and reaches these faces through
// QueryInterface, so a component answers only the faces it needs:
//
// - cIVX9CityComponent: started and stopped once per city, in the city's initialisation and shutdown
//   orders. A component that does not answer it is neither started nor stopped (it is still saved,
//   loaded and released with the city).
// - cIVX9CitySizedComponent: told the city's size in world units right after the city creates it,
//   before any Init (the occupant manager).
// - cIVX9ObliterationSource: writes its records for a city that is being reduced to its landscape
//   (the terrain and the flora simulator).
// - cIVX9DrivingModeSource: whether the player is driving a vehicle (asked of the vehicle manager by
//   the scheduler for the animation speed).
// - cIVX9SavedSizeCheck: whether what a component read from a saved city was made for a city of
//   the size the city's own record gives (the terrain's height field); asked once the saved city is
//   read, before any Init. A saved city one of whose components answers false is not opened:
//   started with something new in place of what it read, it would lose that the next time it is
//   saved.
//
// These ids and slot orders are stored nowhere, but other subsystems implement them: they do not
// change.
#pragma once

#include "ground/kw_unknown.h"

class cIKWPersistDBSegment;

inline constexpr uint32 kIVX9CityComponentIID = 0x8C1D5E40;
inline constexpr uint32 kIVX9CitySizedComponentIID = 0x8C1D5E41;
inline constexpr uint32 kIVX9ObliterationSourceIID = 0x8C1D5E42;
inline constexpr uint32 kIVX9DrivingModeSourceIID = 0x8C1D5E43;
inline constexpr uint32 kIVX9SavedSizeCheckIID = 0x8C1D5E44;

class cIVX9CityComponent : public cIKWUnknown {
public:
    // Called once per city, after every component exists and the cached city pointers are filled;
    // false when the component could not start (the city carries on without it).
    virtual bool Init() = 0;
    // Called once per city before the component is released; only after Init was called.
    virtual bool Shutdown() = 0;

protected:
    ~cIVX9CityComponent() = default;
};

class cIVX9CitySizedComponent : public cIKWUnknown {
public:
    // The city's extent in world units (cells are 16 units); called right after the city creates
    // the component, before any Init. A component that a saved city brought into being is not told
    // (it keeps what its own record holds).
    virtual void SetCitySize(float sizeX, float sizeZ) = 0;

protected:
    ~cIVX9CitySizedComponent() = default;
};

class cIVX9ObliterationSource : public cIKWUnknown {
public:
    // Writes the component's records for a city reduced to its landscape into the segment; false
    // when a record could not be written.
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) = 0;

protected:
    ~cIVX9ObliterationSource() = default;
};

class cIVX9DrivingModeSource : public cIKWUnknown {
public:
    virtual bool IsDrivingMode() const = 0;

protected:
    ~cIVX9DrivingModeSource() = default;
};

class cIVX9SavedSizeCheck : public cIKWUnknown {
public:
    // True when nothing was read, or what was read fits a city of that many cells a side.
    virtual bool FitsCitySize(int32 cellsX, int32 cellsZ) const = 0;

protected:
    ~cIVX9SavedSizeCheck() = default;
};
