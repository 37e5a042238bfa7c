// The kinds that make their own models (network pieces, power poles, connection pieces and
// retaining walls), procedural foundations and the foundations the lot developer puts under
// buildings, the slope a model follows on a road, and what the models show of their lot: the tinted
// condition textures, the night lights and the messages that change them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "maker_world.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/occupants/vx9_power_pole_occupant_interface.h"
#include "networks/occupants/vx9_underground_connection_occupant_interface.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/vx9_occupant.h"
#include "occupants/walls/vx9_lot_retaining_wall_model.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"
#include "props/vx_property_help.h"
#include "render/foundations/vx9_foundation_model.h"
#include "render/foundations/vx9_procedural_foundation.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/maker/vx9_lot_state_effect.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_render_services.h"
#include "render/renderer/render_world.h"
#include "render/shadows/vx9_second_pass_textures.h"
#include "render/texture_binding_fakes.h"
#include "render/views/view_world.h"
#include "traffic/vx9_traffic_network_map_interface.h"

namespace makerkindstest {

using namespace makertest;

constexpr uint32 kTypeNetwork = 0xC772BF98;
constexpr uint32 kTypePole = 0x2890D4DE;
constexpr uint32 kTypePipeConnection = 0x2A183167;
constexpr uint32 kTypeSubwayConnection = 0x8A13918A;
constexpr uint32 kTypeWall = 0x895D1169;
constexpr uint32 kTypeFoundation = 0x68FD0C69;

// A terrain of 16 x 16 cells over a vertex grid the test shapes (the foundation reads the grid,
// the retaining walls the vertex altitudes).
class KindsTerrain final : public viewtest::Fixed<cILNDTerrain> {
public:
    KindsTerrain() : grid(16, 16) {}
    bool QueryInterface(uint32 iid, void** out) override { return grid.QueryInterface(iid, out); }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const override {
        if (x < 0 || z < 0 || x > 16 || z > 16)
            return false;
        out = grid.heights[size_t(x) + size_t(z) * 17];
        return true;
    }
    void Fill(float h) { std::fill(grid.heights.begin(), grid.heights.end(), h); }
    viewtest::Grid grid;
};

using Binding = rendertest::FakeBinding;
using Factory = rendertest::FakeBindingFactory;

// A 4 x 4 texture of one level that every condition texture is made from.
class Texture final : public cIY3DResTexture {
public:
    Texture() {
        info.frameCount = 1;
        info.levelCount = 1;
        info.width = info.height = 4;
        info.format = kGDTexFormatBGRA;
        info.dataType = kGDTypeUnsignedByte;
        levels[0] = pixels.data();
        info.pixels = levels;
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    const cY3DTextureBufferInfo* GetBufInfo() const override { return &info; }
    cY3DTextureBufferInfo info;
    std::vector<uint8> pixels = std::vector<uint8>(64, 0x80);
    const uint8* levels[1] = {};
    uint32 refs = 0;
};

// An occupant of a kind that hands out its own models (network piece, power pole, connection
// piece) or a building, over the occupant base; the models it hands out are starter models.
class KindOccupant final : public cVX9Occupant {
public:
    KindOccupant(uint32 type, float x, float z) : mX(x), mZ(z) { mType = type; }

    bool QueryInterface(uint32 iid, void** out) override {
        cIKWUnknown* face = nullptr;
        if (iid == kIVX9NetworkOccupantIID && mType == kTypeNetwork && answers)
            face = &network;
        else if (iid == kIVX9PowerPoleOccupantIID && mType == kTypePole && answers)
            face = &pole;
        else if (iid == kIVX9UndergroundConnectionOccupantIID &&
                 (mType == kTypePipeConnection || mType == kTypeSubwayConnection) && answers)
            face = &connection;
        else if (iid == kIVX9BuildingOccupantIID && mType == kVX9OccupantTypeBuilding)
            face = &building;
        if (face == nullptr)
            return cVX9Occupant::QueryInterface(iid, out);
        *out = face;
        AddRef();
        return true;
    }
    void GetPosition(float out[3]) const override {
        out[0] = mX;
        out[1] = 0.0f;
        out[2] = mZ;
    }
    void GetBoundingBox(float mn[3], float mx[3]) const override {
        mn[0] = mX - 8, mn[1] = 0, mn[2] = mZ - 8;
        mx[0] = mX + 8, mx[1] = 8, mx[2] = mZ + 8;
    }

    // Hands out `handed` models (writing no more than the capacity) and claims `claimed` of them.
    void HandOut(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity, int32& count) {
        asked.push_back({zoom, rotation});
        const int32 n = std::min(handed, capacity);
        for (int32 i = 0; i < n; ++i) {
            cJNAutoRefCount<cIY3DResModel> resource;
            out[i] = nullptr;
            if (QP::spRM->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kHouse),
                                      kIY3DResModelIID, resource.AsPPVoidParam(), 0, nullptr))
                resource->GetModelInstance(0, &out[i]);
        }
        count = claimed < 0 ? n : claimed;
    }

