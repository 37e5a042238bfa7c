// Render properties known only by their names, for the command language's tests, benchmarks and
// fuzz targets: every value reads as false, 0 or 0.0, setting one does nothing, and no id has a
// stored name. A fake derives from it and gives its own names and counts. Counted by cJNUnknown.
#pragma once

#include "framework/object/kw_unknown.h"
#include "props/rules/vx9_render_properties.h"

namespace rulestest {

class NameOnlyRenderProperties : public cIVX9RenderProperties, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool BoolValue(uint32) const override { return false; }
    int32 IntValue(uint32) const override { return 0; }
    float FloatValue(uint32) const override { return 0.0f; }
    void SetBoolValue(uint32, bool) override {}
    void SetIntValue(uint32, int32) override {}
    void SetFloatValue(uint32, float) override {}
    const char* NameFromBoolPropertyID(uint32) const override { return ""; }
    const char* NameFromIntPropertyID(uint32) const override { return ""; }
    const char* NameFromFloatPropertyID(uint32) const override { return ""; }
};

} // namespace rulestest
