// The game played through the platform's input, from a fresh start with no switch: the intro and
// the splash left with clicks, a tile of the default region picked and a city founded on it, the
// city view up, Control-S saving it, Control-R going back to the region, where the tile shows the
// city's thumbnail from its file. A second game started over the same folders shows the same tiles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/game_folder.h"
#include "app/platform/platform_input.h"
#include "app/seams/vx9_screen_seam.h"
#include "app/started_app.h"
#include "app/win_vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "gameui/vx9_splash_screen.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "os/system_lock.h"
#include "region/model/vx9_nation.h"
#include "region/model/vx9_region.h"
#include "region/screen/vx9_win_region_screen.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

class RegionPlay : public ::testing::Test {
protected:
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
    }

    void Start() {
        game.emplace(folder, "-AllowMultipleInstances", VELDRANE_DATA_FOLDER "/");
        ASSERT_TRUE(game->started);
        game->app->SetPopupDialogsEnabled(false);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
    }
    void Stop() {
        platform::SetInputEventHandler(nullptr);
        game.reset();
    }

    // What a few frames of the loop deliver: SDL's queue, posted window messages, message server 2.
    void Frames(int count = 4) {
        for (int i = 0; i < count; ++i) {
            uint32 message = 0;
            uintptr_t word1 = 0, word2 = 0;
            for (int j = 0; j < 8; ++j)
                if (platform::RunNestedLoopPass(0, message, word1, word2) ==
                    platform::NestedLoopPass::kNothing)
                    break;
            JN::WM()->ProcessPostedMessages();
            if (QP::spMS2 != nullptr)
                QP::spMS2->OnTick(0);
            game->fw->OnIdle();
            if (QP::spGS != nullptr)
                QP::spGS->Draw();
        }
    }
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void Click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event b{};
            b.type = type;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            b.button.x = x;
            b.button.y = y;
            Push(b);
        }
        Frames();
    }
    void ControlKey(SDL_Scancode key) {
        for (auto [type, scan] : {std::pair{SDL_KEYDOWN, SDL_SCANCODE_LCTRL}, std::pair{SDL_KEYDOWN, key},
                                  std::pair{SDL_KEYUP, key}, std::pair{SDL_KEYUP, SDL_SCANCODE_LCTRL}}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scan;
            e.key.keysym.mod = type == SDL_KEYUP && scan == SDL_SCANCODE_LCTRL ? KMOD_NONE : KMOD_LCTRL;
            Push(e);
        }
        Frames();
    }
    // Runs frames until the condition holds (at most `frames`).
    // The intro's logo shows for its time on the real clock, so the wait is in real time.
    bool Until(const std::function<bool()>& condition, int frames = 2000) {
        for (int i = 0; i < frames && !condition(); ++i) {
            Frames(1);
            SDL_Delay(10);
        }
        return condition();
    }

    cIKWWin* Screen() const { return game->app->GetGameWindow()->CurrentScreen(); }
    cVX9WinRegionScreen* RegionScreen() const {
        cIKWWin* screen = Screen();
        cJNAutoRefCount<cIKWUnknown> face;
        if (screen == nullptr || !screen->QueryInterface(kIVX9WinRegionScreenIID, face.AsPPVoidParam()))
            return nullptr;
        return static_cast<cVX9WinRegionScreen*>(screen);
    }
    // The centre of a window on the screen.
    static std::pair<int, int> Centre(cIKWWin* window) {
        int32 x = window->GetW() / 2, y = window->GetH() / 2;
        window->WindowToScreenCoordinates(x, y);
        return {x, y};
    }

    GameFolder folder;
    std::optional<StartedApp> game;
    cVX9PlatformInput input{[] { return false; }};
};

