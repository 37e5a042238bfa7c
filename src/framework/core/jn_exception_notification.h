// The object told about fatal exceptions. The framework makes one and hands it out; by default it
// does nothing.
#pragma once

#include "ground/kw_unknown.h"

inline constexpr uint32 kIKWExceptionNotificationIID = 0xa4b30150;

class cIKWExceptionNotification : public cIKWUnknown {
public:
    virtual bool Notify(const char* text, int code) = 0;

protected:
    ~cIKWExceptionNotification() = default;
};

class cJNExceptionNotification : public cIKWExceptionNotification, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWExceptionNotificationIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWExceptionNotification*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Notify(const char*, int) override { return true; }
};
