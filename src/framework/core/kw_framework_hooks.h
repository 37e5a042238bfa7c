// Framework hooks: objects told about the framework's start-up and shutdown points. Every
// class-factory director is one.
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWFrameWorkHooksIID = 0x03fa40bf;

class cIKWFrameWorkHooks : public cIKWUnknown {
public:
    virtual bool PreFrameWorkInit() = 0;
    virtual bool PreAppInit() = 0;
    virtual bool PostAppInit() = 0;
    virtual bool PreAppShutdown() = 0;
    virtual bool PostAppShutdown() = 0;
    virtual bool PostSystemServiceShutdown() = 0;
    virtual bool AbortiveQuit() = 0;
    virtual bool OnInstall() = 0;

protected:
    ~cIKWFrameWorkHooks() = default;
};
