// The model maker's life cycle, messages, occupant events with their deferral queue, the load
// rectangle and the zoom, rotation and scroll handling with unloading.
#include "render/maker/vx9_model_maker.h"

#include <algorithm>
#include <cmath>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/occupant_walk.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/rules/vx9_render_properties.h"
#include "render/animation/vx9_animatable_occupant_filter.h"
#include "render/animation/vx9_animation_coordinator.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/maker/vx9_model_maker_render_services.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/maker/vx9_system_memory.h"
#include "render/maker/vx9_zoom_rotation_model_change_filter.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kMakerMessages[] = {
    kVX9MessageAnimationTick, kVX9MsgOccupantInitialized, kVX9MsgOccupantShutDown, kVX9MsgOccupantInserted,
    kVX9MsgOccupantRemoved, kVX9MsgOccupantShown, kVX9MsgOccupantChanged, kVX9MsgOccupantMoved,
    kVX9MsgOccupantHighlighted, kVX9MsgBuildingCompletionChanged, kVX9MsgDeferOccupantOperations,
    kVX9MsgApplicationTimer, kVX9MsgZoomRotationChanged, kVX9MsgZoomRotationSettled, kVX9MsgViewChangeKind0,
    kVX9MsgViewScrolled, kVX9MsgSuspendModelLoading, kVX9MsgResumeModelLoading, kVX9MsgPropStateChanged, 0xC9F775BB,
    kVX9MsgViewFilterChanged, kVX9MsgLotConditionChanged, kVX9MsgBuildingLitChanged, kVX9MsgLightingChanged,
    kKWCanvasMessageType, kGDMessageDeviceRecreateTextures,
};
constexpr uint32 kMakerInitMessages[] = {kVX9MsgCityPostInit, kVX9MsgCitySaveBegins, kVX9MsgCitySaveEnds};

constexpr uint32 kMakerModelTypes[] = {0x278128A0, 0x68FD0C69, 0x895D1169, 0x74758926, 0xA823821E, 0x497F6D9D,
                                       0xC772BF98, 0x2890D4DE, 0x2A183167, 0x8A13918A, 0x6A11BD2B, 0x096E763C};
constexpr uint32 kMakerTerrainHidingTypes[] = {0x68FD0C69, 0x497F6D9D, 0xC772BF98, 0x2A183167, 0x8A13918A};

// Load radius per megabyte of installed memory and its least value, by zoom.
constexpr float kMakerRadiusPerMegabyte[5] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
constexpr int32 kMakerLeastRadius[5] = {8, 8, 6, 6, 6};

int32 FloorCell(float world) {
    const float c = std::floor(world / 16.0f);
    return std::isfinite(c) ? static_cast<int32>(std::clamp(c, -1.0e9f, 1.0e9f)) : 0;
}

int32 CeilCell(float world) {
    const float c = std::ceil(world / 16.0f);
    return std::isfinite(c) ? static_cast<int32>(std::clamp(c, -1.0e9f, 1.0e9f)) : 0;
}

// The command line's switch as "on" (true) or "off" (false), in any letter case; any other value
// or no switch leaves `flag` as it is.
void ReadOnOffSwitch(const char* name, bool& flag) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmd = fw != nullptr ? fw->CommandLine() : nullptr;
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString(name), value, true))
        return;
    value.MakeLower();
    if (value == cJNString("on"))
        flag = true;
    else if (value == cJNString("off"))
        flag = false;
}

// Holds the background loader's lock for the scope (nothing without a loader).
class MakerModelSetLock {
public:
    explicit MakerModelSetLock(cVX9ModelBackgroundLoader* loader)
        : mCS(loader ? &loader->LockModelSets() : nullptr) {
        if (mCS)
            mCS->Lock();
    }
    ~MakerModelSetLock() {
        if (mCS)
            mCS->Unlock();
    }
    MakerModelSetLock(const MakerModelSetLock&) = delete;
    MakerModelSetLock& operator=(const MakerModelSetLock&) = delete;

private:
    cIKWCriticalSection* mCS;
};

// Replaces a held reference (the new one is added, the old one given back).
void HoldReference(cIKWUnknown*& slot, cIKWUnknown* object) {
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

} // namespace

cVX9ModelMaker::cVX9ModelMaker() = default;

cVX9ModelMaker::~cVX9ModelMaker() {
    Shutdown();
    // A maker read from a saved city but never started still holds the references it read.
    if (mOccupantManager)
        mOccupantManager->Release();
    HoldReference(mRenderer, nullptr);
    HoldReference(mLotManager, nullptr);
    HoldReference(mLotDeveloper, nullptr);
    HoldReference(mTerrain, nullptr);
    SetViewFilter(nullptr);
    if (mModelChangeFilter)
        mModelChangeFilter->Release();
}

