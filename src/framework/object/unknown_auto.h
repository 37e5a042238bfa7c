// Adapters that turn a plain value or a plain pointer into a reference-counted object, so that it
// can be handed over wherever an object reference is expected. Both are plain cJNUnknowns: they
// answer only id 1 and destroy themselves with their last reference.
#pragma once

#include <utility>

#include "ground/kw_unknown.h"

template <typename T> class cJNUnknownAutoObject : public cJNUnknown {
public:
    cJNUnknownAutoObject() = default;
    explicit cJNUnknownAutoObject(T value) : mValue(std::move(value)) {}
    ~cJNUnknownAutoObject() override = default;

    T& Value() { return mValue; }
    const T& Value() const { return mValue; }

private:
    T mValue{};
};

template <typename T> class cJNUnknownAutoPtr : public cJNUnknown {
public:
    explicit cJNUnknownAutoPtr(T* ptr = nullptr, bool owns = true) : mPtr(ptr), mOwns(owns) {}
    cJNUnknownAutoPtr(const cJNUnknownAutoPtr&) = delete;
    cJNUnknownAutoPtr& operator=(const cJNUnknownAutoPtr&) = delete;
    ~cJNUnknownAutoPtr() override {
        if (mOwns)
            delete mPtr;
    }

    T* Get() const { return mPtr; }
    bool Owns() const { return mOwns; }

private:
    T* mPtr;
    bool mOwns;
};
