// Binary streams over memory: cJNMemOStream collects what is written in a growable buffer of its own;
// cJNMemIStream reads from a block the caller keeps alive for the stream's lifetime.
//
// Both open the stream interfaces' window on their buffer while they keep the little-endian order
// (every file's), so that a fixed-width typed value is stored or loaded inline, with no call, also
// through cIKWOStream and cIKWIStream, as savers and loaders write and read. The bytes are those of
// the base classes in either byte order. For runs of 16- and 32-bit values both also offer array
// operations, which check the room once and copy the run as a block: a value at a time, each value
// pays its room check, and a writer reads its cursor and its end from memory again for every value
// (growing is a call, which may change them), which costs several times the copy.
#pragma once

#include <bit>
#include <cstddef>
#include <type_traits>

#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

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

class cJNMemOStream final : public cJNOStream {
public:
    explicit cJNMemOStream(bool byteSwap = true) : cJNOStream(byteSwap) { OpenWindow(); }
    ~cJNMemOStream() override;

    bool Flush() override { return true; }
    bool Init(bool byteSwap) override;
    // Fails, and puts the stream in error, when memory runs out or the total would pass 4 GiB - 1.
    bool SetVoid(const void* data, uint32 count) override;
    bool GetError() const override { return mError; }

    // `count` values in a row, with exactly the bytes and the outcome of as many single writes (a
    // stream in error fails every write, even of none, as SetVoid does); the room is found once and
    // the values are copied (byte order turned) as one block.
    bool SetUint16Array(const uint16* values, uint32 count) { return PutArray(values, count); }
    bool SetUint32Array(const uint32* values, uint32 count) { return PutArray(values, count); }
    bool SetFloat32Array(const float* values, uint32 count) { return PutArray(values, count); }

    const uint8* GetData() const { return mBegin; }
    uint32 GetSize() const { return static_cast<uint32>(mPutNext - mBegin); }
    // Forgets what was written and the error; keeps the buffer.
    void Clear();
    bool Reserve(uint32 capacity);

private:
    template <typename tValue> bool PutArray(const tValue* values, uint32 count);
    // Makes room for `needed` bytes in all, as the growing writes do (doubling, at least 256 bytes,
    // at most 4 GiB - 1); false, changing nothing, when that cannot be had.
    bool Grow(uint64 needed);
    void Fail();
    // Sets the write window for the stream's state: the rest of the buffer while the stream stores
    // least significant bytes first and is not in error; otherwise none (its end at the buffer's
    // start, so that every typed write takes the base's path, which orders the bytes, or fails
    // through SetVoid).
    void OpenWindow() { mPutEnd = mError || !mByteSwap ? mBegin : mCapacityEnd; }

    // The write position is the window's mPutNext.
    uint8* mBegin = nullptr;
    uint8* mCapacityEnd = nullptr;
    bool mError = false;
};

class cJNMemIStream final : public cJNIStream {
public:
    cJNMemIStream(const void* data, uint32 size, bool byteSwap = true);

    // Starts over on another block, clearing the error.
    void Attach(const void* data, uint32 size) {
        mBegin = static_cast<const uint8*>(data);
        mGetNext = mBegin;
        mEnd = mBegin ? mBegin + size : mBegin;
        mError = false;
        OpenWindow();
    }

    bool Init(bool byteSwap) override;
    // A read or skip past the end consumes nothing, fails and leaves the stream in error; so does
    // every later one.
    bool Skip(uint32 count) override;
    bool GetVoid(void* data, uint32 count) override;
    uint32 GetAvailable() const override { return static_cast<uint32>(mEnd - mGetNext); }

    // `count` values in a row into `values`, as as many single reads would: when fewer are left,
    // the whole ones left are read, the rest of `values` is untouched, and the read fails and puts
    // the stream in error (a stream in error fails every read, even of none, as GetVoid does). The
    // room is checked once and the values are copied (byte order turned) as one block.
    bool GetUint16Array(uint16* values, uint32 count) { return GetArray(values, count); }
    bool GetUint32Array(uint32* values, uint32 count) { return GetArray(values, count); }
    bool GetFloat32Array(float* values, uint32 count) { return GetArray(values, count); }

    uint32 GetPosition() const { return static_cast<uint32>(mGetNext - mBegin); }

    // The typed reads on the concrete type: the interface's go to a virtual Load when the window
    // cannot serve them, a call the compiler cannot see through, which makes it keep the read
    // position in memory for every value of a loop; these check the bytes left themselves, with no
    // call at all, so that the position stays in a register.
    bool GetSint8(int8& value) { return LoadAs<uint8>(value); }
    bool GetUint8(uint8& value) { return LoadAs<uint8>(value); }
    bool GetSint16(int16& value) { return LoadAs<uint16>(value); }
    bool GetUint16(uint16& value) { return LoadAs<uint16>(value); }
    bool GetSint32(int32& value) { return LoadAs<uint32>(value); }
    bool GetUint32(uint32& value) { return LoadAs<uint32>(value); }
    bool GetSint64(int64& value) { return LoadAs<uint64>(value); }
    bool GetUint64(uint64& value) { return LoadAs<uint64>(value); }
    bool GetFloat32(float& value) { return LoadAs<uint32>(value); }
    bool GetFloat64(double& value) { return LoadAs<uint64>(value); }

protected:
    void SetError() override {
        cJNIStream::SetError();
        mEnd = mGetNext;
        OpenWindow();
    }

