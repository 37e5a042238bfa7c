// Stand-ins for what a placeable object reaches: a renderer that writes down every insertion and
// removal (and can refuse insertions), and a terrain whose view has one overlay manager keeping an
// enabled switch per overlay. Both are installed in the QP pointers for the fixture's life.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace placetest {

#define PLACETEST_STATIC_REFS                                                                                          \
    uint32 AddRef() override { return 2; }                                                                             \
    uint32 Release() override { return 1; }

class LogRenderer final : public cIVX93DRender {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PLACETEST_STATIC_REFS
    bool IsModelInserted(cIKWUnknown* model) const override {
        for (cIKWUnknown* m : inserted)
            if (m == model)
                return true;
        return false;
    }
    bool InsertModel(cIKWUnknown* model) override {
        log.push_back("insert " + Name(model));
        if (refuse)
            return false;
        inserted.push_back(model);
        return true;
    }
    bool RemoveModel(cIKWUnknown* model) override {
        log.push_back("remove " + Name(model));
        for (auto it = inserted.begin(); it != inserted.end(); ++it)
            if (*it == model) {
                inserted.erase(it);
                return true;
            }
        return false;
    }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return 4; }
    void ForceFullRedraw() override {}
    bool PackRenderState(const int32[14], uint64&) override { return false; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return 4; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }

    std::string Name(cIKWUnknown* model) const {
        auto it = names.find(model);
        return it == names.end() ? "?" : it->second;
    }
    std::map<cIKWUnknown*, std::string> names;
    std::vector<cIKWUnknown*> inserted;
    std::vector<std::string> log;
    bool refuse = false;
};

class Overlays final : public cILNDOverlayManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PLACETEST_STATIC_REFS
    using cILNDOverlayManager::AddDecal;
    uint32 AddDecal(const cKWPersistResourceKey&, const float[2], float, float) override { return kLNDNoOverlay; }
    bool DecalInfo(uint32, cDecalInfo*) const override { return false; }
    bool UpdateDecalInfo(uint32, const cDecalInfo&) override { return false; }
    bool SetOverlayEnabled(uint32 id, bool on) override {
        enabled[id] = on;
        ++switches;
        return true;
    }
    bool SetOverlayAlpha(uint32, float) override { return false; }
    bool RemoveOverlay(uint32 id) override {
        removed.push_back(id);
        return enabled.erase(id) != 0;
    }
    std::map<uint32, bool> enabled;
    std::vector<uint32> removed;
    int switches = 0;
};

class OverlayTerrain final : public cILNDTerrainView, public cILNDTerrain {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    bool QueryInterface(uint32, void**) override { return false; }
    PLACETEST_STATIC_REFS
    bool Init(cILNDTerrain*) override { return true; }
    bool Shutdown() override { return true; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    cILNDTerrainView* GetView() const override { return const_cast<OverlayTerrain*>(this); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type == kStaticOverlay ? &overlays : nullptr;
    }
    mutable Overlays overlays;
};

// Installs both for its life.
struct PlaceableWorld {
    PlaceableWorld() {
        QP::spRenderer = &renderer;
        QP::spTerrain = &terrain;
    }
    ~PlaceableWorld() {
        QP::spRenderer = nullptr;
        QP::spTerrain = nullptr;
    }
    LogRenderer renderer;
    OverlayTerrain terrain;
};

} // namespace placetest