    template <class Face> class Forwarding : public Face {
    public:
        explicit Forwarding(KindOccupant* o) : owner(o) {}
        bool QueryInterface(uint32 iid, void** out) override { return owner->QueryInterface(iid, out); }
        uint32 AddRef() override { return owner->AddRef(); }
        uint32 Release() override { return owner->Release(); }
        KindOccupant* owner;
    };
    class Network final : public Forwarding<cIVX9NetworkOccupant> {
    public:
        using Forwarding::Forwarding;
        uint32 GetNetworkFlag() const override { return 1; }
        uint32 GetNetworkPieceFlags() const override { return pieceFlags; }
        void GetModelInstances(int32 z, int32 r, cIY3DModelInstance** out, int32 capacity, int32& count) override {
            owner->HandOut(z, r, out, capacity, count);
        }
        bool HasViewDependentModel() const override { return viewDependent; }
        bool GetNormal(float, float, float out[3]) const override {
            std::copy(normal, normal + 3, out);
            return true;
        }
        uint32 pieceFlags = 0;
        bool viewDependent = false;
        float normal[3] = {0, 1, 0};
    };
    class Pole final : public Forwarding<cIVX9PowerPoleOccupant> {
    public:
        using Forwarding::Forwarding;
        void GetCell(int32& x, int32& z) const override { x = z = 0; }
        bool IsPreview() const override { return false; }
        void GetModelInstances(int32 z, int32 r, cIY3DModelInstance** out, int32 capacity, int32& count) override {
            owner->HandOut(z, r, out, capacity, count);
        }
    };
    class Connection final : public Forwarding<cIVX9UndergroundConnectionOccupant> {
    public:
        using Forwarding::Forwarding;
        void GetModelInstances(int32 z, int32 r, cIY3DModelInstance** out, int32 capacity, int32& count) override {
            owner->HandOut(z, r, out, capacity, count);
        }
    };
    class Building final : public Forwarding<cIVX9BuildingOccupant> {
    public:
        using Forwarding::Forwarding;
        cIVX9Occupant* AsOccupant() override { return owner; }
        uint32 GetBuildingType() const override { return 0; }
        void SetBuildingType(uint32) override {}
        int32 GetBuildingAge() const override { return 0; }
        void SetBuildingAge(int32) override {}
        void SetBoundingBox(const float*, const float*) override {}
        const VX9Percentage& GetCompletionPercent() const override { return completion; }
        void SetCompletionPercent(const VX9Percentage&) override {}
        const BuildingProfile& GetBuildingProfile() const override { return profile; }
        const cJNString& GetBuildingName() const override { return name; }
        const cJNString& GetExemplarName() const override { return name; }
        int32 GetOrientation() const override { return 0; }
        bool SetOrientation(int32) override { return false; }
        bool IsLit() const override { return lit; }
        bool SetLit(bool) override { return false; }
        void SetName(const cIKWString&) override {}
        bool GetName(cIKWString&) const override { return false; }
        VX9Percentage completion{1.0f};
        BuildingProfile profile;
        cJNString name;
        bool lit = false;
    };

    Network network{this};
    Pole pole{this};
    Connection connection{this};
    Building building{this};
    bool answers = true;
    int32 handed = 1, claimed = -1;
    std::vector<std::pair<int32, int32>> asked;

private:
    float mX, mZ;
};

// A lot over a cell rectangle with a condition and, perhaps, a building.
class Lot final : public cIVX9Lot {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9Lot*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetLocation(int32& x, int32& z) const override { x = rect.left, z = rect.top; }
    void GetSize(int32& w, int32& d) const override { w = rect.right - rect.left + 1, d = rect.bottom - rect.top + 1; }
    uint32 GetState() const override { return kVX9LotStateOccupied; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 1.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = rect;
        return true;
    }
    uint32 GetCondition() const override { return condition; }

    VX9Rect<int32> rect{0, 0, 0, 0};
    uint32 condition = 0;
    cIVX9Occupant* building = nullptr;
};

class LotManager final : public cIVX9LotManager {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotManagerIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9LotManager*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9Lot* GetLot(int32 x, int32 z, bool) const override {
        for (Lot* lot : lots)
            if (x >= lot->rect.left && x <= lot->rect.right && z >= lot->rect.top && z <= lot->rect.bottom)
                return lot;
        return nullptr;
    }
    std::vector<Lot*> lots;
};

// Records what the model maker asks of the lot developer about foundations.
class LotDeveloper final : public cIVX9LotDeveloper {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotDeveloperIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9LotDeveloper*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9PropOccupant* CreateLotProp(cIVX9Lot*, uint32, uint32) override { return nullptr; }
    cIVX9Occupant* GetFoundationByPosition(int32 usage, float x, float z) const override {
        looked.push_back(usage);
        return usage == foundUsage ? found : nullptr;
    }
    bool IsLotObjectFoundationRequired(cIVX9Occupant*) const override { return steep; }
    bool AddBuildingFoundation(cIVX9BuildingOccupant* building, uint32 type) override {
        added.push_back(building);
        return true;
    }
    mutable std::vector<int32> looked;
    std::vector<cIVX9BuildingOccupant*> added;
    int32 foundUsage = 0;
    cIVX9Occupant* found = nullptr;
    bool steep = true;
};

// The network piece under a point, for models that follow the slope.
class TrafficMap final : public cIVX9TrafficNetworkMap {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    const int32* GetVisibleCellRect() const override { return nullptr; }
    const cVX9TrafficTileInfo* GetTileInfoAtCell(int32, int32) const override { return nullptr; }
    cIVX9NetworkOccupant* FindNetworkOccupant(const float*, uint32 mask, bool) const override {
        masks.push_back(mask);
        return piece;
    }
    cIVX9NetworkOccupant* piece = nullptr;
    mutable std::vector<uint32> masks;
};

