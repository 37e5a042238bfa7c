// What the region needs of the application that holds it: where the player's regions live, which
// regional city is open, and the city requests its screen makes (found a city on a tile, play the
// city of a tile, quit). The application installs its implementation as it starts; without one the
// region has no folder and its screen's buttons do nothing.
#pragma once

#include "ground/auto_ref_count.h"
#include "region/interfaces/vx9_regional_city_interface.h"

class cJNString;

class cIVX9RegionHost {
public:
    virtual ~cIVX9RegionHost() = default;

    // The player's Regions folder, ending in '/'; false when it is not known.
    virtual bool GetRegionsFolder(cJNString& folder) = 0;
    // The regional city of the open city (no reference added); null without an open city of a tile.
    virtual cIVX9RegionalCity* GetOpenRegionalCity() = 0;
    // Founds a new city in the slot's tile, and opens it.
    virtual bool RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* slot) = 0;
    // Opens the saved city of the slot from its file.
    virtual bool LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* slot) = 0;
    // Ends the game, asking first.
    virtual bool RequestQuit() = 0;
    // Puts a new region screen in place of the current screen; false when none could be made.
    virtual bool ShowRegionScreen() = 0;
    // Asks the player a question with yes and no; true for yes. False when nobody can be asked.
    virtual bool AskYesNo(const cJNString& title, const cJNString& text) = 0;
};

inline cIVX9RegionHost*& VX9RegionHostSlot() {
    static cIVX9RegionHost* host = nullptr;
    return host;
}
// Installs the application's host (not owned); null removes it. Main thread.
inline void VX9SetRegionHost(cIVX9RegionHost* host) {
    VX9RegionHostSlot() = host;
}
inline cIVX9RegionHost* VX9GetRegionHost() {
    return VX9RegionHostSlot();
}
