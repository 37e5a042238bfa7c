#include "app/commands/app_command_services.h"

#include <cmath>
#include <vector>

#include "app/city_view/city_camera.h"
#include "app/commands/command_window_services.h"
#include "app/game/vx9_game_utilities.h"
#include "app/vx9_app.h"
#include "app/win_vx9_app.h"
#include "city/city/vx9_city_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/command_set_services.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "render/camera/vx9_camera_control.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

class cAppSide final : public cIKWCommandApp {
public:
    explicit cAppSide(cVX9App& app) : mApp(app) {}

    void GetDirectory(eDirectory which, cJNString& out) const override {
        out.FromChar("");
        switch (which) {
        case kApp:
            mApp.GetAppDirectory(out);
            break;
        case kData:
            mApp.GetDataDirectory(out, -1);
            break;
        case kUserData:
            mApp.GetUserDataDirectory(out);
            break;
        case kPlugin:
            mApp.GetPluginDirectory(out);
            break;
        case kUserPlugin:
            mApp.GetUserPluginDirectory(out);
            break;
        case kRegions:
            mApp.GetRegionsDirectory(out);
            break;
        case kMyVell:
            mApp.GetMyVellDirectory(out);
            break;
        case kAlbum:
            mApp.GetAlbumDirectory(out);
            break;
        case kTestScripts:
            mApp.GetTestScriptDirectory(out);
            break;
        case kTemp:
            mApp.GetTempDirectory(out);
            break;
        }
    }
    int32 GetAppState() const override { return static_cast<int32>(mApp.GetAppState()); }
    // The frame counter and rate are the game window's; without it both are 0.
    uint32 GetFrameCount() const override {
        return QP::spWinVX9App != nullptr ? QP::spWinVX9App->GetFrameCount() : 0;
    }
    float GetFrameRate() const override {
        return QP::spWinVX9App != nullptr ? QP::spWinVX9App->GetFrameRate() : 0.0f;
    }
    bool GetPopupModalDialogsSafe() const override { return VX9GetPopupModalDialogsSafe(); }
    bool GetPopupModalDialogsEnabled() const override { return mApp.GetPopupDialogsEnabled(); }
    void SetPopupModalDialogsEnabled(bool enabled) override { mApp.SetPopupDialogsEnabled(enabled); }

private:
    cVX9App& mApp;
};

// The records as the resource manager finds them: the first segment that holds the key.
class cResourcesSide final : public cIKWCommandResources {
public:
    uint32 GetRecordSize(uint32 type, uint32 group, uint32 instance) const override {
        cJNAutoRefCount<cIKWPersistDBSegment> segment = Find(type, group, instance);
        if (!segment)
            return 0;
        const uint32 size = segment->GetRecordSize(cKWPersistResourceKey(type, group, instance));
        return size == kJNInvalidSize ? 0 : size;
    }
    bool ReadRecord(uint32 type, uint32 group, uint32 instance, std::string& out) const override {
        out.clear();
        const cKWPersistResourceKey key(type, group, instance);
        cJNAutoRefCount<cIKWPersistDBSegment> segment = Find(type, group, instance);
        if (!segment)
            return false;
        const uint32 size = segment->GetRecordSize(key);
        if (size == kJNInvalidSize)
            return false;
        out.resize(size);
        uint32 got = size;
        if (size != 0 && (segment->ReadRecord(key, out.data(), got) == kJNInvalidSize || got != size)) {
            out.clear();
            return false;
        }
        return true;
    }

private:
    static cJNAutoRefCount<cIKWPersistDBSegment> Find(uint32 type, uint32 group, uint32 instance) {
        cJNAutoRefCount<cIKWPersistDBSegment> segment;
        cJNAutoRefCount<cIKWPersistResourceManager> rm;
        cIKWFrameWork* fw = JNGetFramework();
        if (fw != nullptr && fw->GetSystemService(kKWPersistResourceManagerServiceID,
                                                  kIKWPersistResourceManagerIID, rm.AsPPVoidParam()))
            rm->FindDBSegment(cKWPersistResourceKey(type, group, instance), segment.AsPPTypeParam());
        return segment;
    }
};

class cCheatsSide final : public cIKWCommandCheats {
public:
    explicit cCheatsSide(cVX9App& app) : mApp(app) {}
    bool DoDefaultCheatCodeProcessing(const cJNString& text, uint32& id) override {
        id = 0;
        cIKWCheatCodeManager* cheats = mApp.GetCheatCodeManager();
        return cheats != nullptr && cheats->DoDefaultCheatCodeProcessing(text, id);
    }

private:
    cVX9App& mApp;
};

