// Render properties that know no property by its name: every value reads as false, 0 or 0.0,
// setting one does nothing, no name has an id and no id a name. For code that reads rules without
// the renderer's own properties (the data packer); a caller that knows some names derives from it
// and answers them. Counted by cJNUnknown.
#pragma once

#include "ground/kw_unknown.h"
#include "props/rules/vx9_render_properties.h"

class cVX9NameOnlyRenderProperties : public cIVX9RenderProperties, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    uint32 NumBoolProperties() const override { return 0; }
    uint32 NumIntProperties() const override { return 0; }
    uint32 NumFloatProperties() const override { return 0; }
    bool BoolValue(uint32) const override { return false; }
    int32 IntValue(uint32) const override { return 0; }
    float FloatValue(uint32) const override { return 0.0f; }
    void SetBoolValue(uint32, bool) override {}
    void SetIntValue(uint32, int32) override {}
    void SetFloatValue(uint32, float) override {}
    int BoolPropertyIDFromName(const char*) override { return -1; }
    int IntPropertyIDFromName(const char*) override { return -1; }
    int FloatPropertyIDFromName(const char*) override { return -1; }
    const char* NameFromBoolPropertyID(uint32) const override { return ""; }
    const char* NameFromIntPropertyID(uint32) const override { return ""; }
    const char* NameFromFloatPropertyID(uint32) const override { return ""; }
};
