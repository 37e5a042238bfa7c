// A small city for the occupant kinds' tests: the real occupant manager over a 64 x 64 cell city,
// and stand-ins for the services the kinds reach through their seams (terrain heights, lots with
// their manager and edge geometry, the wall types of the building development simulator, the
// renderer, texture bindings and the flora simulator). Each stand-in answers from plain data the
// test sets; the fixture installs them and takes them all away again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "develop/interfaces/vx9_building_development_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_developer_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/neutral_lighting.h"
#include "occupants/occupant_world.h"
#include "occupants/test_placeable.h"
#include "occupants/vx9_placeable_object.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "props/vx_exemplar_property_holder.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "sim/services/vx9_flora_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/io/kw_stream.h"

namespace occtest {

// Objects the test owns: references are counted but never free them.
template <typename Face> class Static : public Face {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 refs = 0;
};

// Ground heights by vertex; `flat` everywhere else.
class FakeTerrain : public Static<cILNDTerrain> {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetAltitudeAtVertex;
    using cILNDTerrain::GetWaterLevel;
    float GetAltitude(float x, float z) const override { return flat; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const override {
        auto it = vertices.find({x, z});
        out = it == vertices.end() ? flat : it->second;
        return true;
    }
    // In the terrain's corner order: (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z).
    bool GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const override {
        const int32 cx = static_cast<int32>(x), cz = static_cast<int32>(z);
        return GetAltitudeAtVertex(cx, cz, out[0]) && GetAltitudeAtVertex(cx, cz + 1, out[1]) &&
               GetAltitudeAtVertex(cx + 1, cz + 1, out[2]) && GetAltitudeAtVertex(cx + 1, cz, out[3]);
    }
    float flat = 0.0f;
    std::map<std::pair<int32, int32>, float> vertices;
};

class FakeConfiguration : public Static<cIVX9LotConfiguration> {
public:
    const std::vector<cVX9LotConfigurationObject>* GetLotConfigurationObjectArray() const override {
        return nullptr;
    }
    void GetRetainingWallIDArray(std::vector<uint32>& out) const override { out = wallTypes; }
    std::vector<uint32> wallTypes;
};

inline constexpr uint32 kTestLotCLSID = 0x7E57107F;

// A lot over a cell rectangle; also a saved-city object, so that walls can store it.
class FakeLot final : public cIVX9Lot, public cIKWSerializable {
public:
    FakeLot() = default;
    FakeLot(int32 x0, int32 z0, int32 x1, int32 z1, float altitude, bool levelled)
        : rect(x0, z0, x1, z1), altitude(altitude), flags(levelled ? kVX9LotFlagLevelled : 0) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9LotIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9Lot*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0 && owned) {
            delete this;
            return 0;
        }
        return refs;
    }
    void GetLocation(int32& x, int32& z) const override {
        x = rect.left;
        z = rect.top;
    }
    void GetSize(int32& width, int32& depth) const override {
        width = rect.right - rect.left + 1;
        depth = rect.bottom - rect.top + 1;
    }
    uint32 GetState() const override { return state; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return configuration; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = rect;
        return true;
    }
    float GetAltitude() const override { return altitude; }
    uint32 GetFlags() const override { return flags; }
    void SetFlags(uint32 f) override { flags = f; }

    bool Write(cIKWOStream& s) const override {
        s.SetSint32(rect.left);
        s.SetSint32(rect.top);
        s.SetSint32(rect.right);
        s.SetSint32(rect.bottom);
        s.SetFloat32(altitude);
        s.SetUint32(flags);
        return !s.GetError();
    }
    bool Read(cIKWIStream& s) override {
        return s.GetSint32(rect.left) && s.GetSint32(rect.top) && s.GetSint32(rect.right) &&
               s.GetSint32(rect.bottom) && s.GetFloat32(altitude) && s.GetUint32(flags);
    }
    uint32 GetKWCLSID() const override { return kTestLotCLSID; }

    VX9Rect<int32> rect;
    float altitude = 0.0f;
    uint32 flags = 0;
    uint32 state = kVX9LotStateOccupied;
    cIVX9LotConfiguration* configuration = nullptr;
    uint32 refs = 0;
    bool owned = false; // made by the object model: freed at its last release
};