class cCitySide final : public cIKWCommandCity {
public:
    int32 GetCellCountX() const override { return mCity != nullptr ? mCity->CellCountX() : 0; }
    int32 GetCellCountZ() const override { return mCity != nullptr ? mCity->CellCountZ() : 0; }
    cIKWCommandNetworkTool* GetNetworkTool(int32) override { return nullptr; }
    bool HasLotConfiguration(uint32) const override { return false; }
    bool PlaceLot(uint32, float, float, float, int32, bool, VX9Rect<int32>&) override { return false; }

    cIVX9City* mCity = nullptr;
};

// The open city's ground, as the tool commands lay their points on it.
class cTerrainSide final : public cIKWCommandTerrain {
public:
    float GetAltitude(float x, float z) const override {
        return QP::spTerrain != nullptr ? QP::spTerrain->GetAltitude(x, z) : 0.0f;
    }
};

// The city view's camera control and the renderer's projection into the viewport.
class cCameraSide final : public cIKWCommandCamera {
public:
    void GetViewTargetPosition(float& x, float& y, float& z) const override {
        x = y = z = 0.0f;
        if (const cVX9CameraControl* control = VX9CityCameraControl()) {
            const cY3DVector3& target = control->GetViewTargetPosition();
            x = target.x, y = target.y, z = target.z;
        }
    }
    bool SetViewTargetPosition(float x, float y, float z) override {
        cVX9CameraControl* control = VX9CityCameraControl();
        return control != nullptr && !std::isnan(x) && !std::isnan(y) && !std::isnan(z) &&
               control->SetViewTargetPosition(cY3DVector3(x, y, z));
    }
    void ProjectPointToViewportCoordinates2D(float point[3]) const override { VX9ProjectToViewport2D(point); }
};

} // namespace

struct cVX9AppCommandServices::Sides {
    explicit Sides(cVX9App& app) : appSide(app), cheats(app) {}
    cAppSide appSide;
    cResourcesSide resources;
    cCheatsSide cheats;
    cCitySide city;
    cVX9CommandWindowManager windows;
    cVX9CommandInput input;
    cTerrainSide terrain;
    cCameraSide camera;
};

cVX9AppCommandServices::cVX9AppCommandServices(cVX9App& app) : mSides(std::make_unique<Sides>(app)) {}

cVX9AppCommandServices::~cVX9AppCommandServices() {
    Remove();
}

void cVX9AppCommandServices::Install() {
    cKWCommandSetServices services = KWGetCommandSetServices();
    services.app = &mSides->appSide;
    services.resources = &mSides->resources;
    services.cheats = &mSides->cheats;
    services.windowManager = &mSides->windows;
    services.input = &mSides->input;
    KWSetCommandSetServices(services);
}

void cVX9AppCommandServices::Remove() {
    cKWCommandSetServices services = KWGetCommandSetServices();
    bool changed = false;
    // Each side that is still ours is taken out; another's stays.
    const auto withdraw = [&changed](auto*& slot, auto* mine) {
        if (slot == mine) {
            slot = nullptr;
            changed = true;
        }
    };
    withdraw(services.app, &mSides->appSide);
    withdraw(services.resources, &mSides->resources);
    withdraw(services.cheats, &mSides->cheats);
    withdraw(services.city, &mSides->city);
    withdraw(services.windowManager, &mSides->windows);
    withdraw(services.input, &mSides->input);
    withdraw(services.terrain, &mSides->terrain);
    withdraw(services.camera, &mSides->camera);
    mSides->city.mCity = nullptr;
    if (changed)
        KWSetCommandSetServices(services);
}

void cVX9AppCommandServices::SetCity(cIVX9City* city) {
    cKWCommandSetServices services = KWGetCommandSetServices();
    const cKWCommandSetServices before = services;
    mSides->city.mCity = city;
    // The terrain and the camera are there while the running city has them; they go with it.
    const auto side = [city](auto*& slot, auto* mine, bool present) {
        if (city != nullptr && present)
            slot = mine;
        else if (slot == mine)
            slot = nullptr;
    };
    side(services.city, &mSides->city, true);
    side(services.terrain, &mSides->terrain, QP::spTerrain != nullptr);
    side(services.camera, &mSides->camera, VX9CityCameraControl() != nullptr);
    if (services.city != before.city || services.terrain != before.terrain ||
        services.camera != before.camera)
        KWSetCommandSetServices(services);
}
