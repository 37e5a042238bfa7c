// The prop tests' world: the occupant world with a real occupant manager and 24-hour clock, a
// simulator whose date the test sets, and stand-ins for what props drive: an animation tick manager
// that walks its list like the real one, animated models, a terrain view with two overlay managers,
// an effects manager, an automata controller manager, the renderer's direct models and the texture
// bindings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "automata/interfaces/vx9_automata_controller_manager_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/jn_service_ids.h"
#include "framework/core/jn_system_service.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_world.h"
#include "occupants/vx9_placeable_object.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "util/system/time/jn_date.h"
#include "util/text/jn_string.h"

namespace proptest {

// Reference counting for stand-ins that the test owns: never deleted through Release.
#define PROPTEST_STATIC_REFS                                                                                \
    uint32 AddRef() override { return ++refs; }                                                            \
    uint32 Release() override { return --refs; }                                                           \
    uint32 refs = 0;

// A simulator that only tells the date (set by the test) and the animation dilation.
class FakeSimulator : public cIVX9Simulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetSimDateNumber() const override { return day; }
    void GetSimDate(int32* year, int32* month, int32* dayOfMonth, int32* dayOfYear, int32* weekDay) const override {
        const cJNDate d(day);
        if (year)
            *year = static_cast<int32>(d.Year());
        if (month)
            *month = static_cast<int32>(d.Month());
        if (dayOfMonth)
            *dayOfMonth = static_cast<int32>(d.DayOfMonth());
        if (dayOfYear)
            *dayOfYear = static_cast<int32>(d.DayOfYear());
        if (weekDay)
            *weekDay = static_cast<int32>(d.WeekDay());
    }
    void Pause() override {}
    void Resume() override {}
    void HiddenPause() override {}
    void HiddenResume() override {}
    void EmergencyPause() override {}
    void EmergencyResume() override {}
    bool IsPaused() const override { return false; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return false; }
    bool IsAnyPaused() const override { return false; }
    bool AddAgent(cIKWMessageTarget2*, int32, const cIKWString&, uint32) override { return false; }
    bool RemoveAgent(cIKWMessageTarget2*, int32) override { return false; }
    bool RemoveAgent(cIKWMessageTarget2*) override { return false; }
    bool RemoveAllAgents() override { return false; }
    bool RemoveAllAgents(int32) override { return false; }
    void EnumerateAgentsByName(std::vector<cJNString>&) const override {}
    bool GetAgentEnabled(const cIKWString&) const override { return false; }
    void SetAgentEnabled(const cIKWString&, bool) override {}
    int32 GetSimSpeed() const override { return 1; }
    bool SetSimSpeed(int32) override { return false; }
    int32 GetSimTime() const override { return 0; }
    void SetSimTime(int32) override {}
    void SetMaxMillisecondsPerTick(uint32) override {}
    float GetAnimationTimeDilation() const override { return dilation; }
    void SetCityEstablished(bool) override {}

    void SetDate(uint32 month, uint32 dayOfMonth, uint32 year) { day = cJNDate::Jday(month, dayOfMonth, year); }

    uint32 day = 0;
    float dilation = 1.0f;
};