class MakerKinds : public StarterModelWorld {
protected:
    MakerKinds() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(16 * 16.0f, 16 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        QP::spLotManager = &lots;
        QP::spLotDeveloper = &developer;
        QP::spTextureBindingFactory = &factory;
        view.cells = VX9Rect<int32>(0, 0, 15, 15);
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(16, 16);
        maker->Init();
        maker->DoPostCityInit();
        QP::spTerrain = &terrain;
        terrain.Fill(0.0f);
        services = maker->GetRenderServices();
        services->GetConditionTextures().SetFetch([this](const cKWPersistResourceKey&, cIY3DResTexture** out) {
            *out = new Texture;
            (*out)->AddRef();
            ++fetched;
            return true;
        });
    }
    ~MakerKinds() override {
        for (cIVX9Occupant* o : occupants) {
            if (cIVX93DPlaceableObject* p = o->GetPlaceableObject())
                p->RemoveAll();
            o->Release();
        }
        maker->Shutdown();
        maker->Release();
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        QP::spLotManager = nullptr;
        QP::spLotDeveloper = nullptr;
        QP::spTerrain = nullptr;
        QP::spTextureBindingFactory = nullptr;
        QP::spTrafficNetworkMap = nullptr;
    }

    template <class T> T* Keep(T* o) {
        o->AddRef();
        occupants.push_back(o);
        return o;
    }
    KindOccupant* Kind(uint32 type, float x = 40, float z = 40) { return Keep(new KindOccupant(type, x, z)); }
    // The occupant's models, each with a reference the vector keeps.
    static std::vector<cJNAutoRefCount<cIY3DModelInstance>> Models(cIVX9Occupant* o) {
        std::vector<cJNAutoRefCount<cIY3DModelInstance>> out;
        cIVX93DPlaceableObject* p = o->GetPlaceableObject();
        if (p == nullptr)
            return out;
        std::vector<cIKWUnknown*> raw(p->GetModelCount());
        raw.resize(p->GetModels(raw.data(), static_cast<uint32>(raw.size())));
        for (cIKWUnknown* m : raw) {
            cJNAutoRefCount<cIY3DModelInstance> model;
            if (m && m->QueryInterface(kIY3DModelInstanceIID, model.AsPPVoidParam()))
                out.push_back(model);
        }
        return out;
    }
    // The second-stage binding of every material of the occupant's models (null: none there).
    static std::vector<cY3DTextureBinding*> SecondStages(cIVX9Occupant* o) {
        std::vector<cY3DTextureBinding*> out;
        for (auto& model : Models(o)) {
            cJNAutoRefCount<cIY3DMeshAndMaterial> meshes;
            if (!model->QueryInterface(kIY3DMeshAndMaterialIID, meshes.AsPPVoidParam()))
                continue;
            for (uint32 i = 0; i < meshes->MeshCount(); ++i)
                out.push_back(meshes->Material(i).stageCount >= 2 ? meshes->Material(i).stages[1].GetBinding() : nullptr);
        }
        return out;
    }
    // Gives the first material of every model a first-stage texture whose night-light companion
    // the factory knows.
    void GiveNightLights(cIVX9Occupant* o, uint32 day) {
        factory.Share(day);
        factory.Share(day + kVX9NightLightTextureOffset);
        for (auto& model : Models(o)) {
            cJNAutoRefCount<cIY3DMeshAndMaterial> meshes;
            ASSERT_TRUE(model->QueryInterface(kIY3DMeshAndMaterialIID, meshes.AsPPVoidParam()));
            ASSERT_GT(meshes->MeshCount(), 0u);
            meshes->Material(0).stageCount = std::max<uint8>(meshes->Material(0).stageCount, 1);
            meshes->Material(0).stages[0].SetBinding(factory.shared[day]);
        }
    }
    void Send(uint32 type, cIKWUnknown* object, uint32 data1, uint32 data2) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetIKWUnknown(object);
        m->SetData1(data1);
        m->SetData2(data2);
        maker->DoMessage(m.get());
    }
    cY3DTextureBinding* ConditionTexture(int32 which) { return services->GetConditionTextures().Get(which); }

    cVX9OccupantManager* manager = nullptr;
    LotManager lots;
    LotDeveloper developer;
    Factory factory;
    KindsTerrain terrain;
    MakerView view;
    cVX9ModelMaker* maker = nullptr;
    cVX9ModelMakerRenderServices* services = nullptr;
    std::vector<cIVX9Occupant*> occupants;
    int fetched = 0;
};

// ---- Kinds that make their own models ----

TEST_F(MakerKinds, PiecesPolesAndConnectionsGetTheModelsTheyHandOut) {
    const struct {
        uint32 type;
        bool viewDependent;
        uint32 zooms, rotations; // the masks the models are made for, at zoom 2 and rotation 0
    } kinds[] = {
        {kTypeNetwork, false, 31, 15},  {kTypeNetwork, true, 1u << 2, 1u << 0},
        {kTypePole, false, 1u << 2, 1u << 0}, {kTypePipeConnection, false, 1u << 2, 1u << 0},
        {kTypeSubwayConnection, false, 1u << 2, 1u << 0},
    };
    for (const auto& k : kinds) {
        KindOccupant* o = Kind(k.type);
        o->network.viewDependent = k.viewDependent;
        o->handed = 2;
        EXPECT_TRUE(maker->AddModels(o, 2, 0, k.type, true)) << std::hex << k.type;
        EXPECT_EQ(o->asked, (std::vector<std::pair<int32, int32>>{{2, 0}}));
        auto models = Models(o);
        ASSERT_EQ(models.size(), 2u) << std::hex << k.type;
        for (auto& m : models) {
            m->AddRef();
            EXPECT_EQ(m->Release(), 2u) << "held by the placeable object and the test, no more";
        }
        EXPECT_EQ(o->GetPlaceableObject()->GetZoomLevelsCreatedFor(), k.zooms) << std::hex << k.type;
        EXPECT_EQ(o->GetPlaceableObject()->GetRotationsCreatedFor(), k.rotations);
    }
}

