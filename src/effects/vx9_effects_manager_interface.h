// The city's visual effects as props use them: the effects manager (a city component, cached as
// QP::spEffectsManager, null while the city has none) makes effect instances by name or by id, and
// an instance is started, stopped and placed by its owner.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

inline constexpr uint32 kIVX9EffectsManagerIID = 0xC97CF5CD;
// The group of effects made by id.
inline constexpr uint32 kVX9EffectIdGroup = 0xAA6DEC65;

// Where an effect stands: a rotation (rows) followed by a translation.
struct VX9EffectTransform {
    float rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float translation[3] = {0, 0, 0};
};

class cIVX9VisualEffect : public cIKWUnknown {
public:
    // Transition types: 0 at once, 1 gradually.
    virtual bool Start(int32 transition) = 0;
    virtual bool Stop(int32 transition) = 0;
    virtual void SetEffectTransform(const VX9EffectTransform& transform) = 0;

protected:
    ~cIVX9VisualEffect() = default;
};

class cIVX9EffectsManager : public cIKWUnknown {
public:
    // A new effect with a reference for the caller; false when no effect of that name or id exists.
    virtual bool CreateVisualEffect(const char* name, cIVX9VisualEffect** out) = 0;
    virtual bool CreateVisualEffect(uint32 group, uint32 id, cIVX9VisualEffect** out) = 0;

protected:
    ~cIVX9EffectsManager() = default;
};