TEST_F(RegionPlay, AFoundedCitySavedFromItsViewShowsItsThumbnailBackInTheRegion) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    Start();
    // The intro, then the splash, each left with a click.
    ASSERT_TRUE(Until([&] {
        if (RegionScreen() != nullptr)
            return true;
        Click(20, 20);
        return RegionScreen() != nullptr;
    }));
    cVX9WinRegionScreen* region = RegionScreen();
    cVX9Nation* nation = VX9GetNation();
    ASSERT_NE(nation, nullptr);
    ASSERT_NE(nation->ActiveRegion(), nullptr) << "the default region written into a fresh Regions folder";
    const std::string regionFolder = nation->ActiveRegion()->Folder();

    // A small tile of the bottom row: picked with a click, then founded on.
    const sVX9RegionTileEntry* tile = nullptr;
    for (const sVX9RegionTileEntry& e : nation->ActiveRegion()->Tiles())
        if (e.tile.size == 1 && tile == nullptr)
            tile = &e;
    ASSERT_NE(tile, nullptr);
    const int32 tileX = tile->tile.x, tileZ = tile->tile.z;
    const cJNRect rect = region->TileRect(*tile);
    int32 x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    region->WindowToScreenCoordinates(x, y);
    Click(x, y);
    ASSERT_EQ(region->Selected(), tile);
    EXPECT_EQ(region->PanelText(kVX9RegionCityText), "Empty tile");
    cIKWWin* found = region->GetChildWindowFromIDRecursive(kVX9RegionFoundButton);
    ASSERT_NE(found, nullptr);
    const auto [fx, fy] = Centre(found);
    Click(fx, fy);
    // The city view: a city of the tile's size, shown by the city screen.
    ASSERT_TRUE(Until([&] { return game->app->GetCity() != nullptr; }));
    ASSERT_NE(Screen(), nullptr);
    void* view = nullptr;
    EXPECT_TRUE(Screen()->QueryInterface(kIVX9View3DWinIID, &view)) << "the city view is the screen";
    if (view != nullptr)
        static_cast<cIVX9View3DWin*>(view)->Release();
    EXPECT_EQ(game->app->GetCity()->CellCountX(), 64);
    ASSERT_NE(game->app->GetRegionalCity(), nullptr);
    const uint32 serial = game->app->GetCity()->GetCitySerialNumber();
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(game->app->GetRegionalCity()->GetCitySerialNumber(), serial);

    ControlKey(SDL_SCANCODE_S);
    cJNString saved;
    game->app->GetCity()->GetCitySaveFilePath(saved);
    ASSERT_NE(saved.Strlen(), 0u) << "Control-S saved the city";
    EXPECT_EQ(std::filesystem::path(saved.str()).parent_path().string() + "/", regionFolder);
    EXPECT_TRUE(std::filesystem::exists(saved.str()));

    ControlKey(SDL_SCANCODE_R);
    ASSERT_TRUE(Until([&] { return RegionScreen() != nullptr; }));
    EXPECT_EQ(game->app->GetCity(), nullptr);
    region = RegionScreen();
    const sVX9RegionTileEntry* again = nation->ActiveRegion()->TileAt(tileX, tileZ);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->state, eVX9TileState::kCity);
    EXPECT_TRUE(region->HasThumbnail(*again)) << "the tile shows the city's own picture";
    EXPECT_EQ(again->slot->GetCitySerialNumber(), serial);
    Stop();

    // A fresh start over the same folders finds the city on its tile again.
    Start();
    ASSERT_TRUE(Until([&] {
        Click(20, 20);
        return RegionScreen() != nullptr;
    }));
    nation = VX9GetNation();
    ASSERT_NE(nation, nullptr);
    const sVX9RegionTileEntry* reopened = nation->ActiveRegion()->TileAt(tileX, tileZ);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->state, eVX9TileState::kCity);
    EXPECT_EQ(reopened->slot->GetCitySerialNumber(), serial);
    EXPECT_TRUE(RegionScreen()->HasThumbnail(*reopened));
    Stop();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
