// The terrain tests' world: the properties' in-memory resources (tuning exemplars, brushes, texture
// infos and the terrain ini are stored there before the terrain starts), message server 2 with a log
// of what the terrain posts, a city that gives the size, and a terrain with its surface water, made
// and started by Start(). A recording stand-in for the terrain view, a fake falloff texture source
// and a fake dialogs seam are at hand for the tests that need them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "props/props_world.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "terrain/city_terrain.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace terraintest {

// Keeps every message posted to it: type and the four data words.
struct Posted {
    uint32 type, d1, d2, d3, d4;
    bool operator==(const Posted&) const = default;
};

class PostLog : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        seen.push_back({m->GetType(), m->GetData1(), m->GetData2(), m->GetData3(), m->GetData4()});
        return true;
    }
    std::vector<Posted> OfType(uint32 type) const {
        std::vector<Posted> out;
        for (const Posted& p : seen)
            if (p.type == type)
                out.push_back(p);
        return out;
    }
    std::vector<Posted> seen;
};

// A view that records what the terrain tells it; `variants` textures of every base texture.
class RecordingView : public cILNDTerrainView {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kILNDTerrainViewIID)
            return false;
        *out = static_cast<cILNDTerrainView*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type == kStaticOverlay ? overlays : nullptr;
    }
    bool Init(cILNDTerrain*) override { return ++inits, true; }
    void SetTriangleIndicesForCell(uint32 z, uint32 x) override { cellsRetriangulated.emplace_back(x, z); }
    uint32 GetTextureVariantCount(uint32, uint32) const override { return variants; }
    using cILNDTerrainView::MarkSelected;
    bool MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32, bool) override {
        selected = marked = cells;
        return true;
    }
    void ClearCurrentSelections() override { selected.clear(), ++clears; }
    // The vertices the terrain asked to have relit since the last `lightingAsked.clear()`.
    void SetLightingUpdateRect(const LNDRect& rect) override { lightingAsked.Union(rect); }
    uint32 refs = 1;
    uint32 variants = 0;
    int inits = 0, clears = 0;
    cILNDOverlayManager* overlays = nullptr;
    std::vector<std::pair<uint32, uint32>> cellsRetriangulated;
    std::vector<std::pair<int32, int32>> selected, marked;
    LNDRect lightingAsked = LNDRect::Empty();
};

// View utilities that answer only the camera's zoom and rotation.
class FakeViewUtilities final : public cIVX9ViewUtilities {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    void GetZoomAndRotation(int32& z, int32& r) const override { z = zoom, r = rotation; }
    void UpdateCameraPosition(cVX9CameraControl*) override {}
    void GetCityCornerPosition(int32, cY3DVector3& out) const override { out = cY3DVector3(); }
    bool IsPointInViewFrustum(const float*) const override { return true; }
    int32 zoom = 0, rotation = 0;
};

// Falloff textures by instance.
class FakeFalloffTextures : public cILNDFalloffTextures {
public:
    bool Load(uint32 instance, tLNDFalloffTexture& out) override {
        const auto found = textures.find(instance);
        if (found == textures.end())
            return false;
        out = found->second;
        return true;
    }
    // A w x h texture of one texel value.
    void Flat(uint32 instance, uint32 w, uint32 h, uint8 value) {
        textures[instance] = {w, h, std::vector<uint8>(size_t(w) * h, value)};
    }
    std::map<uint32, tLNDFalloffTexture> textures;
};

class TerrainWorld : public propstest::PropsWorld, public CityTerrain {
protected:
    TerrainWorld() {
        cLNDTerrain::StaticShutdown();
        LNDResetTuning();
        LNDSetTerrainSeed(0x5EED1234);
        QP::spMS2 = server;
        server->AddNotification(&posts, 0);
    }
    ~TerrainWorld() override {
        StopCityTerrain();
        server->RemoveNotification(&posts, 0);
        QP::spMS2 = nullptr;
        cLNDTerrain::StaticShutdown();
        LNDResetTuning();
        LNDClearTerrainSeed();
        LNDSetFalloffTextures(nullptr);
        LNDSetTerrainDialogs(nullptr);
        LNDSetSoundEvents(nullptr);
    }

    // A city of `cellsX` x `cellsZ` cells and its terrain, started (a new, flat terrain).
    void Start(int32 cellsX = 16, int32 cellsZ = 16) {
        StopCityTerrain();
        EXPECT_TRUE(MakeCityTerrain(cellsX, cellsZ));
        ASSERT_TRUE(terrain->Init());
    }
    // Gives the started terrain the recording view.
    void WithView() { terrain->SetView(&view); }

    // Stores an exemplar from its text form's property lines.
    void StoreExemplar(const cKWPersistResourceKey& key, const std::string& properties, uint32 count) {
        // The text form's lines end in "\r\n".
        std::string text = "EQZT1###\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\nPropCount=0x" +
                           Hex(count) + "\n" + properties;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, "\r");
        // Parsed from the text form once, then kept in the binary form the game's packer writes.
        Store(key, Raw(text));
        cJNAutoRefCount<cIVXResExemplar> parsed = LoadExemplar(key);
        ASSERT_TRUE(parsed) << properties;
        cJNAutoRefCount<cIKWPersistResource> resource;
        ASSERT_TRUE(parsed->QueryInterface(kIKWPersistResourceIID, resource.AsPPVoidParam()));
        Store(key, Bytes(*resource));
    }
    static std::string Hex(uint32 v) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%08X", v);
        return buffer;
    }

    // Reads ini text as the terrain ini file.
    static void Ini(const std::string& text) { cLNDTerrain::ReadTerrainIniText(text.data(), text.size()); }

    // Flat ground at h everywhere; the water reset to the sea level.
    void Flat(float h) {
        for (int32 i = 0; i < terrain->VertexTotal(); ++i)
            terrain->Vertex(i).altitude = h;
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();
    }
    // The ground of a 2 x 2 city rising towards its far corner (60 to 120); the water reset to the
    // sea level.
    void Hills() {
        for (int32 z = 0; z <= 2; ++z)
            for (int32 x = 0; x <= 2; ++x)
                Alt(x, z) = 60.0f + 10.0f * float(x + 2 * z);
        water->ResetWaterToSeaLevel(terrain->CityRect());
    }
    float& Alt(int32 x, int32 z) { return terrain->Vertex(terrain->GetVertIndex(x, z)).altitude; }
    float& DepthAt(int32 x, int32 z) { return water->Records()[size_t(terrain->GetVertIndex(x, z))].depth; }
    uint16& FlagsAt(int32 x, int32 z) { return terrain->Vertex(terrain->GetVertIndex(x, z)).flags; }
    std::vector<float> Altitudes() const {
        std::vector<float> out;
        for (const tLNDVertexInfo& v : terrain->Vertices())
            out.push_back(v.altitude);
        return out;
    }

    RecordingView view;
    PostLog posts;
};

} // namespace terraintest
