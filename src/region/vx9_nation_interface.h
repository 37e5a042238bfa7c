// The nation: every region under the player's Regions folder, the one now shown, and the economy
// that every city of it shares. The application holds it (`GetNation`).
#pragma once

#include "region/vx9_region_interface.h"

class cIKWString;

class cIVX9Nation {
public:
    virtual ~cIVX9Nation() = default;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The region shown or played; null when none could be opened.
    virtual cIVX9Region* GetActiveRegion() const = 0;
    // The Regions folder, ending in '/'.
    virtual const cIKWString* GetRegionDirectory() const = 0;
    // The economy's modifier of a developer type this month: 1 in every month (no economy curves
    // ship, see docs/regions.md).
    virtual float GetEconomyModifier(uint32 developerType) const = 0;
    // Restores the tutorial cities (none ship, so there is nothing to restore), reads the region
    // again and shows a new region screen; false while a city is open.
    virtual bool ResetTutorialCities() = 0;
};
