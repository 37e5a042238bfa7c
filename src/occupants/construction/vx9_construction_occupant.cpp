#include "occupants/construction/vx9_construction_occupant.h"

#include <algorithm>
#include <cmath>

#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/construction/construction_lot_state.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/site_record_forms.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/timers/stored_references.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kSiteNotifications[] = {kVX9MsgSimulatorDay, 0xA6B79602, 0x06CDB65B, kVX9MsgCityInitComplete};

// Interface ids the stored references are read as.
constexpr uint32 kIVX9LotIIDForRead = kIVX9LotIID;
constexpr uint32 kIVX9PropOccupantIIDForRead = 0xE9793A65;
// The dust cloud and the sparks are held by their visual-effect face.
constexpr uint32 kVisualEffectIIDForRead = kIVX9PropOccupantVisualEffectIID;
constexpr uint32 kIVX9AutomatonIID = 0xA9B40F05;

template <typename T> void SiteHold(T*& field, T* value) {
    if (value)
        value->AddRef();
    if (field)
        field->Release();
    field = value;
}

void ReleaseSiteList(std::vector<cIKWUnknown*>& list) {
    std::vector<cIKWUnknown*> held;
    held.swap(list);
    for (cIKWUnknown* object : held)
        if (object)
            object->Release();
}

bool WriteSiteList(cIKWOStream& stream, const std::vector<cIKWUnknown*>& list) {
    bool ok = stream.SetUint32(static_cast<uint32>(list.size()));
    for (cIKWUnknown* object : list)
        ok &= VX9WriteKWSerializable(stream, object);
    return ok;
}

// A list of references; each takes at least four bytes, so the count is checked against the
// stream before anything is read. On failure the references read so far are given back.
bool ReadSiteList(cIKWIStream& stream, uint32 iid, std::vector<cIKWUnknown*>& out) {
    uint32 count = 0;
    if (!stream.GetUint32(count) || !stream.CheckCount(count, 4))
        return false;
    out.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        void* object = nullptr;
        if (!VX9ReadStoredReference(stream, iid, &object)) {
            ReleaseSiteList(out);
            return false;
        }
        if (object)
            out.push_back(static_cast<cIKWUnknown*>(object));
    }
    return true;
}

bool SiteValueFinite(float v) {
    return std::isfinite(v);
}

} // namespace

// ---- Object ----

cVX9ConstructionOccupant::cVX9ConstructionOccupant() {
    mType = kVX9OccupantTypeConstruction;
}

cVX9ConstructionOccupant::~cVX9ConstructionOccupant() {
    // The reference count is spent: Shutdown's messages must not hand this object around again.
    if (IsInitialized()) {
        Subscribe(false);
        cVX9Occupant::Shutdown();
    }
    ReleaseParts();
    SiteHold<cIVX9Lot>(mLot, nullptr);
    SiteHold<cIVX9BuildingOccupant>(mBuilding, nullptr);
    SiteHold<cIKWMessageServer2>(mMessageServer, nullptr);
}

bool cVX9ConstructionOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9ConstructionOccupantIID)
        *out = static_cast<cIVX9ConstructionOccupant*>(this);
    else if (iid == kIY3DModelInstanceIID)
        *out = static_cast<cIY3DModelInstance*>(&mModel);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else
        return cVX9Occupant::QueryInterface(iid, out);
    AddRef();
    return true;
}

uint32 cVX9ConstructionOccupant::GetKWCLSID() const {
    return kVX9ConstructionOccupantCLSID;
}

void cVX9ConstructionOccupant::SetMessageServer(cIKWMessageServer2* server) {
    SiteHold(mMessageServer, server);
}

void cVX9ConstructionOccupant::Subscribe(bool on) {
    if (on == mSubscribed)
        return;
    mSubscribed = on;
    if (mMessageServer)
        for (uint32 type : kSiteNotifications) {
            if (on)
                mMessageServer->AddNotification(static_cast<cIKWMessageTarget2*>(this), type);
            else
                mMessageServer->RemoveNotification(static_cast<cIKWMessageTarget2*>(this), type);
        }
    nJNSysServ::tAnimationTickManager ticks;
    if (on && ticks)
        mTicking = ticks->AddTickableObject(this, kTickPriority);
    else if (!on && mTicking) {
        if (ticks)
            ticks->RemoveTickableObject(this, kTickPriority);
        mTicking = false;
    }
}

