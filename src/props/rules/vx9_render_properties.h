// The render options as the graphics rules see them: names of boolean, integer and float render
// properties mapped to their indices. The city renderer implements it and the application hands it
// out (QP::spRenderProperties); the rule parser only looks names up.
#pragma once

#include "framework/object/kw_unknown.h"

class cIVX9RenderProperties : public cIKWUnknown {
public:
    // The index of the property of that kind and name, or a negative number when there is none.
    virtual int BoolPropertyIDFromName(const char* name) = 0;
    virtual int IntPropertyIDFromName(const char* name) = 0;
    virtual int FloatPropertyIDFromName(const char* name) = 0;

protected:
    ~cIVX9RenderProperties() = default;
};
