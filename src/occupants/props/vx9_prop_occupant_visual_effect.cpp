#include "occupants/props/vx9_prop_occupant_visual_effect.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "props/vx_property_help.h"

cJNFastAllocator<cVX9PropOccupantVisualEffect> cVX9PropOccupantVisualEffect::sAllocator;

namespace {

constexpr int32 kTransitionImmediate = 0;
constexpr int32 kTransitionGradual = 1;

// How many of the properties base, base + 1, ... base + 15 exist in a row.
template <typename T> uint32 CountConsecutive(const cIVXPropertyHolder* holder, uint32 base) {
    uint32 n = 0;
    T value{};
    while (n < kVX9MaxStateEffects && cVXPropertyHelp::GetPropertyValue(holder, base + n, value))
        ++n;
    return n;
}

bool MakeEffect(const char* name, cIVX9VisualEffect** out) {
    cIVX9EffectsManager* effects = QP::spEffectsManager;
    return effects && effects->CreateVisualEffect(name, out) && *out;
}

bool MakeEffect(uint32 id, cIVX9VisualEffect** out) {
    cIVX9EffectsManager* effects = QP::spEffectsManager;
    return effects && effects->CreateVisualEffect(kVX9EffectIdGroup, id, out) && *out;
}

} // namespace

void VX9ReadPropSize(const cIVXPropertyHolder* holder, float size[3]) {
    std::vector<float> values;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPropSize, values) && values.size() == 3) {
        std::memcpy(size, values.data(), 3 * sizeof(float));
        return;
    }
    size[0] = size[1] = size[2] = 16.0f;
}

cVX9PropOccupantVisualEffect::~cVX9PropOccupantVisualEffect() {
    ReleaseEffect();
}

void cVX9PropOccupantVisualEffect::ReleaseEffect() {
    if (cIVX9VisualEffect* effect = mEffect) {
        mEffect = nullptr;
        effect->Release();
    }
}

bool cVX9PropOccupantVisualEffect::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropOccupantVisualEffectIID || iid == kVX9PropOccupantVisualEffectCLSID) {
        *out = static_cast<cIVX9PropOccupantVisualEffect*>(this);
        AddRef();
        return true;
    }
    return cVX9PropOccupant::QueryInterface(iid, out);
}

void cVX9PropOccupantVisualEffect::SetEffectType(const char* name) {
    const char* text = name ? name : "";
    if (std::strcmp(mEffectName.ToChar(), text) == 0)
        return;
    mEffectId = 0;
    mEffectName.FromChar(text);
    mStateNames = mStateIds = 0;
    RestartEffect();
}

void cVX9PropOccupantVisualEffect::SetEffectType(uint32 id) {
    if (id == mEffectId)
        return;
    mEffectName.FromChar("");
    mEffectId = id;
    mStateNames = mStateIds = 0;
    RestartEffect();
}

bool cVX9PropOccupantVisualEffect::StartEffect(bool immediate) {
    if (!mEffect) {
        mRunning = true;
        return false;
    }
    if (IsFlagSet(kVX9OccupantFlagModelsInRenderer))
        mEffect->Start(immediate ? kTransitionImmediate : kTransitionGradual);
    mRunning = true;
    return true;
}

bool cVX9PropOccupantVisualEffect::StopEffect(bool immediate) {
    if (!mEffect || !mRunning)
        return false;
    if (IsFlagSet(kVX9OccupantFlagModelsInRenderer))
        mEffect->Stop(immediate ? kTransitionImmediate : kTransitionGradual);
    mRunning = false;
    return true;
}

bool cVX9PropOccupantVisualEffect::Init() {
    if (IsInitialized())
        return true;
    mShutDown = false;
    float size[3];
    VX9ReadPropSize(this, size);
    SetSize(size);
    mStateNames = mStateIds = 0;
    cJNString name;
    uint32 id = 0;
    if (cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyStateEffectNames, name)) {
        mEffectName = name;
        mStateNames = CountConsecutive<cJNString>(this, kVX9PropertyStateEffectNames);
        mRunning = true;
    } else if (cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyStateEffectIds, id)) {
        mEffectId = id;
        mStateIds = CountConsecutive<uint32>(this, kVX9PropertyStateEffectIds);
        mRunning = true;
    }
    cVX9PropOccupant::Init();
    if (mEffectName.Strlen() != 0 || mEffectId != 0)
        RestartEffect();
    return true;
}

