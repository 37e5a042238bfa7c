#include "region/screen/vx9_win_region_screen.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/messages/jn_message2_standard.h"
#include "gameui/vx9_screen_support.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "props/strings/qp_string.h"
#include "region/model/vx9_nation.h"
#include "region/model/vx9_region.h"
#include "region/model/vx9_regional_city.h"
#include "region/screen/vx9_region_paint.h"
#include "region/vx9_region_host.h"
#include "region/interfaces/vx9_region_view_thumbnail.h"
#include "ui/controls/buttons/button.h"
#include "util/text/jn_string.h"

namespace {

// The panel's width beside the map, and the map's margin.
constexpr int32 kPanelWidth = 220;
constexpr int32 kMargin = 16;
constexpr int32 kLargestTile = 128;

constexpr uint32 kBackground = 0xFF101820;
// The ground of an empty tile (as the tiles' paint draws it), under a city's thumbnail.
constexpr uint32 kTileGround = 0x4E6B35;

// The screen's texts (string group 0x8AA9AA50), each with the English text a data folder without
// them shows.
enum : uint32 {
    kTextPickATile = 1,
    kTextNoRegion,
    kTextEmptyTile,
    kTextFoundHere,
    kTextUnnamedCity,
    kTextMayor,
    kTextPopulation,
    kTextPlayThisCity,
    kTextBlockedTile,
    kTextClaimedTwice,
    kTextMisfit,
    kTextCannotFound,
    kTextCannotOpen,
};
constexpr uint32 kRegionScreenTextGroup = 0x8AA9AA50;

std::string Text(uint32 instance) {
    const cQPString text(kRegionScreenTextGroup, instance, false);
    if (text.Strlen() != 0)
        return text.str();
    switch (instance) {
    case kTextPickATile:
        return "Pick a tile.";
    case kTextNoRegion:
        return "No region could be opened.";
    case kTextEmptyTile:
        return "Empty tile";
    case kTextFoundHere:
        return "Found a city here.";
    case kTextUnnamedCity:
        return "Unnamed city";
    case kTextMayor:
        return "Mayor";
    case kTextPopulation:
        return "Population";
    case kTextPlayThisCity:
        return "Play this city.";
    case kTextBlockedTile:
        return "Blocked tile";
    case kTextClaimedTwice:
        return "Two saved cities claim this tile.";
    case kTextMisfit:
        return "A saved city here no longer fits the tiles.";
    case kTextCannotFound:
        return Text(kTextCannotFound);
    case kTextCannotOpen:
        return Text(kTextCannotOpen);
    default:
        return "";
    }
}

std::string StateText(eVX9TileState state) {
    switch (state) {
    case eVX9TileState::kClaimedTwice:
        return Text(kTextClaimedTwice);
    case eVX9TileState::kMisfit:
        return Text(kTextMisfit);
    default:
        return "";
    }
}

} // namespace

cVX9WinRegionScreen::cVX9WinRegionScreen() {
    if (cVX9Nation* nation = VX9GetNation())
        mpRegion = nation->ActiveRegion();
}

cVX9WinRegionScreen::~cVX9WinRegionScreen() {
    Shutdown();
}

bool cVX9WinRegionScreen::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9WinRegionScreenIID)
        return cKWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWin*>(this);
    AddRef();
    return true;
}

void cVX9WinRegionScreen::Tell(uint32 type, uint32 data1, bool post) {
    nJNSysServ::tMessageServer2 ms2;
    if (!ms2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    message->SetData1(data1);
    if (post)
        ms2->MessagePost(message, false);
    else
        ms2->MessageSend(message);
}

bool cVX9WinRegionScreen::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    if (cIKWWin* parent = GetParentWin())
        SetArea(0, 0, parent->GetW(), parent->GetH());
    if (cIKWWin* panel =
            nVX9GameUI::CreateCentredScriptWindow(this, kVX9RegionScreenScript, kVX9RegionPanelID)) {
        panel->SetFlag(kWinFlagSortable, false);
        mpPanel = panel;
        panel->Release(); // the screen's children hold it
        // The buttons report to the screen.
        for (uint32 id : {kVX9RegionFoundButton, kVX9RegionPlayButton, kVX9RegionQuitButton})
            if (cIKWWin* button = panel->GetChildWindowFromIDRecursive(id))
                button->SetNotificationTarget(this);
    }
    LoadPictures();
    Layout();
    if (mpRegion != nullptr)
        SetText(kVX9RegionNameText, mpRegion->Settings().name);
    Select(nullptr);
    Tell(kVX9MsgRadioStation, kVX9RegionRadioStation, true);
    Tell(kVX9MsgRegionScreenUp, 0, false);
    return true;
}