TEST_F(MakerKinds, AtANewRotationPiecesPolesAndConnectionsAreAskedAgainNotTurned) {
    for (const uint32 type : {kTypeNetwork, kTypePole, kTypePipeConnection}) {
        SCOPED_TRACE(::testing::Message() << std::hex << type);
        KindOccupant* o = Kind(type);
        o->network.viewDependent = true;
        o->handed = 2;
        ASSERT_TRUE(maker->AddModels(o, 2, 0, type, true));
        const auto before = Models(o);
        maker->LoadOccupantModelsForZoomAndRotation(o, 2, 1);
        EXPECT_EQ(o->asked, (std::vector<std::pair<int32, int32>>{{2, 0}, {2, 1}}));
        const auto after = Models(o);
        ASSERT_EQ(after.size(), 2u);
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NE(after[i].get(), before[i].get()) << "the models made for the new view";
            cY3DTransform t;
            after[i]->GetTransform(t);
            EXPECT_EQ(t.GetRotation().m[0][0], 1.0f) << "as handed out, not spun by the view's turn";
            EXPECT_EQ(t.GetRotation().m[0][2], 0.0f);
        }
        EXPECT_EQ(o->GetPlaceableObject()->GetRotationsCreatedFor(), 1u << 1);
        maker->LoadOccupantModelsForZoomAndRotation(o, 2, 1);
        EXPECT_EQ(o->asked.size(), 2u) << "made for that view already";
    }
}

TEST_F(MakerKinds, APieceThatHandsOutNothingOrClaimsTooManyIsHandledSafely) {
    KindOccupant* silent = Kind(kTypeNetwork);
    silent->answers = false; // no network face at all
    EXPECT_FALSE(maker->AddModels(silent, 2, 0, kTypeNetwork, true));
    EXPECT_EQ(silent->GetPlaceableObject()->GetModelCount(), 0u);

    KindOccupant* none = Kind(kTypePole);
    none->handed = 0;
    EXPECT_FALSE(maker->AddModels(none, 2, 0, kTypePole, true));

    // Ten models written, a hundred claimed: only the ten in the array are taken.
    KindOccupant* boastful = Kind(kTypeSubwayConnection);
    boastful->handed = 12;
    boastful->claimed = 100;
    EXPECT_TRUE(maker->AddModels(boastful, 2, 0, kTypeSubwayConnection, true));
    EXPECT_EQ(boastful->GetPlaceableObject()->GetModelCount(), 10u);
}

TEST_F(MakerKinds, ARetainingWallGetsAModelForEachWalledEdgeForEveryView) {
    terrain.Fill(90.0f); // the ground falls away 10 units below the lot
    auto* wall = Keep(new cVX9LotRetainingWallOccupant);
    ASSERT_TRUE(wall->Init());
    const float position[3] = {48, 100, 48}, size[3] = {32, 32, 10};
    wall->SetPosition(position);
    wall->SetSize(size);
    wall->SetEdgeFlags(0x1 | 0x4);
    EXPECT_TRUE(maker->AddModels(wall, 3, 1, kTypeWall, true));
    auto models = Models(wall);
    ASSERT_EQ(models.size(), 2u);
    std::vector<int32> edges;
    for (auto& m : models)
        edges.push_back(dynamic_cast<cVX9LotRetainingWallModel*>(m.get())->GetWallModel().edge);
    EXPECT_EQ(edges, (std::vector<int32>{0, 2}));
    EXPECT_EQ(wall->GetPlaceableObject()->GetZoomLevelsCreatedFor(), 31u);
    EXPECT_EQ(wall->GetPlaceableObject()->GetRotationsCreatedFor(), 15u);
    // An occupant of the wall type that is no wall gets nothing.
    KindOccupant* impostor = Kind(kTypeWall);
    EXPECT_FALSE(maker->AddModels(impostor, 3, 1, kTypeWall, true));
    EXPECT_EQ(impostor->GetPlaceableObject()->GetModelCount(), 0u);
    // The wall's own loader, called alone, answers the same.
    auto* another = Keep(new cVX9LotRetainingWallOccupant);
    ASSERT_TRUE(another->Init());
    another->SetPosition(position);
    another->SetSize(size);
    another->SetEdgeFlags(0x2);
    another->GetOrCreatePlaceableObject();
    EXPECT_TRUE(maker->LoadLotRetainingWallModels(another, 3, 1, kTypeWall));
    EXPECT_EQ(Models(another).size(), 1u);
    EXPECT_FALSE(maker->LoadLotRetainingWallModels(impostor, 3, 1, kTypeWall));
    EXPECT_EQ(impostor->GetPlaceableObject()->GetModelCount(), 0u);
}

