#include "occupants/vx9_occupant.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/occupant_messages.h"
#include "occupants/occupant_property_lock.h"
#include "occupants/vx9_placeable_object.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

void Lock(uint16& counter) {
    if (counter < std::numeric_limits<uint16>::max())
        ++counter;
}
void Unlock(uint16& counter) {
    if (counter > 0)
        --counter;
}

std::vector<uint32> GroupsOf(const cIVXPropertyHolder* holder) {
    std::vector<uint32> groups;
    cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyOccupantGroups, groups);
    return groups;
}

} // namespace

cVX9Occupant::~cVX9Occupant() {
    if (cIVX93DPlaceableObject* placeable = mPlaceable.load(std::memory_order_relaxed))
        placeable->Release();
}

bool cVX9Occupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9OccupantIID) {
        *out = static_cast<cIVX9Occupant*>(this);
    } else if (iid == kIKWSerializableIID) {
        *out = static_cast<cIKWSerializable*>(this);
    } else {
        return cVXExemplarPropertyHolder::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cVX9Occupant::Init() {
    if (IsInitialized())
        return true;
    mState |= kStateInitialised;
    if (mState & kStateLoaded)
        SetHighlight(0, false); // a loaded occupant does not announce itself; a saved highlight goes
    else
        PostOccupantMessage(kVX9MsgOccupantCreated, 0);
    return true;
}

bool cVX9Occupant::Shutdown() {
    if (IsInitialized()) {
        mState &= static_cast<uint8>(~kStateInitialised);
        PostOccupantMessage(kVX9MsgOccupantDestroyed, 0);
    }
    return true;
}

void cVX9Occupant::GetPosition(float out[3]) const {
    out[0] = out[1] = out[2] = 0.0f;
}

void cVX9Occupant::GetBoundingBox(float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i)
        min[i] = max[i] = 0.0f;
}

void cVX9Occupant::GetBoundingCityCells(VX9Rect<int32>& cells) const {
    float min[3], max[3];
    GetBoundingBox(min, max);
    auto cell = [](float v) {
        const float c = std::floor(v * 0.0625f);
        return std::isnan(c) ? 0 : static_cast<int32>(std::clamp(c, -2147483648.0f, 2147483520.0f));
    };
    cells = {cell(min[0] + 0.01f), cell(min[2] + 0.01f), cell(max[0] - 0.01f), cell(max[2] - 0.01f)};
}

void cVX9Occupant::SetRemovalFlags(int32 mask) {
    if (mask & 1)
        Lock(mLocksMask1);
    if (mask & 2)
        Lock(mLocksMask2);
}

void cVX9Occupant::UnsetRemovalFlags(int32 mask) {
    if (mask & 1)
        Unlock(mLocksMask1);
    if (mask & 2)
        Unlock(mLocksMask2);
}

bool cVX9Occupant::CanRemove(int32 mask) const {
    if (mask & 1)
        return mLocksMask1 == 0;
    if (mask & 2)
        return mLocksMask2 == 0;
    return true;
}

// Message server 2 is read at every message (not cached), so an occupant never uses a server that
// has gone.
void cVX9Occupant::PostOccupantMessage(uint32 type, uint32 extra) {
    VX9DeliverOccupantMessage(this, type, IsFlagSet(kVX9OccupantFlagVisible), mType, extra,
                              type == kVX9MsgOccupantMoved &&
                                  mPlaceable.load(std::memory_order_relaxed) != nullptr);
}

void cVX9Occupant::SetHighlight(int32 level, bool notify) {
    const int32 previous = GetHighlight();
    if (previous == (level & 0x0F)) // levels keep their low four bits
        return;
    mState = static_cast<uint8>((mState & 0x0F) | ((level & 0x0F) << 4));
    if (!IsInitialized())
        return;
    if (notify)
        PostOccupantMessage(kVX9MsgOccupantChanged, 0);
    else
        VX9PostOccupantHighlight(this, static_cast<uint32>(previous), static_cast<uint32>(GetHighlight()));
}

void cVX9Occupant::SetVisibility(bool visible, bool notify) {
    const bool was = IsFlagSet(kVX9OccupantFlagVisible);
    if (visible == was)
        return;
    const uint32 flags = mFlags.load(std::memory_order_relaxed);
    mFlags.store(
        static_cast<uint8>(visible ? flags | kVX9OccupantFlagVisible : flags & ~kVX9OccupantFlagVisible),
        std::memory_order_relaxed);
    if (notify)
        PostOccupantMessage(kVX9MsgOccupantChanged, 0);
}

cIVX93DPlaceableObject* cVX9Occupant::GetOrCreatePlaceableObject() {
    cIVX93DPlaceableObject* placeable = mPlaceable.load(std::memory_order_relaxed);
    if (!placeable) {
        placeable = VX9MakePlaceableObject();
        mPlaceable.store(placeable, std::memory_order_release);
    }
    return placeable;
}

void cVX9Occupant::SetPlaceableObject(cIVX93DPlaceableObject* object) {
    cIVX93DPlaceableObject* old = mPlaceable.load(std::memory_order_relaxed);
    if (object == old)
        return;
    if (object)
        object->AddRef();
    mPlaceable.store(object, std::memory_order_release);
    if (old)
        old->Release();
}

bool cVX9Occupant::AddProperty(cIVXProperty* property, bool notify) {
    std::lock_guard<std::mutex> guard(VX9OccupantPropertyLock());
    return cVXExemplarPropertyHolder::AddProperty(property, notify);
}