bool cVX9WinRegionScreen::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    Tell(kVX9MsgRegionScreenDown, 0, false);
    mpPanel = nullptr;
    mpSelected = nullptr;
    mPictures.clear();
    for (auto& picture : mDefaults)
        picture = nullptr;
    ChildDeleteAll();
    return cKWWin::Shutdown();
}

bool cVX9WinRegionScreen::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    Layout();
    return done;
}

void cVX9WinRegionScreen::Layout() {
    if (mpPanel != nullptr)
        mpPanel->KWWinMoveTo(std::max(0, GetW() - kPanelWidth), 0);
    if (mpRegion != nullptr)
        mLayout = VX9FitRegion(*mpRegion, std::max(1, GetW() - kPanelWidth), GetH(), kMargin, kLargestTile);
}

void cVX9WinRegionScreen::LoadPictures() {
    mPictures.clear();
    if (mpRegion == nullptr)
        return;
    for (const sVX9RegionTileEntry& entry : mpRegion->Tiles()) {
        if (entry.state != eVX9TileState::kCity || !entry.slot)
            continue;
        cJNString path;
        entry.slot->GetCitySaveFilePath(path);
        cIKWBuffer* picture = nullptr;
        if (path.Strlen() == 0 ||
            !VX9ReadCityRegionViewThumbnails(path.ToChar(), &picture, nullptr, nullptr, nullptr) ||
            picture == nullptr)
            continue;
        // Laid over the tile's ground, where its alpha lets the ground show.
        cIKWBuffer* shown = VX9ThumbnailOverGround(picture, kTileGround);
        picture->Release();
        if (shown == nullptr)
            continue;
        mPictures[&entry] = shown;
        shown->Release();
    }
}

cIKWBuffer* cVX9WinRegionScreen::DefaultPicture(int32 size) {
    const int32 index = size >= 4 ? 2 : size >= 2 ? 1 : 0;
    if (!mDefaults[index]) {
        cIKWBuffer* buffer = nullptr;
        if (VX9ThumbnailBuffers(VX9DefaultThumbnail(size, kVX9ThumbnailSmallPixelsPerTile), &buffer,
                                nullptr)) {
            mDefaults[index] = buffer;
            buffer->Release();
        }
    }
    return mDefaults[index];
}

bool cVX9WinRegionScreen::HasThumbnail(const sVX9RegionTileEntry& entry) const {
    return mPictures.count(&entry) != 0;
}

cJNRect cVX9WinRegionScreen::TileRect(const sVX9RegionTileEntry& entry) const {
    return VX9TileRect(mLayout, entry);
}

sVX9RegionTileEntry* cVX9WinRegionScreen::TileAtPoint(int32 x, int32 y) const {
    if (mpRegion == nullptr || mLayout.tilePixels <= 0 || x < mLayout.originX || y < mLayout.originY)
        return nullptr;
    return mpRegion->TileAt((x - mLayout.originX) / mLayout.tilePixels,
                            (y - mLayout.originY) / mLayout.tilePixels);
}

bool cVX9WinRegionScreen::KWPaint() {
    nVX9GameUI::ClearScreen(0.06f, 0.09f, 0.12f);
    cIKWDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return true;
    const cJNRect& area = mAreaToDrawTo;
    context->SetColor(kBackground);
    context->Fill(area);
    if (mpRegion == nullptr)
        return true;
    VX9PaintRegionTiles(*context, *mpRegion, mLayout, area.left, area.top, mpSelected,
                        [this](const sVX9RegionTileEntry& entry) -> cIKWBuffer* {
                            auto it = mPictures.find(&entry);
                            return it != mPictures.end() ? it->second.get() : DefaultPicture(entry.tile.size);
                        });
    return true;
}

void cVX9WinRegionScreen::SetText(uint32 id, const std::string& text) {
    if (mpPanel == nullptr)
        return;
    if (cIKWWin* window = mpPanel->GetChildWindowFromIDRecursive(id))
        window->SetCaption(cJNString(text.c_str()));
}

std::string cVX9WinRegionScreen::PanelText(uint32 id) const {
    if (mpPanel == nullptr)
        return {};
    cIKWWin* window = mpPanel->GetChildWindowFromIDRecursive(id);
    cIKWString* caption = window != nullptr ? window->GetCaption() : nullptr;
    return caption != nullptr ? std::string(caption->Data(), caption->Strlen()) : std::string();
}

void cVX9WinRegionScreen::EnableButton(uint32 id, bool on) {
    if (mpPanel == nullptr)
        return;
    if (cIKWWin* window = mpPanel->GetChildWindowFromIDRecursive(id))
        window->SetFlag(kWinFlagEnabled, on);
}