bool cVX9ModelMaker::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWUnknownIID || iid == kVX9ModelMakerCLSID || iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWSerializableIID) {
        *out = static_cast<cIKWSerializable*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVX9ModelMaker::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// ---- Life cycle ----

bool cVX9ModelMaker::Init() {
    if (mInitialized)
        return true;
    // A start that runs out of memory part way is undone as a shutdown undoes a start.
    try {
        if (mView == nullptr)
            mView = VX9DefaultModelMakerView();
        if (mModelChangeFilter == nullptr) {
            mModelChangeFilter = new cVX9ZoomRotationModelChangeOccupantFilter;
            mModelChangeFilter->AddRef();
        }
        if (QP::spMS2)
            for (uint32 type : kMakerInitMessages)
                QP::spMS2->AddNotification(this, type);
        if ((mResourceManager = QP::spRM) != nullptr)
            mResourceManager->AddRef();
        if (mRenderer == nullptr)
            HoldReference(mRenderer, QP::spRenderer);
        if (QP::spRenderProperties)
            cVX9ModelMakerUtility::nModelLODOffset =
                std::clamp<int32>(QP::spRenderProperties->IntValue(kRPModelLODOffset), 0, 2);
        DetermineLoadRadiusAroundVisibleArea();
        // Occupants count as animatable by the classes of their models, and get placeable objects that
        // put their models into the renderer.
        VX9SetModelClassTest(&cVX9ModelMakerUtility::HasOccupantModelClass);
        VX9InstallPlaceableObjectMaker();
        if (VX9ModelMakerServices() == nullptr) {
            mServices = std::make_unique<cVX9ModelMakerRenderServices>(
                [this] { return mViewFilter; },
                [this] {
                    // Asked during a zoom change, before the maker takes the new zoom: the view has it.
                    int32 zoom = mZoom, rotation = mRotation;
                    if (mView && mView->IsAvailable())
                        mView->GetZoomAndRotation(zoom, rotation);
                    return zoom;
                });
            // Shadows are placed as the maker places the models, and sized on the maker's view.
            cVX9OccupantShadows::tSources shadows;
            shadows.transform = [this](cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                                       const float* position, cY3DTransform& out) {
                FindModelTransform(properties, ignoreView, orientation, position, nullptr, out);
            };
            shadows.worldToScreenScale = [this] { return mView ? mView->GetWorldToScreenScale() : 0.0f; };
            shadows.resources = [this] { return mResourceManager; };
            mServices->GetOccupantShadows().SetSources(std::move(shadows));
            VX9SetModelMakerServices(mServices.get());
        }
    } catch (...) {
        mInitialized = true;
        Shutdown();
        throw;
    }
    mInitialized = true;
    return true;
}

void cVX9ModelMaker::SetAnimationTickManager(cIVX9AnimationTickManager* ticks) {
    if (ticks == mTicks)
        return;
    if (mTicks) {
        mTicks->RemoveTickableObject(this, kVX9AnimationTickPriority);
        mTicks->Release();
    }
    mTicks = ticks;
    if (mTicks) {
        mTicks->AddRef();
        mTicks->AddTickableObject(this, kVX9AnimationTickPriority);
    }
}

bool cVX9ModelMaker::Shutdown() {
    if (!mInitialized)
        return true;
    SetAnimationTickManager(nullptr);
    if (mServices) {
        mServices->StopAnimation();
        if (VX9ModelMakerServices() == mServices.get())
            VX9SetModelMakerServices(nullptr);
        mServices.reset();
    }
    if (mLoader) {
        mLoader->Shutdown();
        mLoader->Release();
        mLoader = nullptr;
    }
    if (mOccupantManager)
        mOccupantManager->Release();
    mOccupantManager = nullptr;
    if (mResourceManager)
        mResourceManager->Release();
    mResourceManager = nullptr;
    HoldReference(mRenderer, nullptr);
    HoldReference(mLotManager, nullptr);
    HoldReference(mLotDeveloper, nullptr);
    HoldReference(mTerrain, nullptr);
    if (QP::spMS2) {
        if (mRegistered)
            for (uint32 type : kMakerMessages)
                QP::spMS2->RemoveNotification(this, type);
        for (uint32 type : kMakerInitMessages)
            QP::spMS2->RemoveNotification(this, type);
    }
    mRegistered = false;
    SetViewFilter(nullptr);
    if (mModelChangeFilter)
        mModelChangeFilter->Release();
    mModelChangeFilter = nullptr;
    for (DeferredOccupantOperation& op : mDeferred)
        if (op.occupant)
            op.occupant->Release();
    mDeferred.clear();
    mInitialized = false;
    return true;
}

void cVX9ModelMaker::SetCityCells(int32 cellsX, int32 cellsZ) {
    mCityCellsX = std::max(cellsX, 0);
    mCityCellsZ = std::max(cellsZ, 0);
    mCityRect = VX9Rect<int32>(0, 0, mCityCellsX - 1, mCityCellsZ - 1);
}

void cVX9ModelMaker::DoPostCityInit() {
    ReadOnOffSwitch("backgroundLoader", mBackgroundLoadingOn);
    ReadOnOffSwitch("IgnoreMissingModelDataBugs", mIgnoreMissingModelData);
    if (mBackgroundLoadingOn && mLoader == nullptr) {
        mLoader = new cVX9ModelBackgroundLoader;
        mLoader->AddRef();
        mLoader->Init(this);
    }
    if (mOccupantManager == nullptr && (mOccupantManager = QP::spOccupantManager) != nullptr)
        mOccupantManager->AddRef();
    if (mLotManager == nullptr)
        HoldReference(mLotManager, QP::spLotManager);
    if (mLotDeveloper == nullptr)
        HoldReference(mLotDeveloper, QP::spLotDeveloper);
    if (mTerrain == nullptr && QP::spTerrain) {
        HoldReference(mTerrain, QP::spTerrain);
        SetCityCells(QP::spTerrain->CellCountX(), QP::spTerrain->CellCountZ());
    }
    if (mView && mView->IsAvailable()) {
        mView->GetZoomAndRotation(mZoom, mRotation);
        mLastChange[2] = mZoom;
        mLastChange[3] = mRotation;
    }
    UpdateModelLoadRect();
    if (mTicks == nullptr) {
        nJNSysServ::tAnimationTickManager ticks;
        SetAnimationTickManager(ticks.get());
    }
    if (mServices)
        mServices->StartAnimation(mTicks);
    // What a walk that failed missed is shown on the next tick, as for a change of the view filter.
    mCityOccupantsOwed = !ShowCityOccupants();
    // Marked first: a registration that runs out of memory part way is taken back at the shutdown.
    if (QP::spMS2 && !mRegistered) {
        mRegistered = true;
        for (uint32 type : kMakerMessages)
            QP::spMS2->AddNotification(this, type);
    }
    mRegistered = true;
}

bool cVX9ModelMaker::ShowCityOccupants() {
    return ForEachOccupant(nullptr, nullptr, [this](cIVX9Occupant* o) {
        if (!IsModelOccupantType(o->GetType()))
            return;
        const bool visible = o->IsFlagSet(kVX9OccupantFlagVisible);
        DoOccupantCreated(o, visible, o->GetType());
        DoOccupantShown(o, visible, o->GetType());
    });
}

// ---- Messages ----

bool cVX9ModelMaker::DoMessage(cIKWMessage2* message) {
    if (message->GetType() == kKWCanvasMessageType) {
        // A new display mode: the texture factory gave the bindings of images new, empty textures.
        cJNAutoRefCount<cIKWCanvasMessage> canvas;
        if (mServices && message->QueryInterface(kIKWCanvasMessageIID, canvas.AsPPVoidParam()) && canvas &&
            canvas->EventType() == cIKWCanvasMessage::kCanvasEventWindowCreated)
            mServices->GetConditionTextures().Refill();
        return true;
    }
    // Held for the message's handling, also when a step of it runs out of memory: a reference left
    // behind would keep the message, and what it holds (the city), alive for good.
    cJNAutoRefCount<cIKWMessage2Standard> m;
    if (!message->QueryInterface(kIKWMessage2StandardIID, m.AsPPVoidParam()) || !m)
        return true;
    const uint32 type = m->GetType();
    auto* occupant = static_cast<cIVX9Occupant*>(m->GetVoid1());
    const bool visible = m->GetData2() != 0;
    const uint32 occupantType = m->GetData3();
    switch (type) {
    case kVX9MessageAnimationTick:
        DoAnimationTick(m->GetData2());
        break;
    case kVX9MsgOccupantInitialized:
        if (occupant && occupant->IsInitialized())
            DoOccupantCreated(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantShutDown:
        if (occupant)
            DoOccupantDestroyed(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantInserted:
        if (occupant)
            DoOccupantInserted(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantRemoved:
        if (occupant)
            DoOccupantRemoved(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantShown:
        if (occupant)
            DoOccupantShown(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantChanged:
        if (occupant)
            DoOccupantChanged(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantMoved:
        if (occupant)
            DoOccupantMoved(occupant, visible, occupantType);
        break;
    case kVX9MsgOccupantHighlighted:
        if (occupant)
            DoOccupantHilighted(occupant, static_cast<int32>(m->GetData2()), static_cast<int32>(m->GetData3()));
        break;
    case kVX9MsgBuildingCompletionChanged:
        // Pointer 1 is the building's own face (the construction site drives its completion), which
        // lies elsewhere in the object than its occupant face.
        if (auto* building = static_cast<cIVX9BuildingOccupant*>(m->GetVoid1()))
            if (cIVX9Occupant* buildingOccupant = building->AsOccupant())
                DoBuildingCompletionChanged(buildingOccupant);
        break;
    case kVX9MsgPropStateChanged:
        // Pointer 1 is the prop's own face, which lies elsewhere in the object than its occupant
        // face: read as an occupant, it is not one.
        if (auto* prop = static_cast<cIVX9PropOccupant*>(m->GetVoid1()))
            if (cIVX9Occupant* propOccupant = prop->AsOccupant())
                DoPropStateChanged(propOccupant, static_cast<uint8>(m->GetData2()));
        break;
    case kVX9MsgLotConditionChanged: {
        cJNAutoRefCount<cIVX9Lot> lot;
        if (cIKWUnknown* object = m->GetIKWUnknown())
            if (object->QueryInterface(kIVX9LotIID, lot.AsPPVoidParam()) && lot)
                DoLotStateChanged(lot.get(), m->GetData1(), m->GetData2());
        break;
    }
    case kVX9MsgBuildingLitChanged: {
        cJNAutoRefCount<cIVX9Occupant> lit;
        if (cIKWUnknown* object = m->GetIKWUnknown())
            if (object->QueryInterface(kIVX9OccupantIID, lit.AsPPVoidParam()) && lit)
                DoOccupantLitChanged(lit.get());
        break;
    }
    case kVX9MsgLightingChanged:
        if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
            services->DoLightingChanged();
        break;
    case kGDMessageDeviceRecreateTextures: // the device came back without its textures
        if (mServices)
            mServices->GetConditionTextures().Refill();
        break;
    case kVX9MsgDeferOccupantOperations:
        EnableDeferredOccupantOperations(m->GetData1() != 0);
        break;
    case kVX9MsgApplicationTimer:
        UnloadUnnecessaryModels();
        break;
    case 0xC9F775BB: // render properties changed
        if (QP::spRenderProperties)
            cVX9ModelMakerUtility::nModelLODOffset =
                std::clamp<int32>(QP::spRenderProperties->IntValue(kRPModelLODOffset), 0, 2);
        break;
    case kVX9MsgCitySaveBegins:
        mSaving = true;
        break;
    case kVX9MsgCitySaveEnds:
        mSaving = false;
        break;
    case kVX9MsgCityPostInit:
        DoPostCityInit();
        break;
    case kVX9MsgZoomRotationChanged: {
        const auto* from = static_cast<const int32*>(m->GetVoid1());
        const auto* to = static_cast<const int32*>(m->GetVoid2());
        if (from && to) {
            UpdateModelLoadRect();
            DoZoomAndRotationChange(from[0], from[1], to[0], to[1]);
        }
        break;
    }
    case kVX9MsgZoomRotationSettled:
    case kVX9MsgViewChangeKind0: {
        const auto* to = static_cast<const int32*>(m->GetVoid2());
        if (to && mView && mView->IsAvailable()) {
            mZoom = mLastChange[2] = to[0];
            mRotation = mLastChange[3] = to[1];
        }
        break;
    }
    case kVX9MsgViewFilterChanged:
        if (const auto* information = static_cast<cIVX9OccupantFilter* const*>(m->GetVoid2()))
            DoViewFilterChange(*information);
        break;
    case kVX9MsgViewScrolled:
        UpdateModelLoadRect();
        DoViewTranslationChange();
        break;
    case kVX9MsgSuspendModelLoading:
        mLoadingSuspended = true;
        if (mBackgroundLoadingOn && mLoader)
            mLoader->SuspendLoading();
        break;
    case kVX9MsgResumeModelLoading:
        mLoadingSuspended = false;
        UpdateModelLoadRect();
        if (mBackgroundLoadingOn && mLoader)
            mLoader->ResumeLoading();
        DoViewTranslationChange();
        break;
    default:
        break;
    }
    return true;
}

// ---- Filters and helpers ----

bool cVX9ModelMaker::IsModelOccupantType(uint32 type) const {
    return std::find(std::begin(kMakerModelTypes), std::end(kMakerModelTypes), type) != std::end(kMakerModelTypes);
}

bool cVX9ModelMaker::IsTerrainHidingType(uint32 type) const {
    return std::find(std::begin(kMakerTerrainHidingTypes), std::end(kMakerTerrainHidingTypes), type) !=
           std::end(kMakerTerrainHidingTypes);
}

bool cVX9ModelMaker::ViewFilterIncludes(cIVX9Occupant* occupant) const {
    return mViewFilter == nullptr || mViewFilter->IsOccupantIncluded(occupant);
}

void cVX9ModelMaker::SetViewFilter(cIVX9OccupantFilter* filter) {
    if (filter)
        filter->AddRef();
    if (mViewFilter)
        mViewFilter->Release();
    mViewFilter = filter;
}

template <typename F>
bool cVX9ModelMaker::ForEachOccupant(const VX9Rect<int32>* cells, cIVX9OccupantFilter* filter, F&& f) {
    if (mOccupantManager == nullptr)
        return true;
    if (cells && (cells->left > cells->right || cells->top > cells->bottom))
        return true;
    const int32 lo[2] = {cells ? cells->left : 0, cells ? cells->top : 0};
    const int32 hi[2] = {cells ? cells->right : 0, cells ? cells->bottom : 0};
    const int32* min2 = cells ? lo : nullptr;
    const int32* max2 = cells ? hi : nullptr;
    // Cell by cell when no list of the occupants can be made, so that a walk does not leave the
    // city's models silently as they were (a manager not started lists nothing either way).
    return VX9ForEachOccupantByStandardCityCells(*mOccupantManager, min2, max2, filter, f) ||
           !mOccupantManager->IsInitialized();
}

void cVX9ModelMaker::GetModelInstances(cIVX93DPlaceableObject* placeable,
                                       std::vector<cIY3DModelInstance*>& out) const {
    out.clear();
    if (placeable == nullptr)
        return;
    std::vector<cIKWUnknown*> models(placeable->GetModelCount());
    models.resize(placeable->GetModels(models.data(), static_cast<uint32>(models.size())));
    for (cIKWUnknown* model : models) {
        void* face = nullptr;
        if (model && model->QueryInterface(kIY3DModelInstanceIID, &face) && face) {
            auto* instance = static_cast<cIY3DModelInstance*>(face);
            // The placeable object keeps it alive; given back first, so that a list with no room for
            // it leaves no reference behind.
            instance->Release();
            out.push_back(instance);
        }
    }
}

bool cVX9ModelMaker::IsInRenderer(cIY3DModelInstance* model) const {
    return QP::spRenderer != nullptr && QP::spRenderer->IsModelInserted(model);
}

// ---- Occupant events ----

void cVX9ModelMaker::QueueOperation(cIVX9Occupant* occupant, int8 operation, int8 oldHighlight, int8 newHighlight) {
    occupant->AddRef();
    mDeferred.push_back({occupant, operation, oldHighlight, newHighlight});
}

void cVX9ModelMaker::EnableDeferredOccupantOperations(bool on) {
    const int32 before = mDeferralDepth;
    mDeferralDepth += on ? 1 : -1;
    if (before > 0 && mDeferralDepth <= 0 && !mDeferred.empty())
        CommitDeferredOccupantOperations();
}

void cVX9ModelMaker::CommitDeferredOccupantOperations() {
    auto cancel = [](DeferredOccupantOperation& op) {
        op.operation = kOpCancelled;
        if (op.occupant)
            op.occupant->Release();
        op.occupant = nullptr;
    };
    // A destruction cancels what came before it for the same occupant, and itself when the
    // occupant was created within the batch.
    for (size_t i = mDeferred.size(); i-- > 0;) {
        if (mDeferred[i].operation != kOpDestroyed)
            continue;
        cIVX9Occupant* occupant = mDeferred[i].occupant;
        for (size_t j = i; j-- > 0;) {
            if (mDeferred[j].occupant != occupant || mDeferred[j].operation == kOpCancelled)
                continue;
            const bool wasCreation = mDeferred[j].operation == kOpCreated;
            cancel(mDeferred[j]);
            if (wasCreation) {
                cancel(mDeferred[i]);
                break;
            }
        }
    }
    // A change after an insertion of the same occupant adds nothing.
    for (size_t i = mDeferred.size(); i-- > 0;) {
        if (mDeferred[i].operation != kOpChanged)
            continue;
        for (size_t j = i; j-- > 0;)
            if (mDeferred[j].occupant == mDeferred[i].occupant && mDeferred[j].operation == kOpInserted) {
                cancel(mDeferred[i]);
                break;
            }
    }
    std::vector<DeferredOccupantOperation> ops;
    ops.swap(mDeferred);
    for (DeferredOccupantOperation& op : ops) {
        cIVX9Occupant* o = op.occupant;
        if (op.operation == kOpCancelled || o == nullptr)
            continue;
        const bool visible = o->IsFlagSet(kVX9OccupantFlagVisible);
        const uint32 type = o->GetType();
        switch (op.operation) {
        case kOpCreated:
            DoOccupantCreated(o, visible, type);
            break;
        case kOpDestroyed:
            DoOccupantDestroyed(o, visible, type);
            break;
        case kOpShown:
            DoOccupantShown(o, visible, type);
            break;
        case kOpChanged:
            DoOccupantChanged(o, visible, type);
            break;
        case kOpMoved:
            DoOccupantMoved(o, visible, type);
            break;
        case kOpHighlighted:
            DoOccupantHilighted(o, op.oldHighlight, op.newHighlight);
            break;
        case kOpInserted:
            DoOccupantInserted(o, visible, type);
            break;
        case kOpRemoved:
            DoOccupantRemoved(o, visible, type);
            break;
        default:
            break;
        }
        o->Release();
    }
}

void cVX9ModelMaker::DoOccupantCreated(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpCreated, 0, 0);
    MakerModelSetLock lock(mLoader);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    mLastChange[2] = mZoom;
    if (placeable && placeable->GetModelCount() != 0)
        return;
    AddModels(occupant, mZoom, mRotation, type, false);
}

void cVX9ModelMaker::DoOccupantDestroyed(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpDestroyed, 0, 0);
    RemoveModels(occupant, type);
    // Its models are gone: it is no longer shown, nor animated. (Within a batch the destruction
    // folds away the removal before it, which would otherwise have said so.)
    occupant->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
        services->SetOccupantAnimation(occupant, false);
}

void cVX9ModelMaker::DoOccupantChanged(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpChanged, 0, 0);
    if (!occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return;
    if (visible) {
        RemoveModels(occupant, occupant->GetType());
        if (ViewFilterIncludes(occupant))
            AddModels(occupant, mZoom, mRotation, type, true);
    } else if (cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject()) {
        placeable->SetVisibility(false);
    }
}

void cVX9ModelMaker::DoOccupantMoved(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpMoved, 0, 0);
    if (type != 0x74758926 && type != 0xA823821E)
        return;
    float position[3];
    occupant->GetPosition(position);
    std::vector<cIY3DModelInstance*> models;
    GetModelInstances(occupant->GetPlaceableObject(), models);
    for (cIY3DModelInstance* model : models) {
        cY3DTransform t;
        model->GetTransform(t);
        t.SetTranslation(cY3DVector3(position[0], position[1], position[2]));
        model->SetTransform(t);
        if (IsInRenderer(model))
            QP::spRenderer->MoveModel(model);
    }
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
    // A shadow lies where the occupant stood: it is laid again where it stands now.
    if (placeable && placeable->RemoveOverlays() && services)
        services->CreateOccupantShadow(occupant, mLastChange[2], mLastChange[3]);
    // The animation of shown models goes by where the occupant stands too (in the view or not).
    if (placeable && placeable->IsVisible() && services)
        services->SetOccupantAnimation(occupant, true);
}

void cVX9ModelMaker::DoOccupantHilighted(cIVX9Occupant* occupant, int32 oldHighlight, int32 newHighlight) {
    if (!IsModelOccupantType(occupant->GetType()))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpHighlighted, static_cast<int8>(oldHighlight),
                              static_cast<int8>(newHighlight));
    if (oldHighlight == newHighlight)
        return;
    std::vector<cIY3DModelInstance*> models;
    GetModelInstances(occupant->GetPlaceableObject(), models);
    for (cIY3DModelInstance* model : models) {
        VX9DrawAttributes a = model->GetDrawAttributes();
        if (newHighlight != 0)
            a.flags |= VX9DrawAttributes::kHighlighted;
        else
            a.flags &= static_cast<uint8>(~VX9DrawAttributes::kHighlighted);
        a.highlight = static_cast<uint8>(newHighlight);
        model->SetDrawAttributes(a);
        if (IsInRenderer(model))
            QP::spRenderer->ChangeModel(model, 1);
    }
}

void cVX9ModelMaker::DoOccupantInserted(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpInserted, 0, 0);
    if (visible)
        DoOccupantShown(occupant, visible, type);
}

void cVX9ModelMaker::DoOccupantRemoved(cIVX9Occupant* occupant, bool visible, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    if (mDeferralDepth > 0)
        return QueueOperation(occupant, kOpRemoved, 0, 0);
    DoOccupantShown(occupant, false, type);
}

void cVX9ModelMaker::DoOccupantShown(cIVX9Occupant* occupant, bool show, uint32 type) {
    if (!IsModelOccupantType(type))
        return;
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    if (mDeferralDepth > 0) {
        QueueOperation(occupant, kOpShown, 0, 0);
        if (services)
            services->SetOccupantAnimation(occupant, show);
        return;
    }
    if (!ViewFilterIncludes(occupant))
        show = false;
    if (show)
        occupant->SetFlag(kVX9OccupantFlagModelsInRenderer);
    else
        occupant->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    if (services && IsTerrainHidingType(type))
        services->DoTerrainHidingForOccupantCells(occupant, type, show);
    if (cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject())
        placeable->SetVisibility(show);
    if (services)
        services->SetOccupantAnimation(occupant, show);
}

void cVX9ModelMaker::DoViewFilterChange(cIVX9OccupantFilter* filter) {
    if (filter != mViewFilter)
        SetViewFilter(filter);
    if (mOccupantManager == nullptr)
        return;
    mBulkUpdate = true;
    mViewFilterChangeOwed = !ForEachOccupant(nullptr, nullptr, [this](cIVX9Occupant* o) {
        if (IsModelOccupantType(o->GetType()))
            OccupantFilterIterationFunction(o);
    });
    mBulkUpdate = false;
    if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
        services->DoTerrainHidingForCells(mCityRect, false);
    // The terrain's rectangle is of vertices, one more each way than cells: the far row and column
    // of cells end at vertex mCityCellsX and mCityCellsZ.
    if (QP::spTerrain && mCityCellsX > 0 && mCityCellsZ > 0)
        QP::spTerrain->RedisplayTerrain(false, false, LNDRect{0, 0, mCityCellsX, mCityCellsZ}, 0);
}

bool cVX9ModelMaker::OccupantFilterIterationFunction(cIVX9Occupant* occupant) {
    const bool included = ViewFilterIncludes(occupant);
    const uint32 type = occupant->GetType();
    if (included)
        occupant->SetFlag(kVX9OccupantFlagModelsInRenderer);
    else
        occupant->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    cIVX9ModelMakerServices* services = VX9ModelMakerServices();
    if (services && !mBulkUpdate && IsTerrainHidingType(type))
        services->DoTerrainHidingForOccupantCells(occupant, type, included);
    if (cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject()) {
        if (included && placeable->GetModelCount() == 0)
            AddModels(occupant, mZoom, mRotation, type, false);
        placeable->SetVisibility(included);
    }
    if (services)
        services->SetOccupantAnimation(occupant, included);
    return true;
}

// ---- Load area ----

void cVX9ModelMaker::DetermineLoadRadiusAroundVisibleArea() {
    uint32 total = 0, freeMegabytes = 0;
    if (!VX9GetSystemMemory(total, freeMegabytes))
        return;
    for (int32 z = 0; z < 5; ++z)
        mLoadRadius[z] = std::max(static_cast<int32>(std::min(total * kMakerRadiusPerMegabyte[z], 1.0e6f)),
                                  kMakerLeastRadius[z]);
}

void cVX9ModelMaker::UpdateModelLoadRect() {
    if (mView == nullptr || !mView->IsAvailable())
        return;
    float ground[4];
    float centre[2];
    if (!mView->GetVisibleGroundRect(ground) || !mView->GetCentreGroundPoint(centre))
        return;
    VX9Rect<int32> r(FloorCell(ground[0]), FloorCell(ground[1]), CeilCell(ground[2]), CeilCell(ground[3]));
    mFocusCell = VX9Point<int32>(FloorCell(centre[0]), FloorCell(centre[1]));
    const int32 zoom = std::clamp<int32>(mZoom, 0, 4);
    if (mLoader) {
        mLoader->ExpandLoadRect(r, zoom);
    } else {
        r.left -= mLoadRadius[zoom];
        r.top -= mLoadRadius[zoom];
        r.right += mLoadRadius[zoom];
        r.bottom += mLoadRadius[zoom];
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, mCityCellsX - 1);
    r.bottom = std::min(r.bottom, mCityCellsZ - 1);
    mModelLoadRect = r;
}

void cVX9ModelMaker::UpdateFocusOfBackgroundLoad() {
    if (!mBackgroundLoadingOn || mLoader == nullptr)
        return;
    if (std::abs(mFocusCell.x - mLastFocusCell.x) + std::abs(mFocusCell.y - mLastFocusCell.y) > 4) {
        mLoader->RefocusLoadToNewViewLocation(mModelLoadRect, mFocusCell);
        mLastFocusCell = mFocusCell;
    }
}

void cVX9ModelMaker::LoadForZoomLevelCompleted(int32 zoom) {
    mBackgroundLoadRunning = false;
}

bool cVX9ModelMaker::StartBackgroundLoad() {
    // A load the loader could not queue is not running: the next scroll starts it again rather than
    // moving a load that does not exist.
    mBackgroundLoadRunning =
        mLoader->StartLoadingForZoomAndRotation(mLastChange[2], mLastChange[3], mModelLoadRect, mFocusCell);
    mLastFocusCell = mFocusCell;
    // Refused while the view exists: no worker could be started (the system's limit reached).
    return mBackgroundLoadRunning || !HasView();
}

void cVX9ModelMaker::DoZoomAndRotationChange(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation) {
    if (newZoom != oldZoom)
        if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
            services->DropDynamicTextures();
    if (newZoom == oldZoom && newRotation == oldRotation)
        return;
    mViewChanged = true;
    if (mOccupantManager == nullptr)
        return;
    mLastChange[0] = oldZoom;
    mLastChange[1] = oldRotation;
    mLastChange[2] = std::clamp<int32>(newZoom, 0, 4);
    mLastChange[3] = std::clamp<int32>(newRotation, 0, 3);
    VX9ViewUtilities::GetCameraViewAnglesForRotation(mLastChange[3], mLastChange[2], mViewAngles[0], mViewAngles[2],
                                                     mViewAngles[3]);
    mViewAngles[1] = static_cast<float>(mLastChange[3]) * 1.5707964f;
    const bool background = mBackgroundLoadingOn && mLoader != nullptr && !mSaving;
    if (background) {
        if (newRotation != oldRotation)
            RemoveModelsInappropriateForRotation(mLastChange[3]);
        if (StartBackgroundLoad())
            return;
        // No worker: the models are made here, as with background loading off.
    }
    if (mLoader) {
        mLoader->CancelAllLoadTasks();
        mBackgroundLoadRunning = false;
    }
    mModelChangeFilter->SetZoomAndRotation(mLastChange[2], mLastChange[3]);
    bool any = false;
    mBulkUpdate = true;
    // What a walk that failed missed is made on the next tick, as for a move of the view.
    if (!ForEachOccupant(nullptr, mModelChangeFilter, [&](cIVX9Occupant* o) {
            if (!IsModelOccupantType(o->GetType()))
                return;
            any = true;
            LoadOccupantModelsForZoomAndRotation(o, mLastChange[2], mLastChange[3]);
        }))
        mViewLoadOwed = true;
    mBulkUpdate = false;
    if (!any)
        return;
    if (cIVX9ModelMakerServices* services = VX9ModelMakerServices())
        services->DoTerrainHidingForCells(mCityRect, false);
    // The bulk pass hid the cells without redrawing them: the ground is drawn again once, whole.
    if (QP::spTerrain && mCityCellsX > 0 && mCityCellsZ > 0)
        QP::spTerrain->RedisplayTerrain(false, false, LNDRect{0, 0, mCityCellsX, mCityCellsZ}, 0);
}

void cVX9ModelMaker::DoViewTranslationChange() {
    if (mLoadingSuspended)
        return;
    mViewChanged = true;
    const bool background = mBackgroundLoadingOn && mLoader != nullptr && !mSaving;
    if (background) {
        if (mBackgroundLoadRunning) {
            UpdateFocusOfBackgroundLoad();
            return;
        }
        if (StartBackgroundLoad()) {
            mViewLoadOwed = false; // the worker's load covers the view
            return;
        }
        // No worker: the models are made here, as with background loading off.
    }
    const int32 zoom = mLastChange[2], rotation = mLastChange[3];
    mViewLoadOwed = !ForEachOccupant(&mModelLoadRect, nullptr, [&](cIVX9Occupant* o) {
        if (IsModelOccupantType(o->GetType()))
            LoadOccupantModelsForZoomAndRotation(o, zoom, rotation);
    });
}

void cVX9ModelMaker::DoAnimationTick(uint32 ticks) {
    if (mCityOccupantsOwed || mViewFilterChangeOwed || mViewLoadOwed)
        RetryOwedWalks();
    else
        mRetryGap = mRetryTicksLeft = 0;
    if (mLoader)
        mLoader->ProcessBackgroundThreadToMainThreadCommunications();
}

void cVX9ModelMaker::RetryOwedWalks() {
    if (mRetryTicksLeft > 0) {
        --mRetryTicksLeft;
        return;
    }
    const bool city = mCityOccupantsOwed;
    if (city)
        mCityOccupantsOwed = !ShowCityOccupants();
    const bool filter = mViewFilterChangeOwed;
    if (filter)
        DoViewFilterChange(mViewFilter);
    // A background load that runs makes the view's models itself.
    const bool load = mViewLoadOwed && !mLoadingSuspended && !mBackgroundLoadRunning;
    if (load)
        DoViewTranslationChange();
    if (!(mCityOccupantsOwed || (filter && mViewFilterChangeOwed) || (load && mViewLoadOwed)))
        return;
    // Failed again: memory is short for longer than a moment. Said once, however long it lasts.
    if (mRetryGap == 0)
        MacDebug::MessageToConsole(
            "The city's models could not all be changed for the view: no memory was left "
            "to walk its occupants. They are changed once there is.");
    mRetryGap = std::clamp<uint32>(mRetryGap * 2, 1, kMaxRetryGap);
    mRetryTicksLeft = mRetryGap;
}

void cVX9ModelMaker::ComputeCityExclusionRects(const VX9Rect<int32>& inner, VX9Rect<int32> four[4]) const {
    four[0] = VX9Rect<int32>(0, 0, mCityCellsX - 1, inner.top - 1);
    four[1] = VX9Rect<int32>(0, inner.bottom + 1, mCityCellsX - 1, mCityCellsZ - 1);
    four[2] = VX9Rect<int32>(0, inner.top, inner.left - 1, inner.bottom);
    four[3] = VX9Rect<int32>(inner.right + 1, inner.top, mCityCellsX - 1, inner.bottom);
}

void cVX9ModelMaker::UnloadUnnecessaryModels() {
    if (!mViewChanged)
        return;
    uint32 total = 0, freeMegabytes = 0;
    if (VX9GetSystemMemory(total, freeMegabytes) && freeMegabytes > 32) {
        mViewChanged = false;
        return;
    }
    mViewChanged = false;
    VX9Rect<int32> outside[4];
    ComputeCityExclusionRects(mModelLoadRect, outside);
    MakerModelSetLock lock(mLoader);
    for (const VX9Rect<int32>& r : outside) {
        ForEachOccupant(&r, nullptr, [&](cIVX9Occupant* o) {
            cIVX93DPlaceableObject* placeable = o->GetPlaceableObject();
            if (!IsModelOccupantType(o->GetType()) || placeable == nullptr || placeable->GetModelCount() == 0)
                return;
            // An occupant filed in several cells may reach into the load rectangle: it stays.
            VX9Rect<int32> cells;
            o->GetBoundingCityCells(cells);
            if (cells.right >= mModelLoadRect.left && cells.left <= mModelLoadRect.right &&
                cells.bottom >= mModelLoadRect.top && cells.top <= mModelLoadRect.bottom)
                return;
            if (placeable->GetZoomLevelsCreatedFor() == kVX9AllZoomsMask &&
                placeable->GetRotationsCreatedFor() == kVX9AllRotationsMask)
                return;
            placeable->RemoveAll();
        });
    }
    if (mResourceManager)
        mResourceManager->ForceGarbageCollection();
}

void cVX9ModelMaker::RemoveModelsInappropriateForRotation(int32 rotation) {
    if (mOccupantManager == nullptr)
        return;
    // Every turn of the view walks the whole city, so it walks it without a list (a list query
    // allocates a node an occupant and gives the references back in a second walk), and cell by
    // cell: a walk of the whole city at once holds each occupant it met until it ends and then gives
    // them all back, reading each again (a third of a turn in a city of the largest size, some
    // 390,000 occupants). An occupant filed in several cells is met in each; the second time it
    // has no models or has them for the rotation, so the removal happens at the first, in the same
    // order as in one walk. The removal files, moves and removes no occupant.
    MakerModelSetLock lock(mLoader);
    struct Turn {
        const cVX9ModelMaker* maker;
        uint32 rotationBit;
    } turn{this, 1u << rotation};
    mOccupantManager->IterateOccupantsCellByCell(
        [](cIVX9Occupant* o, void* context) {
            const Turn& t = *static_cast<const Turn*>(context);
            cIVX93DPlaceableObject* placeable = o->GetPlaceableObject();
            if (!t.maker->IsModelOccupantType(o->GetType()) || placeable == nullptr ||
                placeable->GetModelCount() == 0)
                return true;
            if ((placeable->GetRotationsCreatedFor() & t.rotationBit) == 0)
                placeable->RemoveAll();
            return true;
        },
        &turn, nullptr, nullptr);
}

// ---- Saved record ----

bool cVX9ModelMaker::Write(cIKWOStream& stream) const {
    stream.SetUint16(kRecordVersion);
    bool references = VX9WriteKWSerializable(stream, mRenderer);
    for (int32 v : {mZoom, mRotation, mCityCellsX, mCityCellsZ, mCityRect.left, mCityRect.top, mCityRect.right,
                    mCityRect.bottom})
        stream.SetSint32(v);
    stream.SetUint32(mReserved);
    references = VX9WriteKWSerializable(stream, mOccupantManager) && references;
    references = VX9WriteKWSerializable(stream, mLotManager) && references;
    references = VX9WriteKWSerializable(stream, mLotDeveloper) && references;
    references = VX9WriteKWSerializable(stream, mTerrain) && references;
    for (float angle : mViewAngles)
        stream.SetFloat32(angle);
    for (int32 v : mLastChange)
        stream.SetSint32(v);
    return references && !stream.GetError();
}

bool cVX9ModelMaker::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kRecordVersion)
        return false;
    cIKWUnknown* refs[5] = {};
    auto giveBack = [&refs] {
        for (cIKWUnknown*& r : refs)
            if (r) {
                r->Release();
                r = nullptr;
            }
    };
    bool ok = VX9ReadKWSerializable(stream, kVX93DRenderIID, reinterpret_cast<void**>(&refs[0]), false);
    int32 values[8] = {};
    for (int32& v : values)
        ok = stream.GetSint32(v) && ok;
    uint32 reserved = 0;
    ok = stream.GetUint32(reserved) && ok;
    const uint32 iids[4] = {kIVX9OccupantManagerIID, kIVX9LotManagerIID, kIVX9LotDeveloperIID, kILNDTerrainIID};
    for (int i = 0; i < 4 && ok; ++i)
        ok = VX9ReadKWSerializable(stream, iids[i], reinterpret_cast<void**>(&refs[i + 1]), false);
    float angles[4] = {};
    for (float& a : angles)
        ok = ok && stream.GetFloat32(a);
    int32 last[4] = {};
    for (int32& v : last)
        ok = ok && stream.GetSint32(v);
    // The view and the city's size must be ones the maker can work with: zoom -1..4, rotation
    // -1..3, at most 4096 cells a side, and the city rectangle the whole city.
    const int32 zoom = values[0], rotation = values[1], cx = values[2], cz = values[3];
    ok = ok && !stream.GetError() && zoom >= -1 && zoom <= 4 && rotation >= -1 && rotation <= 3 && cx >= 0 &&
         cz >= 0 && cx <= 4096 && cz <= 4096 && values[4] == 0 && values[5] == 0 && values[6] == cx - 1 &&
         values[7] == cz - 1;
    for (int i = 0; i < 4 && ok; ++i)
        ok = std::isfinite(angles[i]);
    ok = ok && last[0] >= -1 && last[0] <= 4 && last[1] >= -1 && last[1] <= 3 && last[2] >= -1 && last[2] <= 4 &&
         last[3] >= -1 && last[3] <= 3;
    if (!ok) {
        giveBack();
        return false;
    }
    mZoom = zoom;
    mRotation = rotation;
    SetCityCells(cx, cz);
    mReserved = reserved;
    std::copy(angles, angles + 4, mViewAngles);
    std::copy(last, last + 4, mLastChange);
    HoldReference(mRenderer, refs[0]);
    if (refs[1])
        refs[1]->AddRef();
    if (mOccupantManager)
        mOccupantManager->Release();
    mOccupantManager = static_cast<cIVX9OccupantManager*>(refs[1]);
    HoldReference(mLotManager, refs[2]);
    HoldReference(mLotDeveloper, refs[3]);
    HoldReference(mTerrain, refs[4]);
    giveBack();
    mReadFromStream = true;
    return true;
}

