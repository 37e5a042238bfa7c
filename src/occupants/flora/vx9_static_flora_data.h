// The data that all plants of one flora type share: the plant's half-width and height and the flora
// type's exemplar. The flora simulator keeps one per type; plants attach to it.
//
// The count is intrusive and plain (main thread only): attaching adds one; detaching destroys the
// data when the count is below 2 (the last holder lets go), else subtracts one. Whoever makes the
// data holds it by attaching it too.
#pragma once

#include "ground/types.h"

class cIVXResExemplar;

class cVX9StaticFloraData {
public:
    // Holds one reference to the exemplar (null allowed).
    cVX9StaticFloraData(float halfWidth, float height, cIVXResExemplar* exemplar);
    cVX9StaticFloraData(const cVX9StaticFloraData&) = delete;
    cVX9StaticFloraData& operator=(const cVX9StaticFloraData&) = delete;

    void Attach() { ++mCount; }
    // May destroy the object.
    void Detach();
    uint32 GetCount() const { return mCount; }

    float GetHalfWidth() const { return mHalfWidth; }
    float GetHeight() const { return mHeight; }
    // No reference added.
    cIVXResExemplar* GetExemplar() const { return mExemplar; }

private:
    ~cVX9StaticFloraData();

    uint32 mCount = 0;
    float mHalfWidth;
    float mHeight;
    cIVXResExemplar* mExemplar;
};
