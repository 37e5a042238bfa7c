// The root of the object model: every interface of the system derives from cIKWUnknown.
//
// Objects start with a reference count of 0; the first holder's AddRef makes it 1 and the last
// Release destroys the object. Counts are plain counters, not atomic.
#pragma once

#include "ground/types.h"

inline constexpr uint32 kIKWUnknownIID = 1;

class cIKWUnknown {
public:
    // Stores this object's face for `iid` in `out`, adds a reference and returns true; otherwise
    // returns false and leaves `out` untouched.
    virtual bool QueryInterface(uint32 iid, void** out) = 0;
    virtual uint32 AddRef() = 0;
    // Gives up one reference and returns what is left (0 when the object was destroyed).
    virtual uint32 Release() = 0;

protected:
    ~cIKWUnknown() = default;
};

// Common implementation for objects that answer only id 1 themselves, and the base of classes
// that add interfaces of their own.
class cJNUnknown : public cIKWUnknown {
public:
    cJNUnknown() = default;
    cJNUnknown(const cJNUnknown&) : mRefCount(0) {}
    cJNUnknown& operator=(const cJNUnknown&) { return *this; }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID) {
            *out = static_cast<cIKWUnknown*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32 AddRef() override { return ++mRefCount; }
    // At a count of 0 or 1 the object destroys itself without decrementing first.
    uint32 Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    virtual ~cJNUnknown() = default;
    // Lowers the count without ever destroying; for objects with a fixed lifetime.
    virtual uint32 RemoveRef() {
        if (mRefCount > 0)
            --mRefCount;
        return mRefCount;
    }
    virtual uint32 RefCount() const { return mRefCount; }

protected:
    uint32 mRefCount = 0;
};

// The same counter for classes that implement their interfaces themselves and borrow the count:
// such a class lists its interface first and cJNRefCount after it, answers QueryInterface itself
// and forwards AddRef and Release here.
class cJNRefCount {
public:
    cJNRefCount() = default;
    cJNRefCount(const cJNRefCount&) : mRefCount(0) {}
    cJNRefCount& operator=(const cJNRefCount&) { return *this; }
    virtual ~cJNRefCount() = default;

    virtual uint32 Release() {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    virtual uint32 AddRef() { return ++mRefCount; }
    virtual uint32 RemoveRef() {
        if (mRefCount > 0)
            --mRefCount;
        return mRefCount;
    }
    virtual uint32 RefCount() const { return mRefCount; }

protected:
    uint32 mRefCount = 0;
};

// A caller-supplied visitor for list and service enumeration; its result is ignored.
class cIKWUnknownEnumerator : public cIKWUnknown {
public:
    virtual bool Enumerate(cIKWUnknown* element, cIKWUnknown* context, uint32 data) = 0;

protected:
    ~cIKWUnknownEnumerator() = default;
};