bool cVX9ConstructionOccupant::Init() {
    if (IsInitialized())
        return true;
    cVX9Occupant::Init();
    VX9LoadConstructionTuning(QP::spRM);
    if (!mMessageServer)
        SetMessageServer(QP::spMS2);
    Subscribe(true);
    return true;
}

bool cVX9ConstructionOccupant::Shutdown() {
    if (!IsInitialized())
        return true;
    // Held while the site lets go of everything: its last reference may be among them.
    cJNAutoRefCount<cIVX9ConstructionOccupant> self(this);
    SendConstructionMessage(kVX9MsgConstructionStarted, false);
    cVX9Occupant::Shutdown();
    SiteHold<cIVX9Lot>(mLot, nullptr);
    SiteHold<cIVX9BuildingOccupant>(mBuilding, nullptr);
    Subscribe(false);
    RemoveSiteProps();
    ReleaseParts();
    return true;
}

void cVX9ConstructionOccupant::ReleaseParts() {
    ReleaseCrane();
    mDrawing.ReleaseTextures();
    ReleaseSiteList(mGroundProps);
    ReleaseSiteList(mRoofProps);
    ReleaseSiteList(mSparks);
    SiteHold<cIKWUnknown>(mDustCloud, nullptr);
    std::vector<CrewMember> crew;
    crew.swap(mCrew);
    for (CrewMember& member : crew)
        if (member.automaton)
            member.automaton->Release();
}

void cVX9ConstructionOccupant::GetPosition(float out[3]) const {
    const cY3DBoundingBox& b = mScaffold.OccupiedBounds();
    out[0] = (b.min.x + b.max.x) * 0.5f;
    out[1] = (b.min.y + b.max.y) * 0.5f;
    out[2] = (b.min.z + b.max.z) * 0.5f;
}

void cVX9ConstructionOccupant::GetBoundingBox(float min[3], float max[3]) const {
    const cY3DBoundingBox& b = mScaffold.OccupiedBounds();
    min[0] = b.min.x, min[1] = b.min.y, min[2] = b.min.z;
    max[0] = b.max.x, max[1] = b.max.y, max[2] = b.max.z;
}

bool cVX9ConstructionOccupant::IsOccupantGroup(uint32 group) const {
    return group == kOccupantGroup || cVX9Occupant::IsOccupantGroup(group);
}

bool cVX9ConstructionOccupant::GetOccupantGroups(std::set<uint32>& out) const {
    cVX9Occupant::GetOccupantGroups(out);
    out.insert(kOccupantGroup);
    return true;
}

uint32 cVX9ConstructionOccupant::Today() const {
    return QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
}

float cVX9ConstructionOccupant::Completion() const {
    return mBuilding ? static_cast<float>(mBuilding->GetCompletionPercent()) : 0.0f;
}

// ---- Building the site ----

void cVX9ConstructionOccupant::RebuildModel() {
    if (!mBuilding)
        return;
    float min[3], max[3];
    mBuilding->AsOccupant()->GetBoundingBox(min, max);
    const cY3DBoundingBox building(min[0], min[1], min[2], max[0], max[1], max[2]);
    float ground = min[1];
    if (cILNDTerrain* terrain = QP::spTerrain) {
        const float corners[4][2] = {{min[0], min[2]}, {max[0], min[2]}, {min[0], max[2]}, {max[0], max[2]}};
        for (const auto& c : corners)
            ground = std::min(ground, terrain->GetAltitude(c[0], c[1]));
    }
    mScaffold.Build(VX9GetConstructionTuning(), building, ground);
    mDrawing.SetLightingStale();
}

