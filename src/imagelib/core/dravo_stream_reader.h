// Byte-at-a-time reading of a stream for the run-length decoders: the stream is read in blocks
// through gread, so a packet header costs no call into the file. Reads past the stream's end fail
// and keep failing.
#pragma once

#include <cstring>

#include "imagelib/core/dravo_host.h"

class cDravoStreamReader {
public:
    explicit cDravoStreamReader(GSTREAM stream) : mStream(stream) {}
    cDravoStreamReader(const cDravoStreamReader&) = delete;
    cDravoStreamReader& operator=(const cDravoStreamReader&) = delete;

    bool Byte(uint8& value) {
        if (mNext == mEnd && !Refill())
            return false;
        value = mBuffer[mNext++];
        return true;
    }

    bool Bytes(void* out, int64 count) {
        auto* dst = static_cast<uint8*>(out);
        while (count > 0) {
            if (mNext == mEnd && !Refill())
                return false;
            const int64 piece = count < mEnd - mNext ? count : mEnd - mNext;
            std::memcpy(dst, mBuffer + mNext, size_t(piece));
            mNext += int32(piece);
            dst += piece;
            count -= piece;
        }
        return true;
    }

    bool Skip(int64 count) {
        uint8 scratch[256];
        while (count > 0) {
            const int64 piece = count < int64(sizeof scratch) ? count : int64(sizeof scratch);
            if (!Bytes(scratch, piece))
                return false;
            count -= piece;
        }
        return true;
    }

private:
    bool Refill() {
        if (mEnded)
            return false;
        const int64 got = gread(mStream, mBuffer, sizeof mBuffer);
        mNext = 0;
        mEnd = int32(got > 0 ? got : 0);
        if (got <= 0)
            mEnded = true;
        return mEnd > 0;
    }

    GSTREAM mStream;
    uint8 mBuffer[4096];
    int32 mNext = 0;
    int32 mEnd = 0;
    bool mEnded = false;
};