TEST_F(MakerKinds, ShownPiecesWallsAndFoundationsHaveTheirModelsInTheRenderer) {
    rendertest::RenderWorld world;
    terrain.Fill(90.0f);
    KindOccupant* piece = Kind(kTypeNetwork);
    auto* wall = Keep(new cVX9LotRetainingWallOccupant);
    auto* foundation = Keep(new cVX9FoundationOccupant);
    ASSERT_TRUE(wall->Init());
    ASSERT_TRUE(foundation->Init());
    const float position[3] = {48, 100, 48}, wallSize[3] = {32, 32, 10}, foundationSize[3] = {32, 4, 32};
    wall->SetPosition(position);
    wall->SetSize(wallSize);
    wall->SetEdgeFlags(0xF);
    foundation->SetPosition(position);
    foundation->SetSize(foundationSize);
    cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationWallTextures, std::vector<uint32>{1});
    const std::pair<cIVX9Occupant*, uint32> shown[] = {{piece, kTypeNetwork}, {wall, kTypeWall},
                                                       {foundation, kTypeFoundation}};
    for (const auto& [o, type] : shown) {
        ASSERT_TRUE(maker->AddModels(o, 2, 0, type, true)) << std::hex << type;
        auto models = Models(o);
        EXPECT_EQ(models.size(), type == kTypeWall ? 4u : 1u) << std::hex << type;
        for (auto& m : models)
            EXPECT_TRUE(world.renderer->IsModelInserted(static_cast<cIKWUnknown*>(m.get()))) << std::hex << type;
    }
    // Removing them takes them out again.
    for (const auto& [o, type] : shown) {
        auto models = Models(o);
        maker->RemoveModels(o, type);
        for (auto& m : models)
            EXPECT_FALSE(world.renderer->IsModelInserted(static_cast<cIKWUnknown*>(m.get()))) << std::hex << type;
    }
}

// ---- Foundations ----

TEST_F(MakerKinds, AFoundationOnASlopeGetsAProceduralModelDeepenedToTheGround) {
    terrain.Fill(100.0f);
    terrain.grid.heights[2 + 2 * 17] = 70.0f; // one border vertex 30 below the lot's level
    auto* foundation = Keep(new cVX9FoundationOccupant);
    ASSERT_TRUE(foundation->Init());
    const float position[3] = {48, 100, 48}, size[3] = {32, 4, 32};
    foundation->SetPosition(position);
    foundation->SetSize(size);
    cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationWallTextures,
                                      std::vector<uint32>{0x11, 0x12, 0x13});
    cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationSlabTextures,
                                      std::vector<uint32>{0x21, 0x22, 0x23, 0x24, 0x25, 0x26});
    cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationWallTextureSize, 8.0f);

    EXPECT_TRUE(maker->AddModels(foundation, 2, 0, kTypeFoundation, true));
    auto models = Models(foundation);
    ASSERT_EQ(models.size(), 1u);
    auto* model = dynamic_cast<cVX9FoundationModel*>(models[0].get());
    ASSERT_NE(model, nullptr);
    cY3DBoundingBox box;
    model->GetWorldBounds(box);
    EXPECT_FLOAT_EQ(box.max.y, 100.2f) << "the slab stands a little above the lot";
    EXPECT_FLOAT_EQ(box.max.y - box.min.y, 32.0f) << "30.2 down: two whole steps";
    EXPECT_FLOAT_EQ(box.min.x, 32.0f);
    EXPECT_FLOAT_EQ(box.max.z, 64.0f);
    const uint32 wall[5] = {0x11, 0x12, 0x13, 0, 0}, slab[5] = {0x21, 0x22, 0x23, 0x24, 0x25};
    for (int32 z = 0; z < 5; ++z) {
        EXPECT_EQ(model->GetWallTextureId(z), wall[z]) << "missing zooms show nothing";
        EXPECT_EQ(model->GetSlabTextureId(z), slab[z]) << "words past the fifth are not read";
    }
    // The slab's texture repeats every 8 units of the 32-unit lot.
    EXPECT_FLOAT_EQ(model->GetTopQuad()[2].u, 4.0f);
    EXPECT_EQ(model->GetOwner(), static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(foundation)));
    EXPECT_EQ(foundation->GetPlaceableObject()->GetZoomLevelsCreatedFor(), 31u);
    EXPECT_EQ(foundation->GetPlaceableObject()->GetRotationsCreatedFor(), 15u);
}

TEST_F(MakerKinds, FoundationTextureSizesThatAreNoSizeFallBackTo16) {
    for (float bad : {0.0f, -8.0f, std::nanf("")}) {
        auto* foundation = Keep(new cVX9FoundationOccupant);
        ASSERT_TRUE(foundation->Init());
        const float position[3] = {48, 0, 48}, size[3] = {32, 4, 32};
        foundation->SetPosition(position);
        foundation->SetSize(size);
        cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationWallTextures, std::vector<uint32>{1});
        cVXPropertyHelp::SetPropertyValue(foundation, kVX9PropertyFoundationWallTextureSize, bad);
        ASSERT_TRUE(VX9LoadProceduralFoundation(foundation));
        auto* model = dynamic_cast<cVX9FoundationModel*>(Models(foundation).at(0).get());
        ASSERT_NE(model, nullptr);
        EXPECT_FLOAT_EQ(model->GetTopQuad()[2].u, 2.0f) << bad;
    }
    EXPECT_FALSE(VX9LoadProceduralFoundation(nullptr));
}

