// Binary streams over memory: cJNMemOStream collects what is written in a growable buffer of its own;
// cJNMemIStream reads from a block the caller keeps alive for the stream's lifetime.
//
// Both replace the fixed-width typed operations with inline versions that store or load the bytes
// straight into the buffer, so code that holds the concrete type pays no call per value. The bytes
// are those of the base classes in either byte order. For runs of 16- and 32-bit values both also
// offer array operations, which check the room once and copy the run as a block: a value at a time,
// each value pays its room check, a reader its byte order, and a writer reads its cursor and its
// end from memory again for every value (growing is a call, which may change them), which costs
// several times the copy.
#pragma once

#include <bit>
#include <cstddef>
#include <type_traits>

#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

class cJNMemOStream final : public cJNOStream {
public:
    explicit cJNMemOStream(bool byteSwap = true) : cJNOStream(byteSwap) {}
    ~cJNMemOStream() override;

    bool Flush() override { return true; }
    bool Init(bool byteSwap) override;
    // Fails, and puts the stream in error, when memory runs out or the total would pass 4 GiB - 1.
    bool SetVoid(const void* data, uint32 count) override;
    bool GetError() const override { return mError; }

    bool SetSint8(int8 value) override { return Put8(static_cast<uint8>(value)); }
    bool SetUint8(uint8 value) override { return Put8(value); }
    bool SetSint16(int16 value) override { return Put16(static_cast<uint16>(value)); }
    bool SetUint16(uint16 value) override { return Put16(value); }
    bool SetSint32(int32 value) override { return Put32(static_cast<uint32>(value)); }
    bool SetUint32(uint32 value) override { return Put32(value); }
    bool SetSint64(int64 value) override { return Put64(static_cast<uint64>(value)); }
    bool SetUint64(uint64 value) override { return Put64(value); }
    bool SetFloat32(float value) override { return Put32(std::bit_cast<uint32>(value)); }
    bool SetFloat64(double value) override { return Put64(std::bit_cast<uint64>(value)); }

    // `count` values in a row, with exactly the bytes and the outcome of as many single writes (a
    // stream in error fails every write, even of none, as SetVoid does); the room is found once and
    // the values are copied (byte order turned) as one block.
    bool SetUint16Array(const uint16* values, uint32 count) { return PutArray(values, count); }
    bool SetUint32Array(const uint32* values, uint32 count) { return PutArray(values, count); }
    bool SetFloat32Array(const float* values, uint32 count) { return PutArray(values, count); }

    const uint8* GetData() const { return mBegin; }
    uint32 GetSize() const { return static_cast<uint32>(mCursor - mBegin); }
    // Forgets what was written and the error; keeps the buffer.
    void Clear();
    bool Reserve(uint32 capacity);

private:
    bool Put8(uint8 value) {
        if (mLimit - mCursor >= 1) [[likely]] {
            *mCursor++ = value;
            return true;
        }
        return SetVoid(&value, 1);
    }
    // The inline writers store the value's little-endian bytes with one store. A stream of the other
    // order never gets here (its inline room is none, see mLimit): its values take the base's
    // writes, which order the bytes, so a loop of writes tests no order at every value.
    bool Put16(uint16 value) {
        uint8* p = mCursor;
        if (mLimit - p < 2) [[unlikely]]
            return cJNOStream::SetUint16(value);
        store_le16(p, value);
        mCursor = p + 2;
        return true;
    }
    bool Put32(uint32 value) {
        uint8* p = mCursor;
        if (mLimit - p < 4) [[unlikely]]
            return cJNOStream::SetUint32(value);
        store_le32(p, value);
        mCursor = p + 4;
        return true;
    }
    bool Put64(uint64 value) {
        uint8* p = mCursor;
        if (mLimit - p < 8) [[unlikely]]
            return cJNOStream::SetUint64(value);
        store_le64(p, value);
        mCursor = p + 8;
        return true;
    }
    template <typename tValue> bool PutArray(const tValue* values, uint32 count);
    // Makes room for `needed` bytes in all, as the growing writes do (doubling, at least 256 bytes,
    // at most 4 GiB - 1); false, changing nothing, when that cannot be had.
    bool Grow(uint64 needed);
    void Fail();
    // mLimit for the stream's state.
    uint8* InlineLimit() const { return mError || !mByteSwap ? mCursor : mCapacityEnd; }

    uint8* mBegin = nullptr;
    uint8* mCursor = nullptr;
    // End of the room the inline writers may use: the end of the buffer; or the cursor (or a place
    // before it) once the stream is in error, so that every later write takes the checked path and
    // fails, and while the stream stores most significant bytes first, so that every write takes
    // the base's path, which orders the bytes.
    uint8* mLimit = nullptr;
    uint8* mCapacityEnd = nullptr;
    bool mError = false;
};

class cJNMemIStream final : public cJNIStream {
public:
    cJNMemIStream(const void* data, uint32 size, bool byteSwap = true);

    // Starts over on another block, clearing the error.
    void Attach(const void* data, uint32 size) {
        mBegin = static_cast<const uint8*>(data);
        mCursor = mBegin;
        mEnd = mBegin ? mBegin + size : mBegin;
        mError = false;
    }

    // A read or skip past the end consumes nothing, fails and leaves the stream in error; so does
    // every later one.
    bool Skip(uint32 count) override;
    bool GetVoid(void* data, uint32 count) override;
    uint32 GetAvailable() const override { return static_cast<uint32>(mEnd - mCursor); }

