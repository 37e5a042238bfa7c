// The prop timer tests' world: the developer's world with a real occupant manager, real prop
// occupants filed in it, and stand-ins for the city view's effect triggers, the lighting and the
// terrain.
#pragma once

#include <functional>
#include <map>

#include "city/clock/vx9_24_hour_clock.h"
#include "occupants/developer/developer_world.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/neutral_lighting.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace devtest {

class TestView final : public cIVX9View3DWin {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override {
        return AnswerOnly(this, iid, kIVX9View3DWinIID, out);
    }
    bool GetGlobalEffectTriggerState(uint32 id) const override {
        const auto it = triggers.find(id);
        return it != triggers.end() && it->second;
    }
    std::map<uint32, bool> triggers;
};

class TestLighting final : public occtest::NeutralLighting {
public:
    DEVTEST_FIXED_LIFETIME
    bool QueryInterface(uint32 iid, void** out) override { return false; }
    bool IsNight() const override { return night(); }
    std::function<bool()> night = [] { return false; };
};

class TestTerrain final : public cILNDTerrain {
public:
    DEVTEST_FIXED_LIFETIME
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    bool QueryInterface(uint32 iid, void** out) override { return false; }
    float GetAltitude(float, float) const override { return altitude; }
    float GetWaterLevel(float, float) const override { return water; }
    float altitude = 10.0f;
    float water = 0.0f;
};

// A property setter for a prop about to be placed.
using PropSetup = std::function<void(cIVXPropertyHolder*)>;

class TimersWorld : public DeveloperWorld {
public:
    TimersWorld() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(16.0f * kCells, 16.0f * kCells);
        manager->Init();
        QP::spOccupantManager = manager;
        QP::spView3D = &view;
        QP::spLightingManager = &lighting;
        QP::spTerrain = &terrain;
    }
    ~TimersWorld() override {
        developer->Shutdown();
        placed.clear();
        Deliver();
        QP::spOccupantManager = nullptr;
        QP::spView3D = nullptr;
        QP::spLightingManager = nullptr;
        QP::spTerrain = nullptr;
        manager->Shutdown();
        manager->Release();
        Deliver();
    }

    // A real prop of `type` centred on (x, z), with its properties set by `setup`, filed in the
    // occupant manager; the insertion is delivered to the developer.
    cVX9PropOccupant* Place(float x, float z, const PropSetup& setup = {}, uint32 type = 0x5000,
                            float y = 0.0f) {
        cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
        prop->SetPropType(type);
        const float lo[3] = {x - 1.0f, y, z - 1.0f}, hi[3] = {x + 1.0f, y + 2.0f, z + 1.0f};
        prop->SetBoundingBox(lo, hi);
        if (setup)
            setup(prop->AsPropertyHolder());
        EXPECT_TRUE(prop->PlaceInOccupantManager(true));
        placed.push_back(prop);
        Deliver();
        return prop;
    }
    void Unplace(cVX9PropOccupant* prop) {
        prop->PlaceInOccupantManager(false);
        Deliver();
    }

    // One animation tick of `ms` milliseconds, as the tick manager hands it out.
    bool Tick(uint32 ms) { return developer->DoMessage(MakeMessage(kVX9MessageAnimationTick, 0, ms * 1000)); }
    bool Send(uint32 type, uint32 d1 = 0, uint32 d2 = 0, uint32 d3 = 0, uint32 d4 = 0) {
        return developer->DoMessage(MakeMessage(type, d1, d2, d3, d4));
    }

    cVX9OccupantManager* manager = nullptr;
    TestView view;
    TestLighting lighting;
    TestTerrain terrain;
    std::vector<cJNAutoRefCount<cVX9PropOccupant>> placed;
};

inline PropSetup NightChange() {
    return [](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyNightChange, uint8(1));
    };
}
inline PropSetup TimeOfDay(float from, float to) {
    return [=](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyTimeOfDayWindow, std::vector<float>{from, to});
    };
}
inline PropSetup Trigger(uint32 id) {
    return
        [=](cIVXPropertyHolder* h) { cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyEffectTrigger, id); };
}
inline PropSetup Power() {
    return
        [](cIVXPropertyHolder* h) { cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyPowerDependent, true); };
}
inline PropSetup DateWindow(uint32 period, uint32 duration, uint8 month, uint8 day) {
    return [=](cIVXPropertyHolder* h) {
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateWindow, std::vector<uint32>{period});
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateDuration, duration);
        cVXPropertyHelp::SetPropertyValue(h, kVX9PropertyDateStart, std::vector<uint8>{month, day});
    };
}
inline PropSetup Both(PropSetup a, PropSetup b) {
    return [=](cIVXPropertyHolder* h) {
        a(h);
        b(h);
    };
}

} // namespace devtest