// The animation tick manager: Tick walks the registered targets in priority order the way the
// real manager does, and counts any change to the list made while it walks.
class FakeTickManager : public cJNSystemService, public cIVX9AnimationTickManager {
public:
    FakeTickManager() : cJNSystemService(nJNServiceIDs::kAnimationTickManager, 0) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == nJNServiceIDs::kIAnimationTickManager) {
            *out = static_cast<cIVX9AnimationTickManager*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }
    bool AddTickableObject(cIKWMessageTarget2* target, uint32 priority) override {
        changedWhileWalking += walking;
        targets.emplace(priority, target);
        return true;
    }
    bool RemoveTickableObject(cIKWMessageTarget2* target, uint32 priority) override {
        changedWhileWalking += walking;
        for (auto it = targets.begin(); it != targets.end(); ++it)
            if (it->first == priority && it->second == target) {
                targets.erase(it);
                return true;
            }
        return false;
    }
    void Tick(float ms) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MessageAnimationTick);
        message->SetData2(static_cast<uint32>(ms * 1000.0f));
        uint32 bits;
        std::memcpy(&bits, &ms, sizeof bits);
        message->SetData3(bits);
        walking = true;
        for (auto& [priority, target] : targets)
            target->DoMessage(message);
        walking = false;
    }
    // The rest of the manager's face: nothing in these tests asks for it.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool FindTickableObject(cIKWMessageTarget2* target, uint32) override { return IsRegistered(target); }
    void SetNewPriority(cIKWMessageTarget2*, uint32) override {}
    uint32 DoAnimationTick() override { return 0; }
    uint32 GetCurrentTickTime() override { return 0; }
    void SetMinAndMaxTickTimeDeltas(uint32, uint32) override {}
    int32 PauseAnimationSystem(bool) override { return 0; }
    bool IsAnimationSystemPaused() override { return false; }
    void EnableAutoStep(bool, uint32) override {}
    void SetStepTickTimeDelta(uint32) override {}
    void StepAnimationSystem() override {}
    bool IsRegistered(cIKWMessageTarget2* target) const {
        return std::any_of(targets.begin(), targets.end(), [&](const auto& e) { return e.second == target; });
    }

    std::multimap<uint32, cIKWMessageTarget2*> targets;
    bool walking = false;
    int changedWhileWalking = 0;
};

class FakeAnimatedModel final : public cY3DModelInstanceBasic, public cIY3DModelInstanceAnimated {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIY3DModelInstanceAnimatedIID)
            *out = static_cast<cIY3DModelInstanceAnimated*>(this);
        else if (iid == kIKWUnknownIID)
            *out = static_cast<cIKWUnknown*>(static_cast<cIY3DModelInstance*>(this));
        else
            return false;
        AddRef();
        return true;
    }
    PROPTEST_STATIC_REFS
    int32 SetFrame(int32 f) override {
        frame = f;
        return 2;
    }
    int32 DoAutoFrameUpdate(float ms) override {
        elapsed += ms;
        return 2;
    }
    int32 frame = -1;
    float elapsed = 0.0f;

    // The rest of the animated face is not used by props.
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = {}; }
    void GetSortValue(uint32& value) const override { value = 0; }
    cIY3DModelInstance* AsModelInstance() override { return this; }
    int32 SetPosition(const cY3DVector3&) override { return 0; }
    int32 SetOrientation(const cY3DVector3&) override { return 0; }
    int32 SetOrientation(const cY3DVector3&, const cY3DVector3&) override { return 0; }
    void ModelPointToWorldPoint(cY3DVector3&) const override {}
    void ModelPointToWorldPoint(float*) const override {}
    void ModelVectorToWorldVector(cY3DVector3&) const override {}
    void ModelVectorToWorldVector(float*) const override {}
    int32 SetZoomAndRotation(int32, int32) override { return 0; }
    int32 SetFrameset(int32) override { return 0; }
    int32 GetFrame() const override { return frame; }
    int32 GetFrameCount() const override { return 0; }
    int32 IncrementFrame() override { return 0; }
    int32 SetAutoFrameRate(float) override { return 0; }
    int32 SetPlayMode(int32) override { return 0; }
    const cY3DAnimInfo* GetAnimInfo() const override { return nullptr; }
    int32 SetOpacity(bool, float) override { return 0; }
    int32 SetHighlight(int32) override { return 0; }
    int32 SetSelfIlluminated(bool) override { return 0; }
};

// A model that is not animated.
class FakeStillModel : public cIKWUnknown {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
};

class FakePlaceable : public cIVX93DPlaceableObject {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    uint32 GetModelCount() const override { return static_cast<uint32>(models.size()); }
    uint32 GetModels(cIKWUnknown** out, uint32 capacity) const override {
        const uint32 n = std::min<uint32>(capacity, static_cast<uint32>(models.size()));
        std::copy(models.begin(), models.begin() + n, out);
        return n;
    }
    void SetVisibility(bool v) override { visible = v; }
    std::vector<cIKWUnknown*> models;
    bool visible = false;
};

