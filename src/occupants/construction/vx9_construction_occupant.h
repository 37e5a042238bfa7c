// cVX9ConstructionOccupant: the building site that stands on a lot while its building is built.
// A scaffold rises around the building segment by segment while the building's completion goes
// from 0 to 1; then the scaffold comes down, the building is complete, the lot's state becomes
// "built" and the site takes itself out of the city.
//
// Stages: 0 the scaffold rises to the building's base, 1 it grows by one segment, 2 the building
// fills that segment, 3 the scaffold comes down, 4 finished. The stage changes on simulation days
// (the daily step); in between the animation tick moves the scaffold and the completion smoothly,
// 500 ms of animation standing for one day (construction_schedule.h).
//
// Stored form, version 5 (version 4 is read too, its transform in the older form): u16 version,
// the occupant record, the lot and the building as references, the transform, the occupied and
// scaffold boxes, u8 crane present, the crane position (3 x f32), three lists (u32 count, then
// references) of ground props, roof props and sparks, the dust cloud's reference, s8 stage, u32
// start day, reserved, next event day, segment count, segment counter, f32 scaffold extent, base
// height, u32 first-phase, segment-growth, removal and segment-fill days, the animation clock (ms),
// s8 crane state, f32 yaw minimum and maximum, u8 reserved, u32 crane timer and move duration, f32
// target and start yaw, u8 crane type, and the crew (u32 count; per member u8 reserved, u8 on roof
// and the automaton's reference). A record is read whole or not at all; counts beyond what the
// stream holds, versions above 5 and values out of their range are refused.
//
// The site is drawn as one model instance (its kIY3DModelInstanceIID face, handed to the model
// maker): the scaffold and the crane's tower through the city renderer (scaffold_drawing.h), and
// the tower crane's own model (resource type 0x5AD0E817, group 0xBADB57F1, instances 0x1C210000,
// 0x1C220000, 0x282A0000) at the tower's top, turned by its swing. The crane is placed when the
// site starts (crane_placement.h) as the building's crane type asks (its u8 property 0xAA83558F: 0
// none, 1 beside the building, 2 over it, 3 beside and else over it); it swings and shows in
// stages 0-2 only. Its model is not stored: a loaded site makes it again from the stored place.
#pragma once

#include <vector>

#include "framework/messages/kw_message2.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"
#include "occupants/construction/construction_schedule.h"
#include "occupants/construction/crane_placement.h"
#include "occupants/construction/scaffold_drawing.h"
#include "occupants/construction/scaffold_model.h"
#include "occupants/construction/vx9_construction_occupant_interface.h"
#include "occupants/vx9_occupant.h"

class cIVX9BuildingOccupant;

