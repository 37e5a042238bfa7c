// The weather simulator as the rest of the game reaches it (QP::spWeatherSim; null while no city is
// open): the season, the wind, the humidity and the ground moisture on the city's weather cells
// (16 world units a side). The renderer's lighting takes the season month for the colour of daylight,
// the terrain the moisture class that picks a ground texture and asks for the moisture to be brought
// up to date after its heights change. While the simulator is absent the lighting takes the first
// month and every place has moisture class 0; an implementation that gives only the season month
// answers the rest with no cells, no moisture and no wind.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "ground/types.h"

inline constexpr uint32 kIVX9WeatherSimulatorIID = 0xC6C66245;
// Posted when the season changes (data 2: the new season 0-3), when the temperature walk has
// renewed every cell, and when a moisture computation has finished.
inline constexpr uint32 kVX9MsgSeasonChanged = 0x6716A4E5;
inline constexpr uint32 kVX9MsgTemperaturePassDone = 0x6716A4E6;
inline constexpr uint32 kVX9MsgMoistureComputed = 0x09B6D58E;

class cIVX9WeatherSimulator : public cIKWUnknown {
public:
    virtual bool Init() { return false; }
    virtual bool Shutdown() { return true; }
    // 1 to 12, shifted by six months when the city's climate is that of the other hemisphere.
    virtual int32 GetCurrentSeasonMonth() const = 0;
    // 0 for season months 1-3, 1 for 4-6, 2 for 7-9, 3 for 10-12.
    virtual int32 GetCurrentSeason() const { return (GetCurrentSeasonMonth() - 1) / 3; }
    // Called by the terrain once its view exists: the first complete simulation of a new city (once
    // per object; a loaded city has it in its record).
    virtual void DoPostCityInit() {}
    virtual float CellWidthX() const { return 16.0f; }
    virtual float CellWidthZ() const { return 16.0f; }
    virtual int32 CellCountX() const { return 0; }
    virtual int32 CellCountZ() const { return 0; }
    // The moisture 0..255 at a world position (clamped to the city); 0 before Init.
    virtual uint8 GetMoistureValue(float x, float z) const { return 0; }
    // The moisture class 0..15 at a world position.
    virtual uint32 GetMoistureType(float x, float z) const { return 0; }
    // The live moisture map, [x][z] by weather cell; null before Init.
    virtual const std::vector<std::vector<uint8>>* GetMoistureValueMap() const { return nullptr; }
    // Recomputes the moisture over a rectangle of world units (x0, z0, x1, z1).
    virtual void UpdateMoisture(float x0, float z0, float x1, float z1) {}
    // Sets the background moisture (0..200 maps onto 0..255) of the cells a world rectangle covers.
    virtual void SetManualMoistureAddition(float x1, float z1, float x2, float z2, float moisture) {}
    // The same for every position: 0.5 + 0.5 x the base humidity.
    virtual float GetHumidity(float x, float z) const { return 0.5f; }
    // The wind speed; `direction` (when not null) receives the direction scaled to the speed.
    virtual float GetAmbientWind(float* direction) const { return 0.0f; }
    virtual float GetWindAtCell(int32 cx, int32 cz, float* direction) const { return 0.0f; }

protected:
    ~cIVX9WeatherSimulator() = default;
};