class FakeOverlayManager : public cILNDOverlayManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    struct Decal {
        cKWPersistResourceKey texture;
        cDecalInfo info;
        float alpha = -1.0f;
        bool enabled = true;
    };
    using cILNDOverlayManager::AddDecal;
    uint32 AddDecal(const cKWPersistResourceKey& texture, const float centre[2], float size, float rotation) override {
        // As the terrain's manager does when the texture is not there.
        if (texture == missingTexture)
            return 0xFFFFFFFF;
        Decal d;
        d.texture = texture;
        d.info.centre[0] = centre[0];
        d.info.centre[1] = centre[1];
        d.info.size = size;
        d.info.rotation = rotation;
        decals[nextId] = d;
        return nextId++;
    }
    bool DecalInfo(uint32 id, cDecalInfo* out) const override {
        auto it = decals.find(id);
        if (it == decals.end())
            return false;
        *out = it->second.info;
        return true;
    }
    bool UpdateDecalInfo(uint32 id, const cDecalInfo& info) override {
        auto it = decals.find(id);
        return it != decals.end() && (it->second.info = info, true);
    }
    bool SetOverlayEnabled(uint32 id, bool on) override {
        auto it = decals.find(id);
        return it != decals.end() && (it->second.enabled = on, true);
    }
    bool SetOverlayAlpha(uint32 id, float alpha) override {
        auto it = decals.find(id);
        return it != decals.end() && (it->second.alpha = alpha, true);
    }
    bool RemoveOverlay(uint32 id) override { return decals.erase(id) != 0; }
    std::map<uint32, Decal> decals;
    uint32 nextId = 100;
    cKWPersistResourceKey missingTexture{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

// A flat terrain at height 0 whose view has a static and a dynamic overlay manager.
class FakeTerrainView : public cILNDTerrainView, public cILNDTerrain {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    cILNDTerrainView* GetView() const override { return const_cast<FakeTerrainView*>(this); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override {
        return type == kStaticOverlay ? &staticDecals : type == kDynamicOverlay ? &dynamicDecals : nullptr;
    }
    mutable FakeOverlayManager staticDecals, dynamicDecals;
};

class FakeEffect final : public cIVX9VisualEffect {
public:
    explicit FakeEffect(std::string n, std::vector<std::string>* journal) : name(std::move(n)), log(journal) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            log->push_back("gone " + name);
            delete this;
            return 0;
        }
        return refs;
    }
    bool Start(int32 t) override { return log->push_back("start " + name + " " + std::to_string(t)), true; }
    bool Stop(int32 t) override { return log->push_back("stop " + name + " " + std::to_string(t)), true; }
    void SetEffectTransform(const VX9EffectTransform& t) override { transform = t; }
    std::string name;
    std::vector<std::string>* log;
    VX9EffectTransform transform;
    uint32 refs = 0;
};

// Makes effects of any name except "missing" and of any id below 1000.
class FakeEffectsManager : public cIVX9EffectsManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    bool CreateVisualEffect(const char* name, cIVX9VisualEffect** out) override {
        *out = nullptr;
        if (std::string(name) == "missing")
            return false;
        return Make(name, out);
    }
    bool CreateVisualEffect(uint32 group, uint32 id, cIVX9VisualEffect** out) override {
        *out = nullptr;
        if (group != kVX9EffectIdGroup || id >= 1000)
            return false;
        return Make("#" + std::to_string(id), out);
    }
    bool Make(const std::string& name, cIVX9VisualEffect** out) {
        auto* effect = new FakeEffect(name, &journal);
        effect->AddRef();
        *out = effect;
        last = effect;
        journal.push_back("made " + name);
        return true;
    }
    std::vector<std::string> journal;
    FakeEffect* last = nullptr;
};

class FakeController final : public cIVX9AutomataController {
public:
    explicit FakeController(std::string n) : name(std::move(n)) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    void Activate(bool on) override { active = on; }
    std::string name;
    bool active = false;
    uint32 refs = 0;
};

// Makes a controller for any template except "missing"; keeps the live ones by name.
class FakeControllerManager : public cIVX9AutomataControllerManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    cIVX9AutomataController* AddControllerFromTemplateName(cIVX9Occupant* owner, const cJNString& name,
                                                           const float*) override {
        if (std::string(name.ToChar()) == "missing")
            return nullptr;
        auto* controller = new FakeController(name.ToChar());
        controller->AddRef();          // the caller's
        live.push_back(controller);    // the manager's
        controller->AddRef();
        made.push_back(name.ToChar());
        return controller;
    }
    bool RemoveController(cIVX9AutomataController* c) override {
        auto it = std::find(live.begin(), live.end(), c);
        if (it == live.end())
            return false;
        live.erase(it);
        c->Release();
        return true;
    }
    std::vector<cIVX9AutomataController*> live;
    std::vector<std::string> made;
};

