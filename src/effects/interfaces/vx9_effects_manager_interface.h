// The city's visual effects as props use them: the effects manager (a city component, cached as
// QP::spEffectsManager) makes effect instances by name or by id, and an instance is started, stopped
// and placed by its owner. While the effects subsystem is absent the pointer is null: no effect is
// made, and a visual effect prop holds none and shows nothing.
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "model3d/math/y3d_transform.h"

// 0xC97CF5CD, as the city's component table gives it.
inline constexpr uint32 kIVX9EffectsManagerIID = VX9CityComponentIID(kVX9CityEffectsManager);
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
    // Whether the effect runs; an effect that cannot tell counts as stopped.
    virtual bool IsStarted() const { return false; }
    // Places and scales the effect's source (a translation and a uniform scale); an effect that
    // cannot be scaled takes the translation alone.
    virtual void SetSourceTransform(const cY3DTransform& transform) {
        VX9EffectTransform placed;
        const cY3DVector3& t = transform.GetTranslation();
        placed.translation[0] = t.x;
        placed.translation[1] = t.y;
        placed.translation[2] = t.z;
        SetEffectTransform(placed);
    }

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