void cVX9ConstructionOccupant::SetScaffoldHeight(float height) {
    const VX9ConstructionTuning& tuning = VX9GetConstructionTuning();
    if (mScaffold.IsBuilt())
        mScaffold.SetHeight(tuning, height);
    // The crane stands on its tower a little above the scaffold's top.
    if (mHadCrane) {
        const float top = height + tuning.craneHeightAboveScaffold;
        mCranePosition.y = top;
        mDrawing.SetTowerTop(top);
        if (mCrane) {
            cY3DTransform t;
            mCrane->GetTransform(t);
            t.SetTranslation(mCranePosition);
            mCrane->SetTransform(t);
        }
    }
    // The roof props ride on the scaffold's top.
    for (cIKWUnknown* held : mRoofProps) {
        cIVX9Occupant* occupant = static_cast<cIVX9PropOccupant*>(held)->AsOccupant();
        float p[3];
        occupant->GetPosition(p);
        if (p[1] == height)
            continue;
        p[1] = height;
        occupant->SetPosition(p);
        if (QP::spOccupantManager && occupant->IsFlagSet(kVX9OccupantFlagInManager))
            QP::spOccupantManager->MoveOccupant(occupant, false);
        // The model maker moves the prop's models after it.
        occupant->PostOccupantMessage(kVX9MsgOccupantMoved, 0);
    }
}

void cVX9ConstructionOccupant::SetLot(cIVX9Lot* lot) {
    if (!IsInitialized())
        Init();
    SiteHold(mLot, lot);
    SiteHold<cIVX9BuildingOccupant>(mBuilding, nullptr);
    if (!mLot)
        return;
    cJNAutoRefCount<cIVX9BuildingOccupant> building;
    if (cIVX9Occupant* occupant = mLot->GetBuilding())
        occupant->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam());
    if (!building) {
        SiteHold<cIVX9Lot>(mLot, nullptr);
        return;
    }
    SiteHold(mBuilding, building.get());
    ReleaseCrane();
    mHadCrane = false;
    RebuildModel();
    cY3DBoundingBox rects[8];
    LotRectangles(rects);
    AttemptAddCrane(rects);
    AddGroundProps(rects);
    if (mHadCrane) {
        VX9CraneSwing swing;
        swing.Start(mCraneYawMin, mCraneYawMax);
        mCraneState = swing.state, mCraneTimer = swing.timer, mCraneMoveDuration = swing.duration;
        mCraneTargetYaw = swing.target, mCraneStartYaw = swing.start;
        SetCraneYaw(mCraneYawMin);
    }

    mStartDay = Today();
    const cY3DBoundingBox& occupied = mScaffold.OccupiedBounds();
    mDays = VX9ConstructionDayCounts(VX9GetConstructionTuning(), mScaffold.Ground(), mScaffold.BaseHeight(),
                                     occupied.max.y, mScaffold.SegmentCount(),
                                     mBuilding->GetBuildingProfile().constructionDays);
    mStage = kStageRising;
    mNextEventDay = mStartDay + mDays.firstPhase;
    mSegmentCounter = 0;
    mClock.Reset();
    SetBuildingCompletion(0.0f);
    AddRoofProps();
    CreateDustCloud();
    CreateSparks();
    CreateLotTexture();
    SetScaffoldHeight(mScaffold.Ground() + 0.001f);
    SendConstructionMessage(kVX9MsgConstructionSegment, true);
    SendConstructionMessage(kVX9MsgConstructionStarted, true);
}

void cVX9ConstructionOccupant::SetBuildingCompletion(float completion) {
    if (!mBuilding || static_cast<float>(mBuilding->GetCompletionPercent()) == completion)
        return;
    mBuilding->SetCompletionPercent(VX9Percentage(completion));
    if (!mMessageServer)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgBuildingCompletionChanged);
    message->SetVoid1(mBuilding);
    message->SetIKWUnknown(mBuilding);
    mMessageServer->MessagePost(message, false);
}

void cVX9ConstructionOccupant::SendConstructionMessage(uint32 type, bool flag) {
    if (!mMessageServer)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetIKWUnknown(static_cast<cIVX9Occupant*>(this));
    message->SetData1(flag ? 1 : 0);
    mMessageServer->MessagePost(message, false);
}

// ---- Time ----