// Lots by cell over a square city, with the zone developer's edge geometry.
class FakeLots : public Static<cIVX9LotManager> {
public:
    cIVX9Lot* GetLot(int32 x, int32 z, bool locationOnly) const override {
        for (FakeLot* lot : lots) {
            const VX9Rect<int32>& r = lot->rect;
            if (x >= r.left && x <= r.right && z >= r.top && z <= r.bottom &&
                (!locationOnly || (x == r.left && z == r.top)))
                return lot;
        }
        return nullptr;
    }
    std::vector<FakeLot*> lots;
};

class FakeZones : public Static<cIVX9ZoneDeveloper> {
public:
    explicit FakeZones(const FakeLots& lots, int32 citySize) : mLots(lots), mSize(citySize) {}
    void GetLotsSurroundingLot(const cIVX9Lot* lot, std::list<cIVX9Lot*>& out, int32 mask) const override {
        VX9Rect<int32> r;
        lot->GetBoundingRect(r);
        std::set<cIVX9Lot*> seen;
        for (int32 e = 0; e < 4; ++e) {
            VX9Rect<int32> n;
            if (!(mask & (1 << e)) || !GetNeighborCellsAtEdgeOfLot(r, 1 << e, n))
                continue;
            for (int32 x = n.left; x <= n.right; ++x)
                for (int32 z = n.top; z <= n.bottom; ++z)
                    if (cIVX9Lot* other = mLots.GetLot(x, z, false); other && other != lot && seen.insert(other).second) {
                        other->AddRef();
                        out.push_back(other);
                    }
        }
    }
    bool GetNeighborCellsAtEdgeOfLot(const VX9Rect<int32>& r, int32 mask, VX9Rect<int32>& out) const override {
        out = mask == 1   ? VX9Rect<int32>(r.left, r.top - 1, r.right, r.top - 1)
              : mask == 2 ? VX9Rect<int32>(r.right + 1, r.top, r.right + 1, r.bottom)
              : mask == 4 ? VX9Rect<int32>(r.left, r.bottom + 1, r.right, r.bottom + 1)
                          : VX9Rect<int32>(r.left - 1, r.top, r.left - 1, r.bottom);
        if (out.left < 0 || out.top < 0 || out.right >= mSize || out.bottom >= mSize) {
            out = VX9Rect<int32>(0, 0, -1, -1);
            return false;
        }
        return true;
    }
    void GetVerticesAtEdgeOfLot(const VX9Rect<int32>& r, int32 mask, VX9Rect<int32>& out) const override {
        out = mask == 1   ? VX9Rect<int32>(r.left, r.top, r.right + 1, r.top)
              : mask == 2 ? VX9Rect<int32>(r.right + 1, r.top, r.right + 1, r.bottom + 1)
              : mask == 4 ? VX9Rect<int32>(r.left, r.bottom + 1, r.right + 1, r.bottom + 1)
                          : VX9Rect<int32>(r.left, r.top, r.left, r.bottom + 1);
    }

private:
    const FakeLots& mLots;
    int32 mSize;
};

// Wall types and their exemplars; counts the loads.
class FakeBuildingDevelopment : public Static<cIVX9BuildingDevelopmentSimulator> {
public:
    bool LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall, uint32 type) override;
    const cVX9BuildingProfile& GetBuildingProfile(uint32) const override { return profile; }
    cVX9BuildingProfile profile;
    std::map<uint32, cIVXResExemplar*> exemplars;
    std::vector<uint32> loads;
};

