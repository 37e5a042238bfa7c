// The application's link to the region: it holds the nation (read from the player's Regions folder
// the first time the region screen is asked for), installs it as the region the city's life cycle
// and the terrain ask, answers the region's requests (found, play, quit) with the city requests, and
// makes the region screen for the game window.
//
// Whatever a test or a plug-in installed before (a screen maker, a region) is left in place.
#pragma once

#include <memory>

#include "app/seams/vx9_screen_seam.h"
#include "region/vx9_region_host.h"

class cVX9App;
class cVX9Nation;

class cVX9AppRegion final : public cIVX9RegionHost, public cIVX9ScreenMaker {
public:
    explicit cVX9AppRegion(cVX9App& app);
    ~cVX9AppRegion() override;
    cVX9AppRegion(const cVX9AppRegion&) = delete;
    cVX9AppRegion& operator=(const cVX9AppRegion&) = delete;

    void Install();
    void Remove();
    // The nation, read on first use; null when no region folder is known.
    cVX9Nation* Nation();

    bool GetRegionsFolder(cJNString& folder) override;
    cIVX9RegionalCity* GetOpenRegionalCity() override;
    bool RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* slot) override;
    bool LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* slot) override;
    bool RequestQuit() override;
    bool AskYesNo(const cJNString& title, const cJNString& text) override;
    bool ShowRegionScreen() override;

    cIKWWin* CreateRegionScreen() override;
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override;
    cIKWWin* CreateCheatCodeEntryDialog() override { return nullptr; }
    bool ShowTimeDisplayMiniWindow() override { return false; }

private:
    cVX9App& mApp;
    std::unique_ptr<cVX9Nation> mpNation;
    bool mMakerInstalled = false;
    bool mHostInstalled = false;
    bool mRegionInstalled = false;
};