void cVX9PropOccupantVisualEffect::RestartEffect() {
    const bool wasRunning = mRunning;
    if (mEffect) {
        StopEffect(true);
        ReleaseEffect();
    }
    // A prop the city has shut down still hears of state changes until the news of its removal has
    // gone round; an effect made now would play on where the prop was, with nobody to stop it.
    if (mShutDown)
        return;
    cIVX9VisualEffect* made = nullptr;
    const uint32 state = GetState();
    if (mStateNames != 0) {
        if (state < mStateNames) {
            cJNString name;
            cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyStateEffectNames + state, name);
            mEffectName = name;
            if (name.Strlen() != 0 && std::strcmp(name.ToChar(), "off") != 0)
                MakeEffect(name.ToChar(), &made);
        }
    } else if (mStateIds != 0) {
        if (state < mStateIds) {
            uint32 id = 0;
            cVXPropertyHelp::GetPropertyValue(this, kVX9PropertyStateEffectIds + state, id);
            mEffectId = id;
            if (id != 0)
                MakeEffect(id, &made);
        }
    } else if (mEffectName.Strlen() != 0) {
        MakeEffect(mEffectName.ToChar(), &made);
    } else if (mEffectId != 0) {
        MakeEffect(mEffectId, &made);
    }
    mEffect = made;
    if (mEffect) {
        UpdateEffectTransform();
        if (wasRunning)
            StartEffect(true);
    } else {
        mRunning = true; // the next effect made starts
    }
}

// A quarter turn per orientation step, clockwise seen from above, then the prop's position.
void cVX9PropOccupantVisualEffect::UpdateEffectTransform() {
    if (!mEffect)
        return;
    const double angle = -0.5 * std::numbers::pi * GetOrientation();
    const auto c = static_cast<float>(std::cos(angle));
    const auto s = static_cast<float>(std::sin(angle));
    VX9EffectTransform transform;
    transform.rotation[0][0] = c;
    transform.rotation[0][2] = s;
    transform.rotation[2][0] = -s;
    transform.rotation[2][2] = c;
    GetPosition(transform.translation);
    mEffect->SetEffectTransform(transform);
}

bool cVX9PropOccupantVisualEffect::Shutdown() {
    if (IsInitialized()) {
        if (mEffect) {
            mEffect->Stop(kTransitionImmediate);
            ReleaseEffect();
        }
        mShutDown = true;
        cVX9PropOccupant::Shutdown();
    }
    return true;
}

void cVX9PropOccupantVisualEffect::SetPosition(const float in[3]) {
    cVX9PropOccupant::SetPosition(in);
    UpdateEffectTransform();
}

bool cVX9PropOccupantVisualEffect::SetOrientation(int32 orientation) {
    const bool result = cVX9PropOccupant::SetOrientation(orientation);
    UpdateEffectTransform();
    return result;
}

void cVX9PropOccupantVisualEffect::SetState(uint32 state) {
    if (static_cast<uint8>(state) == GetState())
        return;
    mPropState.store(static_cast<uint8>(state), std::memory_order_relaxed);
    RestartEffect();
}

void cVX9PropOccupantVisualEffect::SetAllFlags(uint32 flags) {
    const bool show = (flags & kVX9OccupantFlagModelsInRenderer) != 0;
    if (mEffect && mRunning && show != IsFlagSet(kVX9OccupantFlagModelsInRenderer)) {
        if (show) {
            mEffect->Start(mFirstStart ? kTransitionImmediate : kTransitionGradual);
            mFirstStart = false;
        } else {
            mEffect->Stop(kTransitionGradual);
        }
    }
    cVX9PropOccupant::SetAllFlags(flags);
}

bool cVX9PropOccupantVisualEffect::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    const bool perState = mStateNames != 0 || mStateIds != 0;
    stream.SetUint8(mRunning ? 1 : 0);
    stream.SetUint8(mFirstStart ? 1 : 0);
    stream.SetJNCharStr(perState ? "" : mEffectName.ToChar());
    stream.SetUint32(perState ? 0 : mEffectId);
    return !stream.GetError();
}

bool cVX9PropOccupantVisualEffect::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    uint8 running = 0, first = 0;
    cJNString name;
    uint32 id = 0;
    if (!stream.GetUint8(running) || !stream.GetUint8(first) || !stream.GetKWStr(name) || !stream.GetUint32(id) ||
        stream.GetError())
        return false;
    mRunning = running != 0;
    mFirstStart = first != 0;
    mEffectName = name;
    mEffectId = id;
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9PropOccupantVisualEffect() {
    return static_cast<cIVX9PropOccupant*>(new cVX9PropOccupantVisualEffect);
}
