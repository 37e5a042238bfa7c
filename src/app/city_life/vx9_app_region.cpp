#include "app/city_life/vx9_app_region.h"

#include "app/seams/vx9_game_window_seam.h"
#include "app/vx9_app.h"
#include "region/model/vx9_nation.h"
#include "region/screen/vx9_win_region_screen.h"
#include "region/thumbnails/vx9_city_thumbnails.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/text/jn_string.h"

cVX9AppRegion::cVX9AppRegion(cVX9App& app) : mApp(app) {}

cVX9AppRegion::~cVX9AppRegion() {
    Remove();
}

void cVX9AppRegion::Install() {
    if (VX9GetScreenMaker() == nullptr) {
        VX9SetScreenMaker(this);
        mMakerInstalled = true;
    }
    if (VX9GetRegionHost() == nullptr) {
        VX9SetRegionHost(this);
        mHostInstalled = true;
    }
    VX9InstallThumbnailWriters();
}

void cVX9AppRegion::Remove() {
    if (mMakerInstalled && VX9GetScreenMaker() == this)
        VX9SetScreenMaker(nullptr);
    mMakerInstalled = false;
    if (mHostInstalled && VX9GetRegionHost() == this)
        VX9SetRegionHost(nullptr);
    mHostInstalled = false;
    if (mpNation) {
        if (mRegionInstalled && VX9GetRegionSeam() == mpNation.get())
            VX9SetRegionSeam(nullptr);
        if (VX9GetNation() == mpNation.get())
            VX9SetNation(nullptr);
        mpNation->Shutdown();
        mpNation.reset();
        VX9RemoveThumbnailWriters();
    }
    mRegionInstalled = false;
}

cVX9Nation* cVX9AppRegion::Nation() {
    if (mpNation)
        return mpNation.get();
    cJNString folder;
    if (!GetRegionsFolder(folder))
        return nullptr;
    mpNation = std::make_unique<cVX9Nation>(folder.str());
    mpNation->Init();
    VX9SetNation(mpNation.get());
    if (VX9GetRegionSeam() == nullptr) {
        VX9SetRegionSeam(mpNation.get());
        mRegionInstalled = true;
    }
    return mpNation.get();
}

bool cVX9AppRegion::GetRegionsFolder(cJNString& folder) {
    mApp.GetRegionsDirectory(folder);
    if (folder.Strlen() == 0)
        return false;
    if (folder.str().back() != '/')
        folder += "/";
    return true;
}

cIVX9RegionalCity* cVX9AppRegion::GetOpenRegionalCity() {
    return mApp.GetRegionalCity();
}

bool cVX9AppRegion::RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* slot) {
    return mApp.RequestNewCity(slot);
}

bool cVX9AppRegion::LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* slot) {
    // A load that fails leaves the region screen as it was; the load says why on the console.
    return mApp.LoadCity(path, slot);
}

bool cVX9AppRegion::RequestQuit() {
    return mApp.RequestQuitFromRegion(true);
}

bool cVX9AppRegion::AskYesNo(const cJNString& title, const cJNString& text) {
    return nVX9UI::GenericConfirmationDialog(title, text);
}

bool cVX9AppRegion::ShowRegionScreen() {
    nVX9UI::DestroyCurrentScreen();
    return nVX9UI::CreateRegionScreen();
}

cIKWWin* cVX9AppRegion::CreateRegionScreen() {
    Nation();
    return VX9CreateRegionScreen();
}

cIKWWin* cVX9AppRegion::CreateCityScreen(cIVX9View3DWin*& view) {
    view = nullptr;
    return nullptr;
}
