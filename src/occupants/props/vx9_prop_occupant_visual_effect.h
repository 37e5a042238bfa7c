// The visual-effect prop: a prop that shows a visual effect of the city's effects manager instead
// of (or beside) a model. The effect is named by the prop (a name or an id) or, per state, by the
// exemplar's properties 0xC98204B8 + state (names) or 0x2A6DEF88 + state (ids); it is made again at
// every state change and started and stopped as the renderer shows and hides the prop.
//
// Stored form, version 3: u16 version, the prop record, u8 running, u8 first start, the effect name
// (counted string), u32 effect id. A name and id that came from per-state properties are stored
// empty and 0.
#pragma once

#include "occupants/props/vx9_prop_occupant.h"
#include "util/text/jn_string.h"

class cIVX9VisualEffect;

// Per-state effect names (string) and effect ids (u32): the base id, then one more per state.
inline constexpr uint32 kVX9PropertyStateEffectNames = 0xC98204B8;
inline constexpr uint32 kVX9PropertyStateEffectIds = 0x2A6DEF88;
inline constexpr uint32 kVX9MaxStateEffects = 16;

class cVX9PropOccupantVisualEffect : public cVX9PropOccupant, public cIVX9PropOccupantVisualEffect {
public:
    static constexpr uint16 kVersion = 3;

    cVX9PropOccupantVisualEffect() = default;
    ~cVX9PropOccupantVisualEffect() override;

    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }

    // cIVX9PropOccupantVisualEffect
    cIVX9Occupant* AsOccupant() override { return this; }
    cIVX9PropOccupant* AsPropOccupant() override { return this; }
    void SetEffectType(const char* name) override;
    void SetEffectType(uint32 id) override;
    bool StartEffect(bool immediate) override;
    bool StopEffect(bool immediate) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(const float in[3]) override;
    bool SetOrientation(int32 orientation) override;
    // A new state makes the effect again (no state message, no animation frames).
    void SetState(uint32 state) override;
    void SetAllFlags(uint32 flags) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9PropOccupantVisualEffectCLSID; }

    cIVX9VisualEffect* GetEffect() const { return mEffect; }
    const cJNString& GetEffectName() const { return mEffectName; }
    uint32 GetEffectId() const { return mEffectId; }
    bool IsRunning() const { return mRunning; }

    static cJNFastAllocator<cVX9PropOccupantVisualEffect> sAllocator;

private:
    void RestartEffect();
    void UpdateEffectTransform();
    void ReleaseEffect();

    cIVX9VisualEffect* mEffect = nullptr; // one reference
    cJNString mEffectName;
    uint32 mEffectId = 0;
    uint32 mStateNames = 0;
    uint32 mStateIds = 0;
    bool mRunning = false;
    bool mFirstStart = true;
    bool mShutDown = false; // shut down since it was last started: it makes no effect
};

// Reads the prop size property (three floats) into `size`; 16, 16, 16 when it is absent or not
// three long.
void VX9ReadPropSize(const cIVXPropertyHolder* holder, float size[3]);

cIKWUnknown* KWCOM_CreatecVX9PropOccupantVisualEffect();
