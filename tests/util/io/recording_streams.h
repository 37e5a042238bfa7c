// Test streams that use the base classes' typed operations unchanged and record what reaches the
// primitives: the bytes and the size of each SetVoid or GetVoid call.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

class cRecordingOStream : public cJNOStream {
public:
    explicit cRecordingOStream(bool byteSwap = true) : cJNOStream(byteSwap) {}

    bool Flush() override { return true; }
    bool SetVoid(const void* data, uint32 count) override {
        calls.push_back(count);
        if (failWrites) {
            error = true;
            return false;
        }
        const auto* bytes = static_cast<const uint8*>(data);
        this->bytes.insert(this->bytes.end(), bytes, bytes + count);
        return true;
    }
    bool GetError() const override { return error; }

    std::vector<uint8> bytes;
    std::vector<uint32> calls;
    bool failWrites = false;
    bool error = false;
};

// Reads from a byte vector. With knowsLength false it reports an unknown length, like a stream
// whose end cannot be told in advance.
class cChunkedIStream : public cJNIStream {
public:
    cChunkedIStream(std::vector<uint8> data, bool knowsLength, bool byteSwap = true)
        : cJNIStream(byteSwap), data(std::move(data)), knowsLength(knowsLength) {}

    bool Skip(uint32 count) override {
        if (mError || count > data.size() - position) {
            SetError();
            return false;
        }
        position += count;
        return true;
    }
    bool GetVoid(void* out, uint32 count) override {
        calls.push_back(count);
        if (mError || count > data.size() - position) {
            SetError();
            return false;
        }
        if (count)
            std::memcpy(out, data.data() + position, count);
        position += count;
        return true;
    }
    uint32 GetAvailable() const override {
        return knowsLength ? static_cast<uint32>(data.size() - position) : kJNInvalidSize;
    }

    std::vector<uint8> data;
    bool knowsLength;
    size_t position = 0;
    std::vector<uint32> calls;
};