void cVX9WinRegionScreen::Select(sVX9RegionTileEntry* entry) {
    mpSelected = entry;
    std::string city, mayor, population, status;
    bool found = false, play = false;
    if (entry == nullptr) {
        status = Text(mpRegion != nullptr ? kTextPickATile : kTextNoRegion);
    } else if (entry->state == eVX9TileState::kEmpty) {
        city = Text(kTextEmptyTile);
        status = Text(kTextFoundHere);
        found = true;
    } else if (entry->state == eVX9TileState::kCity && entry->slot) {
        cJNString text;
        entry->slot->GetCityName(text);
        city = text.Strlen() != 0 ? text.str() : Text(kTextUnnamedCity);
        entry->slot->GetMayorName(text);
        mayor = text.Strlen() != 0 ? Text(kTextMayor) + " " + text.str() : std::string();
        population = Text(kTextPopulation) + " " + std::to_string(entry->slot->GetPopulation(kVX9ResidentsDemandId));
        cJNString path;
        entry->slot->GetCitySaveFilePath(path);
        play = path.Strlen() != 0;
        status = play ? Text(kTextPlayThisCity) : std::string();
    } else {
        city = Text(kTextBlockedTile);
        status = StateText(entry->state);
    }
    SetText(kVX9RegionCityText, city);
    SetText(kVX9RegionMayorText, mayor);
    SetText(kVX9RegionPopulationText, population);
    SetText(kVX9RegionStatusText, status);
    EnableButton(kVX9RegionFoundButton, found);
    EnableButton(kVX9RegionPlayButton, play);
    InvalidateSelf();
}

bool cVX9WinRegionScreen::KWOnMouseDownL(int32 x, int32 y, uint32) {
    Select(TileAtPoint(x, y));
    return true;
}

bool cVX9WinRegionScreen::KWOnKeyDown(uint32 key, uint32 modifiers) {
    cIKWWin* parent = GetParentWin();
    // A key nobody takes climbs to the game window's accelerators.
    return parent != nullptr && SendMsg(parent, nKWWinMsg::kKeyDown, key, modifiers, 0);
}

bool cVX9WinRegionScreen::FoundCity() {
    cIVX9RegionHost* host = VX9GetRegionHost();
    if (host == nullptr || mpRegion == nullptr || mpSelected == nullptr)
        return false;
    sVX9RegionTileEntry* entry = mpSelected;
    cJNAutoRefCount<cIVX9RegionalCity>* slot = mpRegion->PrepareNewCity(*entry);
    if (slot == nullptr)
        return false; // a city or a blocked tile: founding there is refused
    const bool founded = host->RequestNewCity(slot);
    // A founding that failed leaves no city of its own behind (the application's close has removed
    // a city that never reached its file).
    if (!founded && entry->state == eVX9TileState::kCity) {
        cJNString path;
        if (entry->slot)
            entry->slot->GetCitySaveFilePath(path);
        if (path.Strlen() == 0) {
            entry->slot = nullptr;
            entry->state = eVX9TileState::kEmpty;
        }
    }
    return founded;
}

bool cVX9WinRegionScreen::PlayCity() {
    cIVX9RegionHost* host = VX9GetRegionHost();
    if (host == nullptr || mpSelected == nullptr || mpSelected->state != eVX9TileState::kCity ||
        !mpSelected->slot)
        return false;
    cJNString path;
    mpSelected->slot->GetCitySaveFilePath(path);
    return path.Strlen() != 0 && host->LoadCity(path, &mpSelected->slot);
}

bool cVX9WinRegionScreen::KWOnCommand(uint32 code, uintptr_t data) {
    // The buttons also tell of the pointer coming over them and of a press begun: only a click counts.
    if (code != cKWWinBtn::kActivated)
        return true;
    switch (uint32(data)) {
    case kVX9RegionFoundButton:
        if (!FoundCity() && GetFlag(kWinFlagInit))
            SetText(kVX9RegionStatusText, Text(kTextCannotFound));
        return true;
    case kVX9RegionPlayButton:
        if (!PlayCity() && GetFlag(kWinFlagInit))
            SetText(kVX9RegionStatusText, Text(kTextCannotOpen));
        return true;
    case kVX9RegionQuitButton:
        if (cIVX9RegionHost* host = VX9GetRegionHost())
            host->RequestQuit();
        return true;
    default:
        return true;
    }
}

cIKWWin* VX9CreateRegionScreen() {
    cVX9Nation* nation = VX9GetNation();
    if (nation == nullptr || nation->ActiveRegion() == nullptr)
        return nullptr;
    auto* screen = new cVX9WinRegionScreen();
    screen->AddRef();
    return screen;
}
