// A script target with all three of the interpreter's faces for a caller that keeps it on its
// stack: it answers each face's interface id with that face and counts no references. The callbacks
// are the caller's.
#pragma once

#include "ui/script/terp/script_interfaces.h"

namespace uiscripttest {

class UncountedScriptTarget : public cIKWScriptTarget,
                              public cIKWScriptInterpretingTarget,
                              public cIKWScriptCompilingTarget {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWScriptTargetIID)
            *out = static_cast<cIKWScriptTarget*>(this);
        else if (iid == kIKWScriptInterpretingTargetIID)
            *out = static_cast<cIKWScriptInterpretingTarget*>(this);
        else if (iid == kIKWScriptCompilingTargetIID)
            *out = static_cast<cIKWScriptCompilingTarget*>(this);
        else
            return false;
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
};

} // namespace uiscripttest
