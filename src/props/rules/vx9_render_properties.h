// The render options as the graphics rules see them: boolean, integer and float render properties
// with their ids, names and values. The city renderer implements it and the application hands it
// out (QP::spRenderProperties); the rule parser looks names up, the configuration-rule manager sets
// values and writes them into its log.
//
// Only the name lookups must be given: properties that know no names (the data packer's, a test's)
// never get an id to read or set, so the other operations answer "no properties" by default.
#pragma once

#include "framework/object/kw_unknown.h"

class cIVX9RenderProperties : public cIKWUnknown {
public:
    virtual uint32 NumBoolProperties() { return 0; }
    virtual uint32 NumIntProperties() { return 0; }
    virtual uint32 NumFloatProperties() { return 0; }
    virtual bool BoolValue(uint32) { return false; }
    virtual int IntValue(uint32) { return 0; }
    virtual float FloatValue(uint32) { return 0.0f; }
    virtual void SetBoolValue(uint32, bool) {}
    virtual void SetIntValue(uint32, int) {}
    virtual void SetFloatValue(uint32, float) {}
    // The index of the property of that kind and name, or a negative number when there is none.
    virtual int BoolPropertyIDFromName(const char* name) = 0;
    virtual int IntPropertyIDFromName(const char* name) = 0;
    virtual int FloatPropertyIDFromName(const char* name) = 0;
    // The stored name of a property; "" for an id without one.
    virtual const char* NameFromBoolPropertyID(uint32) { return ""; }
    virtual const char* NameFromIntPropertyID(uint32) { return ""; }
    virtual const char* NameFromFloatPropertyID(uint32) { return ""; }

protected:
    ~cIVX9RenderProperties() = default;
};
