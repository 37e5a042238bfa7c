// tVX9LotOccupant: what the building and the foundation occupant share as occupants placed on lots.
// Each is an occupant with one face of its own (answered by QueryInterface, the other ids going to
// the occupant base), a type id, an orientation clamped into 0..3, and a stored record that opens
// with its own u16 version and the occupant record.
//
// Instances come from blocks of the size recorded for the concrete class when the program starts,
// whatever size is asked for; a request larger than the block is refused rather than overrun.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "occupants/vx9_occupant.h"
#include "util/io/kw_stream.h"

template <typename tFace, uint32 kFaceIID, typename tSelf>
class tVX9LotOccupant : public tFace, public cVX9Occupant {
public:
    static void* operator new(std::size_t size) {
        if (size > sBlockSize)
            throw std::bad_alloc();
        if (void* block = std::malloc(sBlockSize))
            return block;
        throw std::bad_alloc();
    }
    static void operator delete(void* block) { std::free(block); }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kFaceIID)
            return cVX9Occupant::QueryInterface(iid, out);
        *out = static_cast<tFace*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }
    cIVX9Occupant* AsOccupant() override { return this; }

    int32 GetOrientation() const override { return mOrientation; }
    // Clamped into 0..3, never refused.
    bool SetOrientation(int32 orientation) override {
        mOrientation = ClampOrientation(orientation);
        return true;
    }

protected:
    explicit tVX9LotOccupant(uint32 occupantType) { mType = occupantType; }

    static int8 ClampOrientation(int32 orientation) {
        return static_cast<int8>(std::clamp(orientation, 0, 3));
    }

    // The record's head: the version, then the occupant record; false when the occupant record fails.
    bool WriteHead(cIKWOStream& stream, uint16 version) const {
        stream.SetUint16(version);
        return cVX9Occupant::Write(stream);
    }
    // False for another version (nothing more read) and when the occupant record fails.
    bool ReadHead(cIKWIStream& stream, uint16 version) {
        uint16 stored = 0;
        return stream.GetUint16(stored) && stored == version && cVX9Occupant::Read(stream);
    }

    int8 mOrientation = 0;

private:
    // The block size recorded for the class when the program starts.
    static inline const std::size_t sBlockSize = sizeof(tSelf);
};
