// A city of a given size, its terrain and the terrain's surface water, made and reachable through
// QP::spCity and QP::spTerrain, for the terrain's tests and benchmarks; stopped and let go again in
// the reverse order. Starting the terrain (Init) and shaping its land are left to the user.
#pragma once

#include "city/city/vx9_city.h"
#include "framework/core/qp_pointers.h"
#include "terrain/lnd_terrain.h"
#include "terrain/water/lnd_surface_water.h"

namespace terraintest {

class CityTerrain {
public:
    CityTerrain() = default;
    CityTerrain(const CityTerrain&) = delete;
    CityTerrain& operator=(const CityTerrain&) = delete;

    // A city of `cellsX` x `cellsZ` cells and a terrain with its water attached, not yet started.
    // False when the city refuses the size.
    bool MakeCityTerrain(int32 cellsX, int32 cellsZ) {
        city = new cVX9City;
        city->AddRef();
        const bool sized = city->SetSize(16.0f * float(cellsX), 16.0f * float(cellsZ));
        QP::spCity = city;
        terrain = new cLNDTerrain;
        terrain->AddRef();
        water = new cLNDSurfaceWater;
        water->AddRef();
        terrain->AttachSurfaceWater(water);
        QP::spTerrain = terrain;
        return sized;
    }
    // Shuts the terrain and its water down and lets go of all three; nothing when none was made.
    void StopCityTerrain() {
        if (terrain) {
            terrain->Shutdown();
            terrain->Release();
            terrain = nullptr;
        }
        if (water) {
            water->Shutdown();
            water->Release();
            water = nullptr;
        }
        QP::spTerrain = nullptr;
        if (city) {
            QP::spCity = nullptr;
            city->Release();
            city = nullptr;
        }
    }

    cVX9City* city = nullptr;
    cLNDTerrain* terrain = nullptr;
    cLNDSurfaceWater* water = nullptr;
};

} // namespace terraintest