// A foundation as tall as no count of 16-unit steps in 32 bits reaches (a box of finite corners,
// from data) is not made: its steps were counted in an integer past its range.
TEST_F(MakerKinds, AFoundationTallerThanAnyCountOfStepsIsNotMade) {
    terrain.Fill(0.0f);
    // Tall boxes, and a low one so high above the ground that the steps down to it are as many.
    for (auto [y, height] : {std::pair{0.0f, 1e20f}, std::pair{0.0f, 3e38f}, std::pair{1e20f, 4.0f}}) {
        auto* foundation = Keep(new cVX9FoundationOccupant);
        ASSERT_TRUE(foundation->Init());
        const float position[3] = {48, y, 48}, size[3] = {32, height, 32};
        foundation->SetPosition(position);
        foundation->SetSize(size);
        float lo[3], hi[3];
        foundation->GetBoundingBox(lo, hi);
        ASSERT_EQ(hi[1], y) << "the box hangs from its position";
        ASSERT_GE(hi[1] - lo[1], y == 0.0f ? height : 0.0f);
        EXPECT_FALSE(VX9LoadProceduralFoundation(foundation)) << y << " " << height;
        EXPECT_TRUE(Models(foundation).empty()) << y << " " << height;
    }
    // A box a thousand steps tall is made.
    auto* foundation = Keep(new cVX9FoundationOccupant);
    ASSERT_TRUE(foundation->Init());
    const float position[3] = {48, 0, 48}, size[3] = {32, 16000, 32};
    foundation->SetPosition(position);
    foundation->SetSize(size);
    EXPECT_TRUE(VX9LoadProceduralFoundation(foundation));
}

TEST_F(MakerKinds, ABuildingOnSteepGroundWithoutAFoundationGetsOneFromTheLotDeveloper) {
    cVXPropertyHolder* house = KindProperties(kHouse);
    auto* building = Keep(new MakerOccupant(kVX9OccupantTypeBuilding, house, 40, 40, 8));
    house->Release();
    EXPECT_TRUE(maker->AddModels(building, 2, 0, kVX9OccupantTypeBuilding, true));
    EXPECT_EQ(developer.looked, (std::vector<int32>{2, 1})) << "a lot's foundation, then a building's";
    ASSERT_EQ(developer.added.size(), 1u);
    cJNAutoRefCount<cIVX9BuildingOccupant> face;
    ASSERT_TRUE(building->QueryInterface(kIVX9BuildingOccupantIID, face.AsPPVoidParam()));
    EXPECT_EQ(developer.added[0], face.get());

    // Standing on a lot's foundation already, or on gentle ground: nothing more.
    const struct {
        int32 foundUsage;
        bool steep;
    } cases[] = {{2, true}, {1, true}, {0, false}};
    for (const auto& c : cases) {
        developer.added.clear();
        developer.foundUsage = c.foundUsage;
        developer.found = c.foundUsage ? building : nullptr;
        developer.steep = c.steep;
        maker->RemoveModels(building, kVX9OccupantTypeBuilding);
        EXPECT_TRUE(maker->AddModels(building, 2, 0, kVX9OccupantTypeBuilding, true));
        EXPECT_TRUE(developer.added.empty()) << c.foundUsage;
    }
}

TEST_F(MakerKinds, AModelAlignedWithTheSlopeFollowsTheRoadUnderIt) {
    TrafficMap map;
    KindOccupant* road = Kind(kTypeNetwork);
    map.piece = &road->network;
    road->network.normal[0] = 0.6f, road->network.normal[1] = 0.8f, road->network.normal[2] = 0.0f;
    QP::spTrafficNetworkMap = &map;
    cJNAutoRefCount<cVXPropertyHolder> sloped(KindProperties(kSignPost));
    sloped->Release();
    cVXPropertyHelp::SetPropertyValue(sloped.get(), 0x69F14D33, true);
    cY3DTransform t;
    float position[3] = {40, 0, 40};
    maker->FindModelTransform(sloped.get(), false, 0, position, nullptr, t);
    EXPECT_EQ(map.masks, (std::vector<uint32>{0x1F4F}));
    // (0.6, 0.8, 0) is steeper than 30 degrees: x is held to 0.5 before the up axis is normalised.
    const float length = std::sqrt(0.5f * 0.5f + 0.8f * 0.8f);
    const cY3DMatrix3& r = t.GetRotation();
    EXPECT_NEAR(r.m[0][1], 0.5f / length, 1e-5f);
    EXPECT_NEAR(r.m[1][1], 0.8f / length, 1e-5f);
    EXPECT_NEAR(r.m[2][1], 0.0f, 1e-5f);

    // Given by address, the transform is filled the same way.
    cY3DTransform byAddress;
    maker->FindModelTransform(sloped.get(), false, 0, position, nullptr, &byAddress);
    EXPECT_NEAR(byAddress.GetRotation().m[0][1], 0.5f / length, 1e-5f);
    EXPECT_EQ(byAddress.GetTranslation().x, t.GetTranslation().x);
    EXPECT_EQ(byAddress.GetTranslation().z, t.GetTranslation().z);
}

TEST_F(MakerKinds, AModelAddedWithAViewRotationIsPlacedAsWithout) {
    KindOccupant* building = Kind(kVX9OccupantTypeBuilding);
    const cKWPersistResourceKey house(kVX9ModelResourceType, kStarterGroup, kHouse);
    const float position[3] = {40, 0, 56}, offset[3] = {2, 0, 0};
    cIY3DModelInstance* plain = maker->AddModel(building, house, 1, false, position, offset);
    cIY3DModelInstance* rotated = maker->AddModel(building, house, 3, 1, false, position, offset);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rotated, nullptr);
    EXPECT_NE(plain, rotated);
    cY3DTransform a, b;
    plain->GetTransform(a);
    rotated->GetTransform(b);
    // At the position, the offset turned with the orientation: 2 units away.
    EXPECT_FLOAT_EQ(std::hypot(b.GetTranslation().x - 40.0f, b.GetTranslation().z - 56.0f), 2.0f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(a.GetTranslation()[axis], b.GetTranslation()[axis]) << axis;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(a.GetRotation().m[row][col], b.GetRotation().m[row][col]) << row << "," << col;
    EXPECT_EQ(rotated->GetOwner(), static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(building)));
}

