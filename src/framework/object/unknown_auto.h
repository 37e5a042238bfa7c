// Adapters that turn a plain value or a plain pointer into a reference-counted object, so that it
// can be handed over wherever an object reference is expected. Both answer only id 1.
#pragma once

#include <utility>

#include "framework/object/kw_unknown.h"

template <typename T>
class cJNUnknownAutoObject : public cIKWUnknown {
public:
    cJNUnknownAutoObject() = default;
    explicit cJNUnknownAutoObject(T value) : mValue(std::move(value)) {}
    virtual ~cJNUnknownAutoObject() = default;

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

    T& Value() { return mValue; }
    const T& Value() const { return mValue; }

private:
    T mValue{};
    uint32 mRefCount = 0;
};

template <typename T>
class cJNUnknownAutoPtr : public cIKWUnknown {
public:
    explicit cJNUnknownAutoPtr(T* ptr = nullptr, bool owns = true) : mPtr(ptr), mOwns(owns) {}
    cJNUnknownAutoPtr(const cJNUnknownAutoPtr&) = delete;
    cJNUnknownAutoPtr& operator=(const cJNUnknownAutoPtr&) = delete;
    virtual ~cJNUnknownAutoPtr() {
        if (mOwns)
            delete mPtr;
    }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

    T* Get() const { return mPtr; }
    bool Owns() const { return mOwns; }

private:
    T* mPtr;
    uint32 mRefCount = 0;
    bool mOwns;
};