    bool GetSint8(int8& value) override {
        uint8 byte;
        if (!GetUint8(byte))
            return false;
        value = static_cast<int8>(byte);
        return true;
    }
    bool GetUint8(uint8& value) override {
        if (mEnd - mCursor < 1) [[unlikely]]
            return FailRead();
        value = *mCursor++;
        return true;
    }
    bool GetSint16(int16& value) override {
        uint16 bits;
        if (!GetUint16(bits))
            return false;
        value = static_cast<int16>(bits);
        return true;
    }
    bool GetUint16(uint16& value) override {
        if (mEnd - mCursor < 2) [[unlikely]]
            return FailRead();
        uint16 word = load_le16(mCursor);
        if (!mByteSwap) [[unlikely]]
            word = __builtin_bswap16(word);
        value = word;
        mCursor += 2;
        return true;
    }
    bool GetSint32(int32& value) override {
        uint32 bits;
        if (!GetUint32(bits))
            return false;
        value = static_cast<int32>(bits);
        return true;
    }
    bool GetUint32(uint32& value) override {
        if (mEnd - mCursor < 4) [[unlikely]]
            return FailRead();
        uint32 word = load_le32(mCursor);
        if (!mByteSwap) [[unlikely]]
            word = __builtin_bswap32(word);
        value = word;
        mCursor += 4;
        return true;
    }
    bool GetSint64(int64& value) override {
        uint64 bits;
        if (!GetUint64(bits))
            return false;
        value = static_cast<int64>(bits);
        return true;
    }
    bool GetUint64(uint64& value) override {
        if (mEnd - mCursor < 8) [[unlikely]]
            return FailRead();
        uint64 word = load_le64(mCursor);
        if (!mByteSwap) [[unlikely]]
            word = __builtin_bswap64(word);
        value = word;
        mCursor += 8;
        return true;
    }
    bool GetFloat32(float& value) override {
        uint32 bits;
        if (!GetUint32(bits))
            return false;
        value = std::bit_cast<float>(bits);
        return true;
    }
    bool GetFloat64(double& value) override {
        uint64 bits;
        if (!GetUint64(bits))
            return false;
        value = std::bit_cast<double>(bits);
        return true;
    }

    // `count` values in a row into `values`, as as many single reads would: when fewer are left,
    // the whole ones left are read, the rest of `values` is untouched, and the read fails and puts
    // the stream in error (a stream in error fails every read, even of none, as GetVoid does). The
    // room is checked once and the values are copied (byte order turned) as one block.
    bool GetUint16Array(uint16* values, uint32 count) { return GetArray(values, count); }
    bool GetUint32Array(uint32* values, uint32 count) { return GetArray(values, count); }
    bool GetFloat32Array(float* values, uint32 count) { return GetArray(values, count); }

    uint32 GetPosition() const { return static_cast<uint32>(mCursor - mBegin); }

protected:
    void SetError() override {
        cJNIStream::SetError();
        mEnd = mCursor;
    }

private:
    // A typed read with too few bytes left: puts the stream in error and returns false. Inline
    // and without a call, so that in a loop of reads the compiler can see that nothing else
    // changes the stream and carry the cursor from one read to the next in a register.
    bool FailRead() {
        SetError();
        return false;
    }
    template <typename tValue> bool GetArray(tValue* values, uint32 count);

    const uint8* mBegin = nullptr;
    const uint8* mCursor = nullptr;
    // End of the readable bytes; pulled back to the cursor once the stream is in error.
    const uint8* mEnd = nullptr;
};

namespace nJNMemStream {

// Copies `count` values of two or four bytes, reversing each one's bytes when `reverse` is set.
void CopyWords16(uint8* to, const uint8* from, size_t count, bool reverse);
void CopyWords32(uint8* to, const uint8* from, size_t count, bool reverse);

template <typename tWord> inline void CopyWords(uint8* to, const uint8* from, size_t count, bool reverse) {
    if constexpr (sizeof(tWord) == 2)
        CopyWords16(to, from, count, reverse);
    else
        CopyWords32(to, from, count, reverse);
}

// Whether the stream's order (the flag set means little-endian) differs from the host's.
inline bool Reversed(bool littleEndian) {
    return littleEndian != (std::endian::native == std::endian::little);
}

} // namespace nJNMemStream

template <typename tValue> bool cJNMemOStream::PutArray(const tValue* values, uint32 count) {
    static_assert(sizeof(tValue) == 2 || sizeof(tValue) == 4);
    using tWord = std::conditional_t<sizeof(tValue) == 2, uint16, uint32>;
    if (mError)
        return false;
    const uint64 bytes = uint64(count) * sizeof(tValue);
    if (bytes > uint64(mCapacityEnd - mCursor) && !Grow(uint64(GetSize()) + bytes)) {
        // No room to be had in one piece: value by value, which fails where a single write would.
        for (uint32 i = 0; i < count; ++i) {
            const tWord word = std::bit_cast<tWord>(values[i]);
            if (!(sizeof(tWord) == 2 ? Put16(uint16(word)) : Put32(uint32(word))))
                return false;
        }
        return true;
    }
    if (count > 0)
        nJNMemStream::CopyWords<tWord>(mCursor, reinterpret_cast<const uint8*>(values), count,
                                       nJNMemStream::Reversed(mByteSwap));
    mCursor += bytes;
    return true;
}

template <typename tValue> bool cJNMemIStream::GetArray(tValue* values, uint32 count) {
    static_assert(sizeof(tValue) == 2 || sizeof(tValue) == 4);
    using tWord = std::conditional_t<sizeof(tValue) == 2, uint16, uint32>;
    const size_t left = size_t(mEnd - mCursor) / sizeof(tValue);
    const size_t whole = count < left ? count : left;
    if (whole > 0)
        nJNMemStream::CopyWords<tWord>(reinterpret_cast<uint8*>(values), mCursor, whole,
                                       nJNMemStream::Reversed(mByteSwap));
    mCursor += whole * sizeof(tValue);
    if (whole < count || mError)
        return FailRead();
    return true;
}