// ---- Lot conditions and night lights ----

TEST_F(MakerKinds, EachLotConditionShowsItsTextureAndTheOthersShowNone) {
    KindOccupant* building = Kind(kVX9OccupantTypeBuilding);
    building->GetOrCreatePlaceableObject();
    {
        cIY3DModelInstance* handed[1] = {};
        int32 count = 0;
        building->HandOut(2, 0, handed, 1, count);
        ASSERT_NE(handed[0], nullptr);
        building->GetPlaceableObject()->AddModel(handed[0]);
        handed[0]->Release();
    }
    ASSERT_FALSE(SecondStages(building).empty());
    const struct {
        uint32 condition;
        int32 texture; // -1: none
    } cases[] = {{2, 0}, {3, 1}, {4, 4}, {5, 2}, {6, 3}, {1, -1}, {7, -1}, {0, -1}};
    for (const auto& c : cases) {
        maker->ApplyLotStateEffect(building, kVX9OccupantTypeBuilding, 6); // some texture first
        maker->ApplyLotStateEffect(building, kVX9OccupantTypeBuilding, c.condition, 6);
        cY3DTextureBinding* expected = c.texture < 0 ? nullptr : ConditionTexture(c.texture);
        if (c.texture >= 0)
            ASSERT_NE(expected, nullptr);
        for (cY3DTextureBinding* b : SecondStages(building))
            EXPECT_EQ(b, expected) << "condition " << c.condition;
    }
    // Clearing what is clear changes nothing, so nothing is filed anew.
    EXPECT_FALSE(maker->ApplyLotStateEffect(building, kVX9OccupantTypeBuilding, 1));
}

TEST_F(MakerKinds, ModelsMadeOnALotShowItsConditionAndFollowItsChanges) {
    Lot lot;
    lot.rect = VX9Rect<int32>(2, 2, 3, 3);
    lot.condition = 4;
    lots.lots.push_back(&lot);
    cVXPropertyHolder* house = KindProperties(kHouse);
    auto* onLot = Keep(new MakerOccupant(kVX9OccupantTypeBuilding, house, 40, 40, 8));
    auto* offLot = Keep(new MakerOccupant(kVX9OccupantTypeBuilding, house, 120, 120, 8));
    house->Release();
    manager->InsertOccupant(onLot, 0);
    manager->InsertOccupant(offLot, 0);
    ASSERT_TRUE(maker->AddModels(onLot, 2, 0, kVX9OccupantTypeBuilding, true));
    ASSERT_TRUE(maker->AddModels(offLot, 2, 0, kVX9OccupantTypeBuilding, true));
    // Each has meshes whose second stage the checks below look at.
    ASSERT_FALSE(SecondStages(onLot).empty());
    ASSERT_FALSE(SecondStages(offLot).empty());
    for (cY3DTextureBinding* b : SecondStages(onLot))
        EXPECT_EQ(b, ConditionTexture(4)) << "condition 4 shows texture 4";
    for (cY3DTextureBinding* b : SecondStages(offLot))
        EXPECT_EQ(b, nullptr);

    lot.condition = 2;
    Send(kVX9MsgLotConditionChanged, &lot, 4, 2);
    for (cY3DTextureBinding* b : SecondStages(onLot))
        EXPECT_EQ(b, ConditionTexture(0));
    for (cY3DTextureBinding* b : SecondStages(offLot))
        EXPECT_EQ(b, nullptr) << "off the lot: untouched";
    Send(kVX9MsgLotConditionChanged, &lot, 2, 1);
    for (cY3DTextureBinding* b : SecondStages(onLot))
        EXPECT_EQ(b, nullptr);
    // A message whose object is no lot is ignored.
    Send(kVX9MsgLotConditionChanged, onLot, 1, 5);
    for (cY3DTextureBinding* b : SecondStages(onLot))
        EXPECT_EQ(b, nullptr);
}

TEST_F(MakerKinds, AnOccupantThatShowsNothingOfItsLotKeepsItsTextures) {
    Lot lot;
    lot.rect = VX9Rect<int32>(2, 2, 3, 3);
    lot.condition = 3;
    lots.lots.push_back(&lot);
    cVXPropertyHolder* plain = KindProperties(kHouse);
    cVXPropertyHelp::SetPropertyValue(plain, 0x09F00E59, true);
    auto* o = Keep(new MakerOccupant(kVX9OccupantTypeBuilding, plain, 40, 40, 8));
    plain->Release();
    ASSERT_TRUE(maker->AddModels(o, 2, 0, kVX9OccupantTypeBuilding, true));
    ASSERT_FALSE(SecondStages(o).empty());
    for (cY3DTextureBinding* b : SecondStages(o))
        EXPECT_EQ(b, nullptr);
    EXPECT_EQ(fetched, 0);
}