// ---- Lot conditions and night lights ----

void cVX9ModelMaker::DoLotStateChanged(cIVX9Lot* lot, uint32 oldCondition, uint32 newCondition) {
    VX9Rect<int32> cells;
    if (lot == nullptr || !lot->GetBoundingRect(cells))
        return;
    ForEachOccupant(&cells, nullptr, [&](cIVX9Occupant* o) {
        if (o->GetPlaceableObject() != nullptr)
            ApplyStateEffectToModels(o, o->GetType(), newCondition, oldCondition);
    });
}

void cVX9ModelMaker::DoOccupantLitChanged(cIVX9Occupant* occupant) {
    // Lights show only where the lot's condition leaves room for them: a lot in a tinted condition
    // keeps its tint.
    uint32 condition = 0;
    GetOccupantLotCondition(occupant, condition);
    occupant->GetOrCreatePlaceableObject();
    ApplyLotStateEffect(occupant, occupant->GetType(), condition);
}

// ---- The loader's client face ----

bool cVX9ModelMaker::HasView() const {
    return mView != nullptr && mView->IsAvailable();
}

uint32 cVX9ModelMaker::GetViewportWidth() const {
    return mView ? mView->GetViewportWidth() : 0;
}

cIKWUnknown* KWCOM_CreatecVX9ModelMaker() {
    return static_cast<cIKWMessageTarget2*>(new cVX9ModelMaker());
}

uint32 KWCOM_cVX9ModelMakerCLSID() {
    return kVX9ModelMakerCLSID;
}