class FakeRenderer : public Static<cIVX93DRender> {
public:
    bool IsModelInserted(cIKWUnknown* m) const override { return inserted.count(m) != 0; }
    bool InsertModel(cIKWUnknown* m) override { return inserted.insert(m).second; }
    bool RemoveModel(cIKWUnknown* m) override { return inserted.erase(m) != 0; }
    bool MoveModel(cIKWUnknown* m) override {
        ++moves;
        return true;
    }
    bool ChangeModel(cIKWUnknown* m, int32 what) override {
        ++changes;
        return what == 2;
    }
    int32 GetZoom() const override { return zoom; }
    void ForceFullRedraw() override {}
    // The walls and lot textures insert no direct models and draw nothing themselves.
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    bool PackRenderState(const int32*, uint64&) override { return false; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return zoom; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    std::set<cIKWUnknown*> inserted;
    int moves = 0, changes = 0;
    int32 zoom = 0;
};

class FakeLighting : public Static<occtest::NeutralLighting> {
public:
    using occtest::NeutralLighting::GetColor;
    void GetColor(const cY3DVector3& position, const cY3DVector3& normal, uint8& r, uint8& g, uint8& b) override {
        r = 10;
        g = 20;
        b = 30;
    }
};

// Texture instances that exist, with their frame counts and alpha.
class FakeTextures : public Static<cIY3DTextureBindingFactory> {
public:
    struct Binding : Static<cY3DTextureBinding> {
        cY3DTextureBindingInfo info;
    };
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        auto it = textures.find(key.mInstance);
        if (it == textures.end())
            return false;
        it->second.AddRef();
        *out = &it->second;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding* binding, cY3DTextureBindingInfo* out) const override {
        *out = static_cast<const Binding*>(binding)->info;
        return true;
    }
    // Bindings sort by their frame count and alpha, so that a test can tell them apart.
    uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const override {
        const cY3DTextureBindingInfo& info = static_cast<const Binding*>(binding)->info;
        return info.frameCount * 2 + (info.hasAlpha ? 1 : 0);
    }
    void Add(uint32 instance, uint32 frames, bool alpha = false) {
        textures[instance].info = {frames, alpha};
    }
    std::map<uint32, Binding> textures;
};

class FakeFloraSimulator : public Static<cIVX9FloraSimulator> {
public:
    cVX9StaticFloraData* GetStaticFloraData(uint32 type) const override {
        auto it = data.find(type);
        return it == data.end() ? nullptr : it->second;
    }
    bool SaveObliterated(cIKWPersistDBSegment*) override { return false; }
    std::map<uint32, cVX9StaticFloraData*> data;
};

// The city: a started occupant manager in QP::spOccupantManager and every stand-in installed.
class CityWorld : public OccupantWorld {
protected:
    static constexpr int32 kCityCells = 64;

    CityWorld() : zones(lots, kCityCells) {
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterOccupantClasses());
        VX9GetCOMDirector()->AddCls(kTestLotCLSID, +[]() -> cIKWUnknown* {
            auto* lot = new FakeLot;
            lot->owned = true;
            return static_cast<cIVX9Lot*>(lot);
        });
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCityCells * 16.0f, kCityCells * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        QP::spTerrain = &terrain;
        QP::spLotManager = &lots;
        QP::spZoneDeveloper = &zones;
        QP::spBuildingDevelopmentSim = &development;
        QP::spLightingManager = &lighting;
        QP::spFloraSim = &flora;
        QP::spRenderer = &renderer;
        QP::spTextureBindingFactory = &textures;
        VX9SetPlaceableObjectMaker(&TestPlaceable::Make);
    }
    ~CityWorld() override {
        manager->Shutdown();
        Deliver();
        manager->Release();
        QP::ClearCityPointers();
        QP::spLightingManager = nullptr;
        QP::spRenderer = nullptr;
        QP::spTextureBindingFactory = nullptr;
        VX9SetPlaceableObjectMaker(nullptr);
    }

    // A lot the test owns, known to the lot manager.
    FakeLot& AddLot(int32 x0, int32 z0, int32 x1, int32 z1, float altitude, bool levelled) {
        owned.push_back(std::make_unique<FakeLot>(x0, z0, x1, z1, altitude, levelled));
        lots.lots.push_back(owned.back().get());
        return *owned.back();
    }

    cVX9OccupantManager* manager = nullptr;
    FakeTerrain terrain;
    FakeLots lots;
    FakeZones zones;
    FakeBuildingDevelopment development;
    FakeRenderer renderer;
    FakeLighting lighting;
    FakeTextures textures;
    FakeFloraSimulator flora;
    std::vector<std::unique_ptr<FakeLot>> owned;
};

inline bool FakeBuildingDevelopment::LoadLotRetainingWallProperties(cIVX9LotRetainingWallOccupant* wall,
                                                                     uint32 type) {
    loads.push_back(type);
    auto it = exemplars.find(type);
    if (it == exemplars.end() || !wall)
        return false;
    cJNAutoRefCount<cIVXExemplarPropertyHolder> holder;
    if (!wall->QueryInterface(kIVXExemplarPropertyHolderIID, holder.AsPPVoidParam()) || !holder)
        return false;
    return holder->SetDefaultExemplar(it->second);
}

} // namespace occtest