bool cVX9Occupant::RemoveProperty(uint32 id, bool notify) {
    std::lock_guard<std::mutex> guard(VX9OccupantPropertyLock());
    return cVXExemplarPropertyHolder::RemoveProperty(id, notify);
}

bool cVX9Occupant::RemoveAllProperties(bool notify) {
    std::lock_guard<std::mutex> guard(VX9OccupantPropertyLock());
    return cVXExemplarPropertyHolder::RemoveAllProperties(notify);
}

bool cVX9Occupant::CompactProperties() {
    std::lock_guard<std::mutex> guard(VX9OccupantPropertyLock());
    return cVXExemplarPropertyHolder::CompactProperties();
}

bool cVX9Occupant::IsOccupantGroup(uint32 group) const {
    const std::vector<uint32> groups = GroupsOf(this);
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

void cVX9Occupant::AddOccupantGroup(uint32 group) {
    std::vector<uint32> groups = GroupsOf(this);
    if (std::find(groups.begin(), groups.end(), group) != groups.end())
        return;
    groups.push_back(group);
    // A property of the occupant's own: the list may have come from the default exemplar, which
    // every occupant of the kind shares.
    cJNAutoRefCount<cVXProperty> own(new cVXProperty(kVX9PropertyOccupantGroups));
    own->RefUint32(groups.data(), static_cast<uint32>(groups.size()));
    AddProperty(static_cast<cIVXProperty*>(own.get()), false);
    PostOccupantMessage(kVX9MsgOccupantGroupAdded, group);
}

bool cVX9Occupant::GetOccupantGroups(std::set<uint32>& out) const {
    out.clear();
    for (uint32 group : GroupsOf(this))
        if (group != 0)
            out.insert(group);
    return !out.empty();
}

bool cVX9Occupant::GetOccupantManagerBBox(uint8 out[4]) const {
    if (mManagerBox[0] == 0xFF)
        return false;
    std::copy(mManagerBox, mManagerBox + 4, out);
    return true;
}

void cVX9Occupant::SetOccupantManagerBBox(const uint8 in[4]) {
    std::copy(in, in + 4, mManagerBox);
}

void cVX9Occupant::SetFlag(uint32 bits) {
    const uint32 was = mFlags.load(std::memory_order_relaxed);
    const uint32 flags = was | bits;
    if (flags != was)
        SetAllFlags(flags);
}

void cVX9Occupant::ClearFlag(uint32 bits) {
    const uint32 was = mFlags.load(std::memory_order_relaxed);
    const uint32 flags = was & ~bits;
    if (flags != was)
        SetAllFlags(flags);
}

bool cVX9Occupant::Write(cIKWOStream& stream) const {
    const uint16 locks =
        static_cast<uint16>(std::min<uint16>(mLocksMask1, 255) << 8 | std::min<uint16>(mLocksMask2, 255));
    stream.SetUint16(kVersion);
    stream.SetUint16(locks);
    stream.SetUint8(static_cast<uint8>(GetHighlight()));
    stream.SetUint8(static_cast<uint8>(mFlags.load(std::memory_order_relaxed) & kSavedFlagsMask));
    stream.SetUint32(mType);
    for (uint8 b : mManagerBox)
        stream.SetUint8(b);
    const bool holder = cVXExemplarPropertyHolder::Write(stream);
    return holder && !stream.GetError();
}

bool cVX9Occupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    uint16 locks = 0;
    uint8 highlight = 0, flags = 0;
    uint32 type = 0;
    uint8 box[4] = {};
    if (!stream.GetUint16(locks) || !stream.GetUint8(highlight) || !stream.GetUint8(flags) ||
        !stream.GetUint32(type))
        return false;
    for (uint8& b : box)
        if (!stream.GetUint8(b))
            return false;
    if (!cVXExemplarPropertyHolder::Read(stream) || stream.GetError())
        return false;
    mLocksMask1 = static_cast<uint16>(locks >> 8);
    mLocksMask2 = static_cast<uint16>(locks & 0xFF);
    mState = static_cast<uint8>(((highlight & 0x0F) << 4) | kStateLoaded);
    // The renderer's and the animation ticks' flags describe this run and are never written; a
    // record carrying them would leave the occupant marked as shown or ticking while it is neither,
    // and setting the flag again would then never show or animate it.
    mFlags.store(static_cast<uint8>(flags & kSavedFlagsMask), std::memory_order_relaxed);
    mType = type;
    std::copy(box, box + 4, mManagerBox);
    return true;
}

uint32 cVX9Occupant::GetKWCLSID() const {
    return kVX9OccupantCLSID;
}

bool cVX9Occupant::IsOccupantGroup(const cKWPersistResourceKey& key, uint32 group) {
    std::vector<uint32> groups;
    GetOccupantGroups(key, groups);
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

void cVX9Occupant::GetOccupantGroups(const cKWPersistResourceKey& key, std::vector<uint32>& out) {
    out.clear();
    if (!QP::spRM)
        return;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    cVXPropertyHelp::GetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyOccupantGroups, out);
}

cIKWUnknown* KWCOM_CreatecVX9Occupant() {
    return static_cast<cIVX9Occupant*>(new cVX9Occupant);
}
uint32 KWCOM_cVX9OccupantCLSID() {
    return kVX9OccupantCLSID;
}
