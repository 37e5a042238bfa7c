// The model maker: keeps a set of 3D model instances for every occupant of the city that has a
// visible shape, in the occupant's placeable object, in step with the city and the view.
// Occupants appear, vanish, move, change, get highlighted or hidden; the view zooms, rotates and
// scrolls; buildings progress through construction. Work is limited to a rectangle of cells around
// the visible area (the model load rectangle); after a zoom or rotation change the far part of the
// work goes to the background loader, which hands finished cells back on the animation tick.
//
// Message handling and events are in vx9_model_maker.cpp, making models per occupant kind in
// vx9_model_maker_loading.cpp. Main thread only: the background loader's worker never calls in.
//
// While a background loader runs, every change the maker makes to an occupant's model set happens
// under the loader's lock (the worker reads the placeable objects' masks); see the lock order in
// render/loader/vx9_model_background_loader.h.
#pragma once

#include <memory>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"
#include "render/loader/vx9_model_background_loader.h"
#include "render/maker/vx9_model_maker_interface.h"
#include "util/data/jn_geometry.h"
#include "util/io/kw_stream.h"

class cIKWPersistResourceManager;
class cIVX93DPlaceableObject;
class cIVX9ModelMakerView;
class cIVX9Occupant;
class cIVX9OccupantFilter;
class cIVX9OccupantManager;
class cIVXPropertyHolder;
class cIY3DModelInstance;
class cY3DTransform;
class cKWPersistResourceKey;
class cVX9OccupantTypesFilterHashed;
class cVX9ZoomRotationModelChangeOccupantFilter;
class cVX9ModelMakerRenderServices;
class cIVX9AnimationTickManager;
class cIVX9Lot;

#include "framework/object/game_class_ids.h" // kVX9ModelMakerCLSID (0xA9C741B3)
#include "render/interfaces/vx9_animation_tick_manager_interface.h" // kVX9MessageAnimationTick

// Messages the model maker listens to.
inline constexpr uint32 kVX9MsgOccupantInitialized = 0x99EF1140;
inline constexpr uint32 kVX9MsgOccupantShutDown = 0x99EF1141;
inline constexpr uint32 kVX9MsgOccupantShown = 0x99EF1144;
// Posted by a construction site as it raises its building's completion (kVX9MsgBuildingCompletionChanged);
// pointer 1 and the object are the building's cIVX9BuildingOccupant face.
#include "occupants/construction/vx9_construction_occupant_interface.h"
inline constexpr uint32 kVX9MsgDeferOccupantOperations = 0x49D968C4;
inline constexpr uint32 kVX9MsgApplicationTimer = 0xBA44EB51;
inline constexpr uint32 kVX9MsgCitySaveBegins = 0x26C63343;
inline constexpr uint32 kVX9MsgCitySaveEnds = 0x26C63345;
inline constexpr uint32 kVX9MsgCityPostInit = 0x26D31EC1;
inline constexpr uint32 kVX9MsgZoomRotationChanged = 0xA6B79601;
inline constexpr uint32 kVX9MsgZoomRotationSettled = 0xA6B79602;
inline constexpr uint32 kVX9MsgViewChangeKind0 = 0xA6B79620;
inline constexpr uint32 kVX9MsgViewScrolled = 0xA6B79611;
// Pointer 2 -> the new view-filter information, whose first member is the filter.
inline constexpr uint32 kVX9MsgViewFilterChanged = 0x06CDB65B;
inline constexpr uint32 kVX9MsgSuspendModelLoading = 0xCAD61E00;
inline constexpr uint32 kVX9MsgResumeModelLoading = 0xEAD61E16;

// Model instance property bits set here.
inline constexpr int32 kVX9ModelUnderConstruction = 0x01;
inline constexpr int32 kVX9ModelPropStatesInOne = 0x02;
inline constexpr int32 kVX9ModelProp = 0x20;
inline constexpr int32 kVX9ModelFirstOfBuilding = 0x40;
inline constexpr int32 kVX9ModelFlora = 0x80;