void cVX9ConstructionOccupant::DoDailySim() {
    if (!mBuilding || mStage == kStageFinished)
        return;
    const uint32 today = Today();
    if (today < mNextEventDay)
        return;
    // The occupant manager may hold the last reference; the site finishes its step all the same.
    cJNAutoRefCount<cIVX9ConstructionOccupant> self(this);
    mClock.Reset();
    switch (mStage) {
    case kStageRising:
    case kStageFilling:
        ++mSegmentCounter;
        if (mSegmentCounter > mScaffold.SegmentCount()) {
            mStage = kStageRemoving;
            mNextEventDay = today + mDays.removal;
            RemoveRoofProps();
            if (mDustCloud)
                static_cast<cIVX9PropOccupantVisualEffect*>(mDustCloud)->StopEffect(true);
        } else {
            SendConstructionMessage(kVX9MsgConstructionSegment, true);
            mStage = kStageGrowing;
            mNextEventDay = today + mDays.segmentGrowth;
        }
        StopSparks();
        break;
    case kStageGrowing:
        mStage = kStageFilling;
        mNextEventDay = today + mDays.segmentFill;
        RepositionSparks();
        break;
    case kStageRemoving: {
        mStage = kStageFinished;
        SetBuildingCompletion(1.0f);
        ClearFlag(kVX9OccupantFlagModelsInRenderer);
        if (QP::spOccupantManager && IsFlagSet(kVX9OccupantFlagInManager))
            QP::spOccupantManager->RemoveOccupant(this, false, 0);
        VX9SetConstructionLotState(mLot, kVX9LotStateBuilt);
        Shutdown();
        break;
    }
    default:
        break;
    }
}

void cVX9ConstructionOccupant::DoAnimationTick(uint32 microseconds) {
    const uint32 before = mClock.ms;
    mClock.AddMicroseconds(microseconds);
    if (mStage <= kStageFilling)
        AnimateCrane(mClock.ms - before);
    const float t = mClock.Days();
    const VX9ConstructionTuning& tuning = VX9GetConstructionTuning();
    const float ground = mScaffold.Ground(), base = mScaffold.BaseHeight();
    const float n = static_cast<float>(std::max<uint32>(mScaffold.SegmentCount(), 1));
    const float done = static_cast<float>(mSegmentCounter > 0 ? mSegmentCounter - 1 : 0);
    switch (mStage) {
    case kStageRising:
        SetScaffoldHeight(ground + VX9ConstructionFraction(t, mDays.firstPhase) * (base - ground));
        break;
    case kStageGrowing:
        SetScaffoldHeight(base + done * tuning.segmentHeight +
                          VX9ConstructionFraction(t, mDays.segmentGrowth) * tuning.segmentHeight);
        break;
    case kStageFilling:
        SetBuildingCompletion(std::min(done / n + VX9ConstructionFraction(t, mDays.segmentFill) / n, 1.0f));
        break;
    case kStageRemoving:
        SetScaffoldHeight(ground + (1.0f - VX9ConstructionFraction(t, mDays.removal)) *
                                       (mScaffold.Extent() + base - ground));
        break;
    default:
        break;
    }
}

void cVX9ConstructionOccupant::OnCityLoaded() {
    if (!mLoadedRecord)
        return;
    // The scaffold's arrays are not stored: they are made again from the building, and the
    // height from the stage (a site filling a segment shows that segment's scaffold at full height).
    RebuildModel();
    // The crane's model is made again where it stood; it shows the middle of its range until the
    // stored swing turns it on.
    if (mHadCrane && mBuilding)
        CreateCrane(mCranePosition.x, mCranePosition.z, mCraneType);
    if (mStage == kStageFilling)
        // The segment being filled has grown fully: the scaffold stands at its top, whatever part
        // of a day the stored clock holds.
        SetScaffoldHeight(mScaffold.BaseHeight() +
                          static_cast<float>(mSegmentCounter) * VX9GetConstructionTuning().segmentHeight);
    DoAnimationTick(0);
    mLoadedRecord = false;
}

bool cVX9ConstructionOccupant::DoMessage(cIKWMessage2* message) {
    auto* standard = static_cast<cIKWMessage2Standard*>(message);
    switch (standard->GetType()) {
    case kVX9MessageAnimationTick:
        DoAnimationTick(standard->GetData2());
        break;
    case kVX9MsgSimulatorDay:
        DoDailySim();
        break;
    case kVX9MsgCityInitComplete:
        OnCityLoaded();
        break;
    default:
        break;
    }
    return true;
}