TEST_F(MakerKinds, LitBuildingsPiecesAndLotPropsShowTheirNightLights) {
    constexpr uint32 kDay = 0x700;
    Lot lot;
    lot.rect = VX9Rect<int32>(2, 2, 3, 3);
    lots.lots.push_back(&lot);
    KindOccupant* building = Kind(kVX9OccupantTypeBuilding);
    lot.building = building;
    building->GetOrCreatePlaceableObject();
    {
        cIY3DModelInstance* handed[1] = {};
        int32 count = 0;
        building->HandOut(2, 0, handed, 1, count);
        ASSERT_NE(handed[0], nullptr);
        building->GetPlaceableObject()->AddModel(handed[0]);
        handed[0]->Release();
    }
    GiveNightLights(building, kDay);
    Binding* night = factory.shared[kDay + kVX9NightLightTextureOffset];

    // The building's lights go on and off; the message says so.
    building->building.lit = true;
    Send(kVX9MsgBuildingLitChanged, static_cast<cIVX9Occupant*>(building), 0, 0);
    EXPECT_EQ(SecondStages(building).front(), night);
    building->building.lit = false;
    Send(kVX9MsgBuildingLitChanged, static_cast<cIVX9Occupant*>(building), 0, 0);
    EXPECT_EQ(SecondStages(building).front(), nullptr);
    // A lot in a bad way keeps its tint when the lights change.
    lot.condition = 5;
    building->building.lit = true;
    Send(kVX9MsgBuildingLitChanged, static_cast<cIVX9Occupant*>(building), 0, 0);
    EXPECT_EQ(SecondStages(building).front(), ConditionTexture(2));
    lot.condition = 0;

    // A lit network piece shows its lights as soon as its models are made.
    KindOccupant* piece = Kind(kTypeNetwork, 200, 200);
    piece->network.pieceFlags = kVX9NetworkPieceFlagLit;
    ASSERT_TRUE(maker->AddModels(piece, 2, 0, kTypeNetwork, true));
    EXPECT_EQ(SecondStages(piece).front(), nullptr) << "its textures have no companions yet";
    GiveNightLights(piece, kDay + 2);
    maker->ApplyLotStateEffect(piece, kTypeNetwork, 0);
    EXPECT_EQ(SecondStages(piece).front(), factory.shared[kDay + 2 + kVX9NightLightTextureOffset]);

    // A lot prop lit with its lot's building (at the centre of its cells) follows that building.
    KindOccupant* prop = Kind(kVX9OccupantTypeBuilding, 40, 40);
    cVXPropertyHelp::SetPropertyValue(prop, 0x4A9F188B, true);
    EXPECT_TRUE(VX9IsOccupantLitForLotState(prop, kVX9OccupantTypeProp));
    building->building.lit = false;
    EXPECT_FALSE(VX9IsOccupantLitForLotState(prop, kVX9OccupantTypeProp));
    building->building.lit = true;
    KindOccupant* loneProp = Kind(kVX9OccupantTypeBuilding, 200, 40);
    cVXPropertyHelp::SetPropertyValue(loneProp, 0x4A9F188B, true);
    EXPECT_FALSE(VX9IsOccupantLitForLotState(loneProp, kVX9OccupantTypeProp)) << "no lot there";
    EXPECT_FALSE(VX9IsOccupantLitForLotState(piece, kTypePole)) << "poles have no lights";
}

TEST_F(MakerKinds, ALightChangeTintsTheConditionTexturesAnewInTheirBindings) {
    cJNAutoRefCount<cVX9LightingManager> lighting(new cVX9LightingManager);
    QP::spLightingManager = lighting.get();
    cY3DTextureBinding* made = ConditionTexture(4);
    ASSERT_NE(made, nullptr);
    lighting->SetLightingTint(cY3DVector3(0.25f, 0.5f, 0.75f), 1.0f);
    cY3DVector3 light;
    lighting->GetGlobalLight(&light);
    ASSERT_NEAR(light.y, 0.5f, 1e-6f);
    Send(kVX9MsgLightingChanged, nullptr, 0, 0);
    const cY3DVector3& tint = services->GetConditionTextures().GetLight();
    EXPECT_EQ(std::vector<float>({tint.x, tint.y, tint.z}), std::vector<float>({light.x, light.y, light.z}));
    EXPECT_EQ(factory.updated, 1) << "the one texture made so far, uploaded into its own binding";
    EXPECT_EQ(ConditionTexture(4), made);
    Send(kVX9MsgLightingChanged, nullptr, 0, 0);
    EXPECT_EQ(factory.updated, 1) << "the light did not move";
    QP::spLightingManager = nullptr;
}

// A new display mode, like a restored device, leaves the factory's bindings of images with new
// textures that hold nothing: the condition textures made so far are tinted into them again, in the
// bindings the models carry.
TEST_F(MakerKinds, ANewDisplayModeOrARestoredDeviceFillsTheConditionTexturesAgain) {
    auto* made = static_cast<rendertest::FakeBinding*>(ConditionTexture(2));
    ASSERT_NE(made, nullptr);
    const std::vector<std::vector<uint8>> pixels = made->levels;
    ASSERT_FALSE(pixels.empty());
    const int bindings = factory.made;
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        maker->DoMessage(message.get());
    };
    announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    made->levels.clear(); // what the factory's new texture holds
    announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
    EXPECT_EQ(made->levels, pixels);
    EXPECT_EQ(factory.updated, 1);
    made->levels.clear();
    Send(kGDMessageDeviceRecreateTextures, nullptr, 0, 0);
    EXPECT_EQ(made->levels, pixels);
    EXPECT_EQ(factory.updated, 2);
    EXPECT_EQ(ConditionTexture(2), made);
    EXPECT_EQ(factory.made, bindings) << "only the textures made before are filled";
}

TEST(LotStateEffect, ConditionsMapToTheirTextures) {
    const int32 expected[] = {-1, -1, 0, 1, 4, 2, 3, -1, -1};
    for (uint32 c = 0; c < 9; ++c)
        EXPECT_EQ(VX9ConditionTextureForLotCondition(c), expected[c]) << c;
    EXPECT_EQ(VX9ConditionTextureForLotCondition(0xFFFFFFFF), -1);
}

} // namespace makerkindstest