class cVX9ConstructionOccupant final : public cIVX9ConstructionOccupant,
                                       public cIKWMessageTarget2,
                                       public cVX9Occupant {
public:
    static constexpr uint16 kStoredVersion = 5;
    static constexpr uint16 kOldestVersion = 4;
    static constexpr uint32 kTickPriority = 0x80;
    static constexpr uint32 kOccupantGroup = 0x5007;

    enum eStage : int32 {
        kStageRising = 0,
        kStageGrowing = 1,
        kStageFilling = 2,
        kStageRemoving = 3,
        kStageFinished = 4,
    };

    cVX9ConstructionOccupant();
    ~cVX9ConstructionOccupant() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    cIVX9Occupant* AsOccupant() override { return this; }
    void SetLot(cIVX9Lot* lot) override;

    bool Init() override;
    bool Shutdown() override;
    // The centre and the box of what the scaffold covers; a site never moves.
    void GetPosition(float out[3]) const override;
    void SetPosition(const float in[3]) override {}
    void GetBoundingBox(float min[3], float max[3]) const override;
    // Every site is in occupant group kOccupantGroup; the group is part of the kind, not a
    // property each site stores.
    bool IsOccupantGroup(uint32 group) const override;
    bool GetOccupantGroups(std::set<uint32>& out) const override;

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The daily step: acts once today has reached the next event day.
    void DoDailySim();
    // The animation tick, with its time in microseconds.
    void DoAnimationTick(uint32 microseconds);
    // The message server used for the site's messages and subscriptions (QP::spMS2 when unset).
    void SetMessageServer(cIKWMessageServer2* server);

    // The model-instance face the renderer draws (no reference added).
    cIY3DModelInstance* AsModelInstance() { return &mModel; }
    // Draws the scaffold, the tower and the crane (stages 0-2); nothing in the highlight pass.
    bool Draw(VX9DrawContext* context, bool highlightPass);
    // What the scaffold and the crane cover.
    void GetModelWorldBounds(cY3DBoundingBox& box) const;

    // The crane models' arm lengths, measured once from their resources (a model that cannot be
    // had keeps 0 and is never chosen); for tests, the measures to use instead.
    static const VX9CraneMetrics& CraneMetrics();
    static void SetCraneMetricsForTest(const VX9CraneMetrics* metrics);
    // Seeds the draws of every site (the crane's place and swing, the props' places).
    static void SeedRandom(uint32 seed);

    // For inspection.
    bool HasCrane() const { return mHadCrane; }
    cIY3DModelInstance* CraneModel() const { return mCrane; }
    const cY3DVector3& CranePosition() const { return mCranePosition; }
    float CraneYawMin() const { return mCraneYawMin; }
    float CraneYawMax() const { return mCraneYawMax; }
    float CraneYaw() const { return mCraneYaw; }
    int32 CraneState() const { return mCraneState; }
    uint8 CraneType() const { return mCraneType; }
    const cVX9ScaffoldDrawing& Drawing() const { return mDrawing; }
    int32 Stage() const { return mStage; }
    uint32 NextEventDay() const { return mNextEventDay; }
    uint32 SegmentCounter() const { return mSegmentCounter; }
    const VX9ConstructionDays& Days() const { return mDays; }
    const VX9ConstructionClock& Clock() const { return mClock; }
    const cVX9ScaffoldModel& Scaffold() const { return mScaffold; }
    float ScaffoldHeight() const { return mScaffold.Height(); }
    float Completion() const;
    cIVX9Lot* Lot() const { return mLot; }
    bool IsLoaded() const { return mLoadedRecord; }
    const std::vector<cIKWUnknown*>& RoofProps() const { return mRoofProps; }
    const std::vector<cIKWUnknown*>& GroundProps() const { return mGroundProps; }
    const std::vector<cIKWUnknown*>& Sparks() const { return mSparks; }
    cIKWUnknown* DustCloud() const { return mDustCloud; }

private:
    struct CrewMember {
        bool reserved = false;
        bool onRoof = false;
        cIKWUnknown* automaton = nullptr; // one reference
    };

    // The model-instance face: its counts are the site's.
    class cSiteModel final : public cIY3DModelInstance {
    public:
        explicit cSiteModel(cVX9ConstructionOccupant* site) : mSite(site) {}
        bool QueryInterface(uint32 iid, void** out) override;
        uint32 AddRef() override { return mSite->AddRef(); }
        uint32 Release() override { return mSite->Release(); }
        cIKWUnknown* GetOwner() const override { return static_cast<cIVX9Occupant*>(mSite); }
        void SetOwner(cIKWUnknown*) override {}
        void* GetCustomData() const override { return mCustomData; }
        void SetCustomData(void* data) override { mCustomData = data; }
        void GetBounds(cY3DBoundingBox& box) const override { GetWorldBounds(box); }
        void GetWorldBounds(cY3DBoundingBox& box) const override { mSite->GetModelWorldBounds(box); }
        void GetTransform(cY3DTransform& t) const override;
        void SetTransform(const cY3DTransform&) override {}
        bool Pick(cVX9PickContext*) override { return false; }
        bool Draw(VX9DrawContext* context, bool highlight) override { return mSite->Draw(context, highlight); }
        int32 GetProperties() const override { return mProperties; }
        void SetProperties(int32 properties) override { mProperties = properties; }
        VX9DrawAttributes GetDrawAttributes() const override { return mAttributes; }
        void SetDrawAttributes(const VX9DrawAttributes& attributes) override { mAttributes = attributes; }
        void GetSortValue(uint32& value) const override { value = mSite->mDrawing.SortValue(); }
        cIY3DResModel* GetResModel() const override { return nullptr; }

    private:
        cVX9ConstructionOccupant* mSite;
        void* mCustomData = nullptr;
        // Animated and drawn as transparent: redrawn every frame, after the opaque models.
        int32 mProperties = 5;
        VX9DrawAttributes mAttributes;
    };

    // The crane (site_crane.cpp).
    void AttemptAddCrane(cY3DBoundingBox rects[8]);
    void CreateCrane(float x, float z, int32 model);
    void ReleaseCrane();
    void AnimateCrane(uint32 ms);
    void SetCraneYaw(float yaw);
    void LotRectangles(cY3DBoundingBox rects[8]) const;

    void RebuildModel();
    // The site's props and effects (site_props.cpp): props on the scaffold top, the dust cloud and
    // the welding sparks, all filed as props of the lot through the prop manager.
    void AddRoofProps();
    void AddGroundProps(cY3DBoundingBox rects[8]);
    // Places up to `wanted` props of the types, one a pass, each in the first of the rectangles (in
    // a random order) that one of them fits, which then loses the prop's footprint. On the ground a
    // prop stands on the highest ground under it; on the roof at the rectangle's top. A prop the
    // prop manager cannot make counts as placed.
    void AddSiteProps(cY3DBoundingBox* rects, uint32 rectCount, const uint32* types, size_t typeCount, uint32 wanted,
                      bool onGround, std::vector<cIKWUnknown*>& into);
    // The construction soil on every dry cell of the lot, handed to the lot's ground-texture
    // occupant (which the lot developer keeps; none without it).
    void CreateLotTexture();
    void CreateDustCloud();
    void CreateSparks();
    void RepositionSparks();
    void StopSparks();
    void RemoveRoofProps();
    void RemoveSiteProps();
    void SetScaffoldHeight(float height);
    void SetBuildingCompletion(float completion);
    void SendConstructionMessage(uint32 type, bool flag);
    void Subscribe(bool on);
    void OnCityLoaded();
    void ReleaseParts();
    uint32 Today() const;

    cIVX9Lot* mLot = nullptr;                     // one reference
    cIVX9BuildingOccupant* mBuilding = nullptr;   // one reference
    cY3DTransform mTransform;
    cVX9ScaffoldModel mScaffold;
    bool mHadCrane = false;
    bool mLoadedRecord = false;
    cY3DVector3 mCranePosition{0.0f, 0.0f, 0.0f};
    // Props and effects the site placed, each with one reference (stored with the site).
    std::vector<cIKWUnknown*> mGroundProps;
    std::vector<cIKWUnknown*> mRoofProps;
    std::vector<cIKWUnknown*> mSparks;
    cIKWUnknown* mDustCloud = nullptr;
    std::vector<CrewMember> mCrew;

    int32 mStage = kStageRising;
    uint32 mStartDay = 0;
    uint32 mReserved = 0;
    uint32 mNextEventDay = 0;
    uint32 mSegmentCounter = 0;
    VX9ConstructionDays mDays;
    VX9ConstructionClock mClock;

    int32 mCraneState = 0;
    float mCraneYawMin = 0.0f;
    float mCraneYawMax = 0.0f;
    bool mReservedFlag = false;
    uint32 mCraneTimer = 0;
    uint32 mCraneMoveDuration = 0;
    float mCraneTargetYaw = 0.0f;
    float mCraneStartYaw = 0.0f;
    uint8 mCraneType = 0;
    float mCraneYaw = 0.0f;
    cIY3DModelInstance* mCrane = nullptr; // one reference
    cVX9ScaffoldDrawing mDrawing;
    cSiteModel mModel{this};

    cIKWMessageServer2* mMessageServer = nullptr;
    bool mSubscribed = false;
    bool mTicking = false;
};

cIKWUnknown* KWCOM_CreatecVX9ConstructionOccupant();
uint32 KWCOM_cVX9ConstructionOccupantCLSID();