// The renderer's direct-model side and the texture binding factory in one: the bindings it hands
// out are five fixed ones whose sort values are 11 to 55, counted while held.
class FakeDirectModels : public cIVX93DRender, public cIY3DTextureBindingFactory {
public:
    struct Binding final : cY3DTextureBinding {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return static_cast<uint32>(++*live); }
        uint32 Release() override { return static_cast<uint32>(--*live); }
        uint32 word = 0;
        int* live = nullptr;
    };
    FakeDirectModels() {
        for (int i = 0; i < 5; ++i)
            bindingObjects[i].word = 11u * static_cast<uint32>(i + 1), bindingObjects[i].live = &bindings;
    }
    bool QueryInterface(uint32, void**) override { return false; }
    PROPTEST_STATIC_REFS
    // Model instances are not what these tests draw.
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    int32 GetZoom() const override { return zoom; }
    void ForceFullRedraw() override {}
    bool IsModelInserted(cIVX9DirectModel* m) const override {
        return std::count(models.begin(), models.end(), m) != 0;
    }
    bool InsertModel(cIVX9DirectModel* m) override { return models.push_back(m), true; }
    bool RemoveModel(cIVX9DirectModel* m) override {
        auto it = std::find(models.begin(), models.end(), m);
        return it != models.end() && (models.erase(it), true);
    }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        asked.push_back(key);
        Binding* binding = &bindingObjects[asked.size() % 5];
        binding->AddRef();
        *out = binding;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo* out) const override {
        *out = {};
        return true;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->word;
    }
    bool PackRenderState(const int32 arguments[14], uint64& packed) override {
        packed = 0;
        for (int i = 0; i < 14; ++i)
            packed = packed * 7 + static_cast<uint64>(arguments[i] + 1);
        return true;
    }
    int32 GetZoomLevel(const VX9DrawContext*) override { return zoom; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding* binding, const VX9GroundQuad& quad, cIKWUnknown*) override {
        drawn.push_back(quad);
        drawnWith.push_back(binding);
        return true;
    }
    std::vector<cIVX9DirectModel*> models;
    std::vector<cKWPersistResourceKey> asked;
    int bindings = 0;
    Binding bindingObjects[5];
    int32 zoom = 2;
    std::vector<VX9GroundQuad> drawn;
    std::vector<cY3DTextureBinding*> drawnWith;
};

class PropWorld : public occtest::OccupantWorld {
protected:
    PropWorld() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(1024.0f, 1024.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        clock = new cVX924HourClock;
        clock->AddRef();
        QP::sp24HourClock = clock;
        QP::spSimulator = &simulator;
        simulator.SetDate(1, 1, 2001);
        ticks = new FakeTickManager;
        ticks->AddRef();
        fw->AddSystemService(ticks);
        QP::spTerrain = &terrain;
        QP::spEffectsManager = &effects;
        VX9SetAutomataControllerManager(&controllers);
        QP::spRenderer = &direct;
        QP::spTextureBindingFactory = &direct;
    }
    ~PropWorld() override {
        Deliver();
        QP::spTextureBindingFactory = nullptr;
        QP::spRenderer = nullptr;
        VX9SetAutomataControllerManager(nullptr);
        QP::spEffectsManager = nullptr;
        QP::spTerrain = nullptr;
        fw->RemoveSystemService(ticks);
        ticks->Release();
        QP::spSimulator = nullptr;
        QP::sp24HourClock = nullptr;
        clock->Release();
        QP::spOccupantManager = nullptr;
        manager->Shutdown();
        manager->Release();
    }

    // Sets the 24-hour clock to hh:mm.
    void SetTime(uint32 hour, uint32 minute) {
        clock->SetHour(hour);
        clock->SetMinute(minute);
    }

    cVX9OccupantManager* manager;
    cVX924HourClock* clock;
    FakeSimulator simulator;
    FakeTickManager* ticks;
    FakeTerrainView terrain;
    FakeEffectsManager effects;
    FakeControllerManager controllers;
    FakeDirectModels direct;
};

} // namespace proptest