    // The typed reads the window does not serve: a value of the other byte order, or one with too
    // few bytes left. Inline and without a call, so that in a loop of reads on the concrete type
    // the compiler can see that nothing else changes the stream and carry the read position from
    // one read to the next in a register.
    bool LoadSint8(int8& value) override { return LoadAs<uint8>(value); }
    bool LoadUint8(uint8& value) override { return LoadAs<uint8>(value); }
    bool LoadSint16(int16& value) override { return LoadAs<uint16>(value); }
    bool LoadUint16(uint16& value) override { return LoadAs<uint16>(value); }
    bool LoadSint32(int32& value) override { return LoadAs<uint32>(value); }
    bool LoadUint32(uint32& value) override { return LoadAs<uint32>(value); }
    bool LoadSint64(int64& value) override { return LoadAs<uint64>(value); }
    bool LoadUint64(uint64& value) override { return LoadAs<uint64>(value); }
    bool LoadFloat32(float& value) override { return LoadAs<uint32>(value); }
    bool LoadFloat64(double& value) override { return LoadAs<uint64>(value); }

private:
    template <typename tBits, typename tValue> bool LoadAs(tValue& value) {
        if (mEnd - mGetNext < static_cast<ptrdiff_t>(sizeof(tBits))) [[unlikely]] {
            SetError();
            return false;
        }
        tBits bits;
        __builtin_memcpy(&bits, mGetNext, sizeof bits);
        if (nJNMemStream::Reversed(mByteSwap)) [[unlikely]]
            bits = ReverseBytes(bits);
        mGetNext += sizeof(tBits);
        value = std::bit_cast<tValue>(bits);
        return true;
    }
    static uint8 ReverseBytes(uint8 bits) { return bits; }
    static uint16 ReverseBytes(uint16 bits) { return __builtin_bswap16(bits); }
    static uint32 ReverseBytes(uint32 bits) { return __builtin_bswap32(bits); }
    static uint64 ReverseBytes(uint64 bits) { return __builtin_bswap64(bits); }
    // Sets the read window for the stream's state: the bytes left while the stream reads least
    // significant bytes first (in error none are left); otherwise none (its end at the block's
    // start), so that every typed read takes LoadAs, which orders the bytes.
    void OpenWindow() { mGetEnd = mByteSwap ? mEnd : mBegin; }
    template <typename tValue> bool GetArray(tValue* values, uint32 count);

    // The read position is the window's mGetNext.
    const uint8* mBegin = nullptr;
    // End of the readable bytes; pulled back to the read position once the stream is in error.
    const uint8* mEnd = nullptr;
};

template <typename tValue> bool cJNMemOStream::PutArray(const tValue* values, uint32 count) {
    static_assert(sizeof(tValue) == 2 || sizeof(tValue) == 4);
    using tWord = std::conditional_t<sizeof(tValue) == 2, uint16, uint32>;
    if (mError)
        return false;
    const uint64 bytes = uint64(count) * sizeof(tValue);
    if (bytes > uint64(mCapacityEnd - mPutNext) && !Grow(uint64(GetSize()) + bytes)) {
        // No room to be had in one piece: value by value, which fails where a single write would.
        for (uint32 i = 0; i < count; ++i) {
            const tWord word = std::bit_cast<tWord>(values[i]);
            if (!(sizeof(tWord) == 2 ? SetUint16(uint16(word)) : SetUint32(uint32(word))))
                return false;
        }
        return true;
    }
    if (count > 0)
        nJNMemStream::CopyWords<tWord>(mPutNext, reinterpret_cast<const uint8*>(values), count,
                                       nJNMemStream::Reversed(mByteSwap));
    mPutNext += bytes;
    return true;
}

template <typename tValue> bool cJNMemIStream::GetArray(tValue* values, uint32 count) {
    static_assert(sizeof(tValue) == 2 || sizeof(tValue) == 4);
    using tWord = std::conditional_t<sizeof(tValue) == 2, uint16, uint32>;
    const size_t left = size_t(mEnd - mGetNext) / sizeof(tValue);
    const size_t whole = count < left ? count : left;
    if (whole > 0)
        nJNMemStream::CopyWords<tWord>(reinterpret_cast<uint8*>(values), mGetNext, whole,
                                       nJNMemStream::Reversed(mByteSwap));
    mGetNext += whole * sizeof(tValue);
    if (whole < count || mError) {
        SetError();
        return false;
    }
    return true;
}
