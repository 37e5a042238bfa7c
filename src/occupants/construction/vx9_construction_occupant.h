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
#pragma once

#include <vector>

#include "framework/messages/kw_message2.h"
#include "model3d/math/y3d_transform.h"
#include "occupants/construction/construction_schedule.h"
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

    // For inspection.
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
    const std::vector<cIKWUnknown*>& Sparks() const { return mSparks; }
    cIKWUnknown* DustCloud() const { return mDustCloud; }

private:
    struct CrewMember {
        bool reserved = false;
        bool onRoof = false;
        cIKWUnknown* automaton = nullptr; // one reference
    };

    void RebuildModel();
    // The site's props and effects (site_props.cpp): props on the scaffold top, the dust cloud and
    // the welding sparks, all filed as props of the lot through the prop manager.
    void AddRoofProps();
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

    cIKWMessageServer2* mMessageServer = nullptr;
    bool mSubscribed = false;
    bool mTicking = false;
};

cIKWUnknown* KWCOM_CreatecVX9ConstructionOccupant();
uint32 KWCOM_cVX9ConstructionOccupantCLSID();
