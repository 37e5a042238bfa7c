// The render properties: the renderer's named switches, 38 booleans, 24 integers and 15 reals,
// each numbered within its kind. The city renderer implements them (render/properties/) and the
// application hands its one instance out (QP::spRenderProperties); the graphics rules look names up
// and set values, drawing code reads values by id.
//
// Names are looked up without their leading "k" and without regard to case, by full name or by the
// initials of the name's words; a name that no property of the kind has answers -1. Values are
// stored as given: no range is enforced and setting one sends no message (whoever changes
// properties posts 0xC9F775BB afterwards). An id beyond the kind's count reads as false, 0 or 0.0
// and is not stored.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

// Posted through message server 2 after render properties were changed by name or by new video
// preferences; no data.
inline constexpr uint32 kVX9MsgRenderPropertiesChanged = 0xC9F775BB;

class cIVX9RenderProperties : public cIKWUnknown {
public:
    virtual uint32 NumBoolProperties() const = 0;
    virtual uint32 NumIntProperties() const = 0;
    virtual uint32 NumFloatProperties() const = 0;

    virtual bool BoolValue(uint32 id) const = 0;
    virtual int32 IntValue(uint32 id) const = 0;
    virtual float FloatValue(uint32 id) const = 0;
    virtual void SetBoolValue(uint32 id, bool value) = 0;
    virtual void SetIntValue(uint32 id, int32 value) = 0;
    virtual void SetFloatValue(uint32 id, float value) = 0;

    // The id of the property of that kind and name, or -1 when there is none.
    virtual int BoolPropertyIDFromName(const char* name) = 0;
    virtual int IntPropertyIDFromName(const char* name) = 0;
    virtual int FloatPropertyIDFromName(const char* name) = 0;

    // The stored name (upper case, without the "k"); "" for an id beyond the count.
    virtual const char* NameFromBoolPropertyID(uint32 id) const = 0;
    virtual const char* NameFromIntPropertyID(uint32 id) const = 0;
    virtual const char* NameFromFloatPropertyID(uint32 id) const = 0;

protected:
    ~cIVX9RenderProperties() = default;
};
