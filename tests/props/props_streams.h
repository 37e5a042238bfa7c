// Byte-vector streams for the property tests; a flag makes them answer the saved-city stream
// interfaces; tests that use the flag put their own variant operations in place (VX9SetStreamVariantOps).
#pragma once

#include <cstring>
#include <vector>

#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/records/stream_variants.h"
#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

namespace propstest {

class VecOStream : public cJNOStream {
public:
    explicit VecOStream(bool savedCity = false) : mSavedCity(savedCity) { AddRef(); }
    bool QueryInterface(uint32 iid, void** out) override {
        if (mSavedCity && iid == kIVX9DBSegmentOStreamIID) {
            *out = static_cast<cIKWOStream*>(this);
            AddRef();
            return true;
        }
        return cJNOStream::QueryInterface(iid, out);
    }
    bool Flush() override { return true; }
    bool SetVoid(const void* data, uint32 count) override {
        const auto* p = static_cast<const uint8*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool GetError() const override { return false; }
    std::vector<uint8> bytes;

private:
    bool mSavedCity;
};

class VecIStream : public cJNIStream {
public:
    explicit VecIStream(std::vector<uint8> data, bool savedCity = false)
        : cJNIStream(true), bytes(std::move(data)), mSavedCity(savedCity) {
        AddRef();
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (mSavedCity && iid == kIVX9DBSegmentIStreamIID) {
            *out = static_cast<cIKWIStream*>(this);
            AddRef();
            return true;
        }
        return cJNIStream::QueryInterface(iid, out);
    }
    bool Skip(uint32 count) override {
        if (count > bytes.size() - pos) {
            SetError();
            return false;
        }
        pos += count;
        return true;
    }
    bool GetVoid(void* data, uint32 count) override {
        if (count > bytes.size() - pos) {
            SetError();
            return false;
        }
        std::memcpy(data, bytes.data() + pos, count);
        pos += count;
        return true;
    }
    uint32 GetAvailable() const override { return static_cast<uint32>(bytes.size() - pos); }
    std::vector<uint8> bytes;
    size_t pos = 0;

private:
    bool mSavedCity;
};

} // namespace propstest