// ---- Stored form ----

bool cVX9ConstructionOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    VX9WriteKWSerializable(stream, mLot);
    VX9WriteKWSerializable(stream, mBuilding);
    VX9WriteSiteTransform(stream, mTransform);
    VX9WriteSiteBox(stream, mScaffold.OccupiedBounds());
    VX9WriteSiteBox(stream, mScaffold.ScaffoldBounds());
    stream.SetUint8(mHadCrane ? 1 : 0); // the crane model is made again on load
    VX9WriteSiteVector(stream, mCranePosition);
    WriteSiteList(stream, mGroundProps);
    WriteSiteList(stream, mRoofProps);
    WriteSiteList(stream, mSparks);
    VX9WriteKWSerializable(stream, mDustCloud);
    stream.SetSint8(static_cast<int8>(mStage));
    for (uint32 v : {mStartDay, mReserved, mNextEventDay, mScaffold.SegmentCount(), mSegmentCounter})
        stream.SetUint32(v);
    stream.SetFloat32(mScaffold.Extent());
    stream.SetFloat32(mScaffold.BaseHeight());
    for (uint32 v : {mDays.firstPhase, mDays.segmentGrowth, mDays.removal, mDays.segmentFill, mClock.ms})
        stream.SetUint32(v);
    stream.SetSint8(static_cast<int8>(mCraneState));
    stream.SetFloat32(mCraneYawMin);
    stream.SetFloat32(mCraneYawMax);
    stream.SetUint8(mReservedFlag ? 1 : 0);
    stream.SetUint32(mCraneTimer);
    stream.SetUint32(mCraneMoveDuration);
    stream.SetFloat32(mCraneTargetYaw);
    stream.SetFloat32(mCraneStartYaw);
    stream.SetUint8(mCraneType);
    stream.SetUint32(static_cast<uint32>(mCrew.size()));
    for (const CrewMember& member : mCrew) {
        stream.SetUint8(member.reserved ? 1 : 0);
        stream.SetUint8(member.onRoof ? 1 : 0);
        VX9WriteKWSerializable(stream, member.automaton);
    }
    return !stream.GetError();
}