// Saved with the city (class id 0xA9C741B3), in order: u16 version 2; a reference to the renderer;
// zoom, rotation, city cells x and z (s32); the city rectangle (four s32); a reserved u32 (0);
// references to the occupant manager, the lot manager, the lot developer and the terrain; the four
// view angles (f32); the last zoom or rotation change (four s32). References exist only on
// saved-city streams: elsewhere the record neither writes nor reads.
class cVX9ModelMaker final : public cIKWMessageTarget2,
                             public cIKWSerializable,
                             public cIVX9ModelLoaderClient,
                             public cIVX9ModelMaker {
public:
    struct DeferredOccupantOperation {
        cIVX9Occupant* occupant = nullptr; // one reference while not cancelled
        int8 operation = 0;
        int8 oldHighlight = 0;
        int8 newHighlight = 0;
    };
    enum : int8 {
        kOpCancelled = 0,
        kOpCreated = 1,
        kOpDestroyed = 2,
        kOpShown = 3,
        kOpChanged = 4,
        kOpMoved = 5,
        kOpHighlighted = 6,
        kOpInserted = 7,
        kOpRemoved = 8,
    };

    cVX9ModelMaker();
    ~cVX9ModelMaker();
    cVX9ModelMaker(const cVX9ModelMaker&) = delete;
    cVX9ModelMaker& operator=(const cVX9ModelMaker&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9ModelMakerCLSID; }

    // The view the maker reads; the city view's by default (tests give their own).
    void SetView(cIVX9ModelMakerView* view) { mView = view; }
    // The command-line switches, as DoPostCityInit reads them ("on" / "off").
    void SetBackgroundLoading(bool on) { mBackgroundLoadingOn = on; }
    void SetIgnoreMissingModelData(bool on) { mIgnoreMissingModelData = on; }

    // Init installs the maker's model services (terrain hiding, condition textures, animation), its
    // model-class test and the occupants' placeable-object maker; DoPostCityInit starts the
    // animation coordinator and the maker's own animation tick (which drains the background
    // loader), over `ticks` when given, else the framework's tick manager.
    bool Init();
    bool Shutdown();
    void DoPostCityInit();
    void SetAnimationTickManager(cIVX9AnimationTickManager* ticks);
    cVX9ModelMakerRenderServices* GetRenderServices() const { return mServices.get(); }

    // Occupant events.
    void EnableDeferredOccupantOperations(bool on) override;
    void CommitDeferredOccupantOperations() override;
    void DoOccupantCreated(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantDestroyed(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantChanged(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantMoved(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantShown(cIVX9Occupant* occupant, bool show, uint32 type);
    void DoOccupantInserted(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantRemoved(cIVX9Occupant* occupant, bool visible, uint32 type);
    void DoOccupantHilighted(cIVX9Occupant* occupant, int32 oldHighlight, int32 newHighlight);

    // View. The view filter decides which occupants are shown (null shows all). A change of it
    // shows and hides every occupant with models and makes the missing ones.
    void SetViewFilter(cIVX9OccupantFilter* filter);
    void DoViewFilterChange(cIVX9OccupantFilter* filter) override;
    bool OccupantFilterIterationFunction(cIVX9Occupant* occupant);
    void DoZoomAndRotationChange(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation);
    void DoViewTranslationChange();
    void DoAnimationTick(uint32 ticks);

    // Load area.
    void UpdateModelLoadRect();
    void DetermineLoadRadiusAroundVisibleArea();
    void UpdateFocusOfBackgroundLoad();
    void LoadForZoomLevelCompleted(int32 zoom) override;
    void UnloadUnnecessaryModels();
    void ComputeCityExclusionRects(const VX9Rect<int32>& inner, VX9Rect<int32> four[4]) const;
    void RemoveModelsInappropriateForRotation(int32 rotation);

    // Model sets.
    bool AddModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type, bool show);
    bool RemoveModels(cIVX9Occupant* occupant, uint32 type);
    bool ChangeModels(cIVX9Occupant* occupant, uint32 type, int32 reason);
    void LoadOccupantModelsForZoomAndRotation(cIVX9Occupant* occupant, int32 zoom, int32 rotation) override;
    bool LoadModelsCommon(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    // The loaders of each kind of occupant, for one zoom and rotation. Buildings and flora (and props
    // with building-style models) get the common models and, when they got any, their shadow; a prop
    // always answers true. A foundation without building-style models is made procedurally. A lot
    // base texture makes its own models (true); a retaining wall adds its walls (false for an
    // occupant that is no wall).
    bool LoadBuildingModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    bool LoadFloraModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    bool LoadPropModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    bool LoadFoundationModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    bool LoadLotBaseTextureModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    bool LoadLotRetainingWallModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type);
    cIY3DModelInstance* AddModel(cIVX9Occupant* occupant, const cKWPersistResourceKey& key, int32 orientation,
                                 bool ignoreView, const float* position, const float* offset);
    // The same with the view rotation the model is for, which the placement does not read.
    cIY3DModelInstance* AddModel(cIVX9Occupant* occupant, const cKWPersistResourceKey& key, int32 rotation,
                                 int32 orientation, bool ignoreView, const float* position,
                                 const float* offset) {
        (void)rotation;
        return AddModel(occupant, key, orientation, ignoreView, position, offset);
    }
    cIY3DModelInstance* CreatePlaceHolderModelInstance(cIVX9Occupant* occupant, int32 zoom, int32 rotation,
                                                       int32 orientation, bool ignoreOrientation);
    // The model's placement: turned for the view (or for the occupant's own orientation when the
    // view is ignored), at the position plus the offset, and tilted onto the ground's slope when the
    // occupant's bool property 0x69F14D33 asks for it.
    void FindModelTransform(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                            const float* position, const float* offset, cY3DTransform& out) const;
    // The same into a transform given by address; nothing for none.
    void FindModelTransform(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation,
                            const float* position, const float* offset, cY3DTransform* out) const {
        if (out != nullptr)
            FindModelTransform(properties, ignoreView, orientation, position, offset, *out);
    }
    void DoBuildingCompletionChanged(cIVX9Occupant* building);
    void DoPropStateChanged(cIVX9Occupant* prop, uint8 state);
    // Network pieces, power poles and connection pieces hand out their own models; true when they
    // gave any.
    bool LoadNetworkModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation);
    bool LoadUndergroundConnectionModels(cIVX9Occupant* occupant, int32 zoom, int32 rotation);

    // Lot conditions and night lights. The condition of the lot under the occupant's position; false
    // (and 0) where there is no lot.
    bool GetOccupantLotCondition(cIVX9Occupant* occupant, uint32& condition) const;
    // The condition or night-light texture on the occupant's models; models whose textures changed
    // are announced to the renderer. False when the texture service is absent or changed nothing.
    bool ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition);
    // The same with the condition the lot had, which the effect does not read.
    bool ApplyLotStateEffect(cIVX9Occupant* occupant, uint32 type, uint32 condition, uint32 oldCondition) {
        (void)oldCondition;
        return ApplyLotStateEffect(occupant, type, condition);
    }
    // ApplyLotStateEffect for the kinds that show a lot's condition (buildings, props, network and
    // connection pieces, building foundations); others are left alone.
    bool ApplyStateEffectToModels(cIVX9Occupant* occupant, uint32 type, uint32 newCondition, uint32 oldCondition);
    // Every occupant with models on the lot's cells shows the new condition.
    void DoLotStateChanged(cIVX9Lot* lot, uint32 oldCondition, uint32 newCondition);
    // An occupant's lights went on or off: its models show the night lights, or its lot's condition.
    void DoOccupantLitChanged(cIVX9Occupant* occupant);

    // The loader's client face (the city view's presence and width).
    bool HasView() const override;
    uint32 GetViewportWidth() const override;

    // State, for the city view and tests.
    int32 GetZoom() const { return mZoom; }
    int32 GetRotation() const { return mRotation; }
    const VX9Rect<int32>& GetModelLoadRect() const { return mModelLoadRect; }
    const VX9Rect<int32>& GetCityRect() const { return mCityRect; }
    int32 GetLoadRadius(int32 zoom) const { return mLoadRadius[zoom < 0 ? 0 : zoom > 4 ? 4 : zoom]; }
    bool IsBackgroundLoadRunning() const { return mBackgroundLoadRunning; }
    bool HasViewChanged() const { return mViewChanged; }
    cVX9ModelBackgroundLoader* GetBackgroundLoader() const { return mLoader; }
    size_t DeferredOperationCount() const { return mDeferred.size(); }
    // Sets the city's size in cells (a city read or made without a terrain).
    void SetCityCells(int32 cellsX, int32 cellsZ);
    const float* GetViewAngles() const { return mViewAngles; }
    const int32* GetLastChange() const { return mLastChange; }
    cIVX9OccupantManager* GetOccupantManager() const { return mOccupantManager; }

private:
    bool IsModelOccupantType(uint32 type) const;
    bool IsTerrainHidingType(uint32 type) const;
    bool ViewFilterIncludes(cIVX9Occupant* occupant) const;
    void QueueOperation(cIVX9Occupant* occupant, int8 operation, int8 oldHighlight, int8 newHighlight);
    // Calls back for every occupant of the cells (inclusive) that the filter admits; false when the
    // walk failed as a whole (no memory for its own lists) and may have missed some of them.
    template <typename F>
    bool ForEachOccupant(const VX9Rect<int32>* cells, cIVX9OccupantFilter* filter, F&& f);
    bool LoadKind(cIVX9Occupant* occupant, int32 zoom, int32 rotation, uint32 type, bool& allViews);
    void GetModelInstances(cIVX93DPlaceableObject* placeable, std::vector<cIY3DModelInstance*>& out) const;
    bool IsInRenderer(cIY3DModelInstance* model) const;
    // FindModelTransform for a view rotation given (FindModelTransform takes the last change's).
    void PlaceModel(cIVXPropertyHolder* properties, bool ignoreView, int32 orientation, int32 viewRotation,
                    const float* position, const float* offset, cY3DTransform& out) const;
    bool CellsOverlapLoadRect(cIVX9Occupant* occupant) const;
    // Adds the handed-out models to the occupant's placeable object and gives back their references.
    bool AddHandedOutModels(cIVX9Occupant* occupant, cIY3DModelInstance* const* models, int32 count);
    // Asks the lot developer for a foundation under a building on steep ground that stands on none.
    void AddBuildingFoundationWhereNeeded(cIVX9Occupant* building, const float position[3]);
    // The cell under a map point, false outside the city.
    bool CellOfPosition(const float position[3], int32& x, int32& z) const;
    // False when the loader has no worker to walk the load: the caller makes the models itself.
    bool StartBackgroundLoad();
    // Makes and shows the models of the occupants already in the city as it starts (a city read
    // from a save); false when the walk over them failed.
    bool ShowCityOccupants();
    // Makes what a failed walk left owed (see mCityOccupantsOwed) when its tick has come.
    void RetryOwedWalks();

    static constexpr uint16 kRecordVersion = 2;

    bool mInitialized = false;
    bool mRegistered = false;
    bool mReadFromStream = false;
    // Kept for the saved record (and the parts of the city that use them): one reference each.
    cIKWUnknown* mRenderer = nullptr;
    cIKWUnknown* mLotManager = nullptr;
    cIKWUnknown* mLotDeveloper = nullptr;
    cIKWUnknown* mTerrain = nullptr;
    uint32 mReserved = 0;
    float mViewAngles[4] = {0, 0, 0, 0};
    uint32 mRefCount = 0;
    cIKWPersistResourceManager* mResourceManager = nullptr;
    cIVX9ModelMakerView* mView = nullptr;
    int32 mZoom = -1, mRotation = -1;
    int32 mCityCellsX = 0, mCityCellsZ = 0;
    VX9Rect<int32> mCityRect{0, 0, 0, 0};
    bool mBulkUpdate = false;
    cIVX9OccupantManager* mOccupantManager = nullptr;
    cIVX9OccupantFilter* mViewFilter = nullptr;
    cVX9ZoomRotationModelChangeOccupantFilter* mModelChangeFilter = nullptr;
    int32 mLoadRadius[5] = {256, 256, 256, 256, 256};
    VX9Rect<int32> mModelLoadRect{0, 0, -1, -1};
    VX9Point<int32> mFocusCell{0, 0};
    bool mBackgroundLoadRunning = false;
    VX9Point<int32> mLastFocusCell{0, 0};
    bool mBackgroundLoadingOn = true;
    cVX9ModelBackgroundLoader* mLoader = nullptr;
    bool mSaving = false;
    bool mIgnoreMissingModelData = false;
    bool mViewChanged = false;
    bool mLoadingSuspended = false;
    // The showing of the occupants a city starts with, a change of the view filter, or a load of
    // the models the view needs, whose walk over the occupants failed as a whole: made again on
    // the next animation tick, and while memory stays short after ever more ticks (each retry
    // walks the city): mRetryGap ticks after the last retry that failed, the gap doubling from 1
    // to kMaxRetryGap, and 0 once nothing is owed.
    bool mCityOccupantsOwed = false;
    bool mViewFilterChangeOwed = false;
    bool mViewLoadOwed = false;
    static constexpr uint32 kMaxRetryGap = 64;
    uint32 mRetryGap = 0;
    uint32 mRetryTicksLeft = 0;
    std::vector<DeferredOccupantOperation> mDeferred;
    int32 mDeferralDepth = 0;
    int32 mLastChange[4] = {-1, -1, -1, -1};
    std::unique_ptr<cVX9ModelMakerRenderServices> mServices;
    cIVX9AnimationTickManager* mTicks = nullptr; // one reference while registered
};

// The object model's maker of the class (no reference added) and its class id.
cIKWUnknown* KWCOM_CreatecVX9ModelMaker();
uint32 KWCOM_cVX9ModelMakerCLSID();
