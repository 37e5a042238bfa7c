// A viewed city for the cell tools' tests, and the player's mouse and keyboard pushed into SDL's
// queue and run through the platform's input: presses, moves and keys, and window points over
// cells a chosen distance apart.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/city_life/city_app_fixture.h"
#include "app/platform/platform_input.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "view/vx9_view3d_win.h"
#include "view/vx9_view_input_control_interface.h"

namespace cityviewtools {

class CityViewToolDrag : public citylife::CityAppTest {
protected:
    void SetUp() override {
        // Zoning's tuning, the budget, the tools' texts and the view's keys.
        for (const char* name : {"Development.dat", "Simulation.dat", "Networks.dat", "UI.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
        citylife::CityAppTest::TearDown();
    }

    // The viewed, established city and the tool its start switch took (of the id); null when
    // either is missing.
    template <typename Tool> Tool* StartedTool(cVX9View3DWin*& view, uint32 id) {
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        if (city == nullptr || QP::spRenderer == nullptr)
            return nullptr;
        city->SetEstablished(true);
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
            Run(1);
        Run(2);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        view = static_cast<cVX9View3DWin*>(QP::spView3D);
        cIVX9ViewInputControl* top = view != nullptr ? view->GetCurrentViewInputControl() : nullptr;
        return top != nullptr && top->GetID() == id ? static_cast<Tool*>(top) : nullptr;
    }
    void Feed(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
    }
    void Move(int x, int y, Uint32 buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = buttons;
        Feed(e);
    }
    void Key(SDL_Scancode scan) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scan;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scan);
            Feed(e);
        }
    }

    static bool CellUnder(cVX9View3DWin* view, int x, int y, VX9Point<int32>& cell) {
        float p[3] = {0, 0, 0};
        if (!view->PickTerrain(x, y, p, false))
            return false;
        cell = VX9Point<int32>(int32(std::floor(p[0] / 16.0f)), int32(std::floor(p[2] / 16.0f)));
        return true;
    }
    // The view's middle, and a window point around it over a cell `across` x `down` cells away.
    static bool Corners(cVX9View3DWin* view, int (&from)[2], int (&to)[2], VX9Point<int32>& a, VX9Point<int32>& b,
                        int across, int down) {
        from[0] = view->GetW() / 2;
        from[1] = view->GetH() / 2;
        if (!CellUnder(view, from[0], from[1], a))
            return false;
        for (int r = 4; r < 600; r += 2)
            for (int step = 0; step < 64; ++step) {
                const double angle = step * 2 * 3.14159265358979 / 64;
                to[0] = from[0] + int(std::lround(r * std::cos(angle)));
                to[1] = from[1] + int(std::lround(r * std::sin(angle)));
                if (CellUnder(view, to[0], to[1], b) && std::abs(b.x - a.x) == across && std::abs(b.y - a.y) == down)
                    return true;
            }
        return false;
    }

    cVX9PlatformInput input{[] { return false; }};
};

} // namespace cityviewtools
