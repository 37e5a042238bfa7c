// cJNAutoRefCount holds one reference to an object; KWCOM_Interface queries an object for another
// interface into one.
#pragma once

#include "ground/kw_unknown.h"

template <typename T>
class cJNAutoRefCount {
public:
    cJNAutoRefCount() = default;
    cJNAutoRefCount(T* p) : mPtr(p) { // NOLINT: implicit by design, like a raw pointer
        if (mPtr)
            mPtr->AddRef();
    }
    cJNAutoRefCount(const cJNAutoRefCount& other) : cJNAutoRefCount(other.mPtr) {}
    cJNAutoRefCount(cJNAutoRefCount&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    ~cJNAutoRefCount() {
        if (mPtr)
            mPtr->Release();
    }

    // The new pointer gets its reference before the old one is released.
    cJNAutoRefCount& operator=(T* p) {
        if (p != mPtr) {
            if (p)
                p->AddRef();
            T* old = mPtr;
            mPtr = p;
            if (old)
                old->Release();
        }
        return *this;
    }
    cJNAutoRefCount& operator=(const cJNAutoRefCount& other) { return *this = other.mPtr; }
    cJNAutoRefCount& operator=(cJNAutoRefCount&& other) noexcept {
        if (this != &other) {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    operator T*() const { return mPtr; } // NOLINT
    T* get() const { return mPtr; }

    // Empties the reference and returns the slot, so that it can receive a callee's reference
    // as the out parameter of QueryInterface or a factory.
    void** AsPPVoidParam() {
        Reset();
        return reinterpret_cast<void**>(&mPtr);
    }
    T** AsPPTypeParam() {
        Reset();
        return &mPtr;
    }

    // Hands the held reference to the caller without releasing it.
    T* Detach() {
        T* p = mPtr;
        mPtr = nullptr;
        return p;
    }

private:
    void Reset() {
        T* old = mPtr;
        mPtr = nullptr;
        if (old)
            old->Release();
    }

    T* mPtr = nullptr;
};

// Queries `obj` (not null) for `iid`; the result is empty when the object does not answer.
// The third parameter only selects the target type.
template <typename From, typename To>
cJNAutoRefCount<To> KWCOM_Interface(const From* obj, uint32 iid, cJNAutoRefCount<To>* = nullptr) {
    cJNAutoRefCount<To> result;
    const_cast<From*>(obj)->QueryInterface(iid, result.AsPPVoidParam());
    return result;
}
