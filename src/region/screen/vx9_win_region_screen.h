// cVX9WinRegionScreen, the region screen: the active region's tiles drawn to fit the screen, each
// city as its thumbnail (or its size's default picture when it has none), empty tiles as bare
// ground and blocked tiles (claimed twice, or under a city that no longer fits) crossed out. A click
// picks a tile; the panel of its UI script names the tile's city, mayor and population and offers
// Found (a new city on an empty tile), Play (the tile's saved city) and Quit.
//
// The screen tells message server 2 when it comes up (0xCBB5BB45) and goes (0x8BB5BB46), and asks
// for the region's radio station as it starts (0x2A3AD653, data 1 = 1). Keys go on to the game
// window, whose accelerators may run a command with them.
#pragma once

#include <unordered_map>

#include "framework/messages/kw_message2.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "region/screen/vx9_region_paint.h"
#include "region/thumbnails/vx9_city_thumbnails.h"
#include "ui/base/win/kw_win.h"
#include "util/data/jn_geometry.h"

class cVX9Nation;
class cVX9Region;
struct sVX9RegionTileEntry;

inline constexpr uint32 kIVX9WinRegionScreenIID = 0x8BB5BB47;
inline constexpr uint32 kVX9MsgRegionScreenUp = 0xCBB5BB45;
inline constexpr uint32 kVX9MsgRegionScreenDown = 0x8BB5BB46;
inline constexpr uint32 kVX9MsgRadioStation = 0x2A3AD653;
inline constexpr uint32 kVX9RegionRadioStation = 1;

// The region screen's UI script and its windows.
inline constexpr uint32 kVX9RegionScreenScript = 0x8AA9AA40;
inline constexpr uint32 kVX9RegionPanelID = 0x8AA9AA41;
inline constexpr uint32 kVX9RegionFoundButton = 0x8AA9AA42;
inline constexpr uint32 kVX9RegionPlayButton = 0x8AA9AA43;
inline constexpr uint32 kVX9RegionQuitButton = 0x8AA9AA44;
inline constexpr uint32 kVX9RegionNameText = 0x8AA9AA45;
inline constexpr uint32 kVX9RegionCityText = 0x8AA9AA46;
inline constexpr uint32 kVX9RegionMayorText = 0x8AA9AA47;
inline constexpr uint32 kVX9RegionPopulationText = 0x8AA9AA48;
inline constexpr uint32 kVX9RegionStatusText = 0x8AA9AA49;
// The demand id of the residents the population line counts.
inline constexpr uint32 kVX9ResidentsDemandId = 0x1010;

class cVX9WinRegionScreen : public cKWWin {
public:
    // The erosion the terrain runs for the region view, in place of its own counts.
    static constexpr uint32 kNumWaterErosionIterationsPerPlayerClick = 1;
    static constexpr uint32 kNumFlowStepsForGlobalWaterErosion = 50;
    static constexpr uint32 kNumSmoothingIterationsAfterWaterErosion = 2;

    // The region of the installed nation (VX9GetNation).
    cVX9WinRegionScreen();
    ~cVX9WinRegionScreen() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnKeyDown(uint32 key, uint32 modifiers) override;
    bool KWOnCommand(uint32 code, uintptr_t data) override;

    // The tile under a point of the screen; null off the tiles.
    sVX9RegionTileEntry* TileAtPoint(int32 x, int32 y) const;
    // The screen rectangle of a tile.
    cJNRect TileRect(const sVX9RegionTileEntry& entry) const;
    sVX9RegionTileEntry* Selected() const { return mpSelected; }
    // Picks the tile (null: none) and shows what it holds.
    void Select(sVX9RegionTileEntry* entry);
    // Founds a city on the picked tile / plays the picked tile's city; false when it cannot.
    bool FoundCity();
    bool PlayCity();
    // The text of a panel line, as shown.
    std::string PanelText(uint32 id) const;
    // Whether the tile's own thumbnail was read from its city's file.
    bool HasThumbnail(const sVX9RegionTileEntry& entry) const;

private:
    void Layout();
    void LoadPictures();
    cIKWBuffer* DefaultPicture(int32 size);
    void SetText(uint32 id, const std::string& text);
    void EnableButton(uint32 id, bool on);
    void Tell(uint32 type, uint32 data1, bool post);

    cVX9Region* mpRegion = nullptr;
    cIKWWin* mpPanel = nullptr;
    sVX9RegionTileEntry* mpSelected = nullptr;
    // The thumbnails read from the cities' files, by tile.
    std::unordered_map<const sVX9RegionTileEntry*, cJNAutoRefCount<cIKWBuffer>> mPictures;
    cJNAutoRefCount<cIKWBuffer> mDefaults[3];
    sVX9RegionLayout mLayout;
};

// The region screen, made for the game window; one reference for the caller, null without an
// installed nation with an active region.
cIKWWin* VX9CreateRegionScreen();
