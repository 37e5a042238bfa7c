#include "app/city_life/vx9_app_region.h"

#include "app/city_view/city_view_frame.h"
#include "app/seams/vx9_game_window_seam.h"
#include "app/vx9_app.h"
#include "framework/object/auto_ref_count.h"
#include "gfx2d/buffer/kw_buffer_interface.h"
#include "region/model/vx9_nation.h"
#include "region/screen/vx9_win_region_screen.h"
#include "region/thumbnails/vx9_city_thumbnails.h"
#include "region/vx9_region_seam.h"
#include "region/vx9_region_view_thumbnail.h"
#include "util/text/jn_string.h"

namespace {

// The application whose city view draws the thumbnails; set while its link is installed.
cVX9App* gThumbnailApp = nullptr;

// The city's thumbnails drawn by the renderer from a fixed camera; from the city's terrain where no
// city view draws (no video mode, as in the tests) or its picture shows nothing of the city.
bool WriteThumbnailsFromTheView(cIKWPersistDBSegment* segment) {
    cVX9CityViewFrame* view = gThumbnailApp != nullptr ? gThumbnailApp->GetCityView() : nullptr;
    cIKWBuffer* picture = nullptr;
    if (segment != nullptr && view != nullptr && view->DrawFixedView(&picture) && picture != nullptr) {
        const cJNAutoRefCount<cIKWBuffer> held(picture);
        picture->Release();
        const int32 tiles = VX9SavedCityTiles();
        const sVX9Thumbnail large = VX9ThumbnailFromView(picture, tiles, kVX9ThumbnailLargePixelsPerTile);
        const sVX9Thumbnail small = VX9ThumbnailFromView(picture, tiles, kVX9ThumbnailSmallPixelsPerTile);
        if (large.Valid() && small.Valid())
            return VX9WriteThumbnails(segment, large, small);
    }
    return VX9WriteTerrainThumbnails(segment);
}

} // namespace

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
    gThumbnailApp = &mApp;
    VX9GetRegionViewThumbnailWriters().render = &WriteThumbnailsFromTheView;
}

void cVX9AppRegion::Remove() {
    if (gThumbnailApp == &mApp) {
        gThumbnailApp = nullptr;
        VX9RemoveThumbnailWriters();
    }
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