bool cVX9ConstructionOccupant::Read(cIKWIStream& stream) {
    // Everything is read into this record first and taken over only when all of it was good.
    struct Pending {
        cIVX9Lot* lot = nullptr;
        cIVX9BuildingOccupant* building = nullptr;
        std::vector<cIKWUnknown*> ground, roof, sparks;
        cIKWUnknown* dust = nullptr;
        std::vector<CrewMember> crew;
        ~Pending() {
            SiteHold<cIVX9Lot>(lot, nullptr);
            SiteHold<cIVX9BuildingOccupant>(building, nullptr);
            ReleaseSiteList(ground);
            ReleaseSiteList(roof);
            ReleaseSiteList(sparks);
            SiteHold<cIKWUnknown>(dust, nullptr);
            for (CrewMember& m : crew)
                if (m.automaton)
                    m.automaton->Release();
        }
    } read;
    uint16 version = 0;
    if (!stream.GetUint16(version) || version < kOldestVersion || version > kStoredVersion)
        return false;
    if (!cVX9Occupant::Read(stream))
        return false;
    if (!VX9ReadStoredReference(stream, kIVX9LotIIDForRead, reinterpret_cast<void**>(&read.lot)) ||
        !VX9ReadStoredReference(stream, kIVX9BuildingOccupantIID, reinterpret_cast<void**>(&read.building)))
        return false;
    cY3DTransform transform;
    cY3DBoundingBox occupied, scaffold;
    cY3DVector3 cranePosition;
    uint8 hadCrane = 0;
    if (!VX9ReadSiteTransform(stream, transform, version == 4) || !VX9ReadSiteBox(stream, occupied) ||
        !VX9ReadSiteBox(stream, scaffold) || !stream.GetUint8(hadCrane) || !VX9ReadSiteVector(stream, cranePosition))
        return false;
    if (!ReadSiteList(stream, kIVX9PropOccupantIIDForRead, read.ground) ||
        !ReadSiteList(stream, kIVX9PropOccupantIIDForRead, read.roof) ||
        !ReadSiteList(stream, kVisualEffectIIDForRead, read.sparks) ||
        !VX9ReadStoredReference(stream, kVisualEffectIIDForRead, reinterpret_cast<void**>(&read.dust)))
        return false;
    int8 stage = 0, craneState = 0;
    uint32 words[5] = {}, days[5] = {};
    float extent = 0.0f, base = 0.0f, yawMin = 0.0f, yawMax = 0.0f, target = 0.0f, start = 0.0f;
    uint8 reservedFlag = 0, craneType = 0;
    uint32 craneTimer = 0, craneDuration = 0, crewCount = 0;
    if (!stream.GetSint8(stage))
        return false;
    for (uint32& w : words)
        if (!stream.GetUint32(w))
            return false;
    if (!stream.GetFloat32(extent) || !stream.GetFloat32(base))
        return false;
    for (uint32& d : days)
        if (!stream.GetUint32(d))
            return false;
    if (!stream.GetSint8(craneState) || !stream.GetFloat32(yawMin) || !stream.GetFloat32(yawMax) ||
        !stream.GetUint8(reservedFlag) || !stream.GetUint32(craneTimer) || !stream.GetUint32(craneDuration) ||
        !stream.GetFloat32(target) || !stream.GetFloat32(start) || !stream.GetUint8(craneType) ||
        !stream.GetUint32(crewCount) || !stream.CheckCount(crewCount, 6))
        return false;
    read.crew.reserve(crewCount);
    for (uint32 i = 0; i < crewCount; ++i) {
        uint8 reserved = 0, onRoof = 0;
        void* automaton = nullptr;
        if (!stream.GetUint8(reserved) || !stream.GetUint8(onRoof) ||
            !VX9ReadStoredReference(stream, kIVX9AutomatonIID, &automaton))
            return false;
        read.crew.push_back({reserved != 0, onRoof != 0, static_cast<cIKWUnknown*>(automaton)});
    }
    const uint32 segments = words[3], counter = words[4];
    // Values out of their range would index past tables or never end; such a record is refused.
    if (stage < kStageRising || stage > kStageFinished || craneState < 0 || craneState > 2 || craneType > 2 ||
        segments == 0 || counter > segments + 1 || !SiteValueFinite(extent) || !SiteValueFinite(base) || !SiteValueFinite(yawMin) ||
        !SiteValueFinite(yawMax) || !SiteValueFinite(target) || !SiteValueFinite(start) || stream.GetError())
        return false;

    ReleaseParts();
    std::swap(mLot, read.lot);
    std::swap(mBuilding, read.building);
    mGroundProps.swap(read.ground);
    mRoofProps.swap(read.roof);
    mSparks.swap(read.sparks);
    std::swap(mDustCloud, read.dust);
    mCrew.swap(read.crew);
    mTransform = transform;
    mScaffold.Restore(occupied, scaffold, segments, extent, base);
    mHadCrane = hadCrane != 0;
    mCranePosition = cranePosition;
    mStage = stage;
    mStartDay = words[0];
    mReserved = words[1];
    mNextEventDay = words[2];
    mSegmentCounter = counter;
    mDays = {days[0], days[1], days[2], days[3]};
    mClock.Reset();
    mClock.ms = days[4];
    mCraneState = craneState;
    mCraneYawMin = yawMin;
    mCraneYawMax = yawMax;
    mReservedFlag = reservedFlag != 0;
    mCraneTimer = craneTimer;
    mCraneMoveDuration = craneDuration;
    mCraneTargetYaw = target;
    mCraneStartYaw = start;
    mCraneType = craneType;
    mLoadedRecord = true;
    return true;
}

uint32 KWCOM_cVX9ConstructionOccupantCLSID() {
    return kVX9ConstructionOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9ConstructionOccupant() {
    return static_cast<cIVX9ConstructionOccupant*>(new cVX9ConstructionOccupant);
}
