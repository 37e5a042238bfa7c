#include "util/io/jn_text_file.h"

#include <algorithm>
#include <string>

#include "util/text/jn_encoding.h"

namespace {

constexpr uint32 kChunkSize = 128;
constexpr uint16 kCarriageReturn = 13;
constexpr uint16 kLineFeed = 10;
constexpr char16_t kReplacementCharacter = 0xFFFD;

inline bool IsLineEnd(uint16 c) {
    return c == kCarriageReturn || c == kLineFeed;
}
inline bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

inline bool IsFollowByte(uint8 b) {
    return (b & 0xC0) == 0x80;
}

// The bytes at the end of `piece` that begin a UTF-8 sequence which `next`, the byte after the
// piece, goes on: 0 when the piece ends between characters (or in bytes that are no UTF-8), and
// never the whole piece.
uint32 SplitSequenceLength(const std::string& piece, uint8 next) {
    if (!IsFollowByte(next))
        return 0;
    size_t lead = piece.size(); // walks back over the follow bytes before `next`
    uint32 follows = 1;
    while (lead > 0 && follows < 6 && IsFollowByte(uint8(piece[lead - 1]))) {
        --lead;
        ++follows;
    }
    if (lead <= 1 || UTF8GetFollowByteCount(uint8(piece[lead - 1])) < follows)
        return 0;
    return uint32(piece.size() - (lead - 1));
}

} // namespace

void cJNTextFile::SetMaxLineLength(uint32 bytes) {
    mMaxLineLength = std::max(bytes, kMinMaxLineLength) & ~1u;
}

bool cJNTextFile::Open(int32 access, int32 creation, int32 share) {
    if (IsOpen())
        return true;
    if (!cJNFile::Open(access, creation, share))
        return false;
    JNReadInLineReaderBlocks(*this);
    mKnownLength = 0;
    ProbeByteOrderMark();
    return true;
}

void cJNTextFile::ProbeByteOrderMark() {
    mCharWidth = 1;
    mHasByteOrderMark = false;
    mLittleEndian = false;
    const uint32 length = Length();
    uint8 mark[3] = {};
    if (length != kJNInvalidSize && length >= 2 && Read(mark, 2)) {
        const uint16 value = load_be16(mark);
        if (value == 0xFEFF || value == 0xFFFE) {
            mCharWidth = 2;
            mHasByteOrderMark = true;
            mLittleEndian = value == 0xFFFE;
            return;
        }
        if (mark[0] == 0xEF && mark[1] == 0xBB && length >= 3 && Read(mark + 2, 1) && mark[2] == 0xBF) {
            mHasByteOrderMark = true;
            return;
        }
    }
    SeekToPosition(0);
}

uint16 cJNTextFile::Unit(const uint8* p) const {
    return mLittleEndian ? load_le16(p) : load_be16(p);
}

bool cJNTextFile::ReadLine(cIKWString& line) {
    line.FromChar("", 0);
    mLastLineCut = false;
    if (!IsOpen() && !Open(kAccessRead, kOpenExisting, kShareRead))
        return false;
    const uint32 width = mCharWidth == 2 ? 2 : 1;
    uint32 position = Position();
    if (position == kJNInvalidSize)
        return false;
    // The length is asked of the system (a call each time) only where the reading reaches the end
    // it last saw, not for every line; a file cut short behind the reader's back shows as a short
    // read.
    uint32 length = mKnownLength;
    auto refreshLength = [&] {
        const uint32 now = Length();
        length = mKnownLength = now == kJNInvalidSize ? 0 : now;
        return now != kJNInvalidSize;
    };
    auto within = [&] { return position < length || (refreshLength() && position < length); };
    if (!within())
        return false;
    mLine8.clear();
    mLine16.clear();
    mLastLine.FromChar("", 0);

    auto append = [&](const uint8* bytes, uint32 count) {
        if (width == 1) {
            mLine8.append(reinterpret_cast<const char*>(bytes), count);
        } else {
            for (uint32 i = 0; i + 1 < count; i += 2)
                mLine16.push_back(static_cast<char16_t>(Unit(bytes + i)));
        }
    };

    uint8 chunk[kChunkSize];
    uint32 taken = 0; // bytes of the file gathered into this line
    bool readAny = false;
    while (within()) {
        uint32 remaining = length - position;
        if (width == 2 && remaining == 1 && refreshLength())
            remaining = length > position ? length - position : 0;
        if (remaining == 0)
            break;
        if (width == 2 && remaining == 1) {
            // The last byte of a 16-bit file with an odd length: half a character.
            if (!Read(chunk, 1))
                break;
            readAny = true;
            mLine16.push_back(kReplacementCharacter);
            break;
        }
        uint32 want = std::min(remaining, kChunkSize);
        want -= want % width;
        uint32 got = want;
        if (!ReadWithCount(chunk, got) || got == 0)
            break;
        if (got < want) {
            // The file ends sooner than it did: go on to its new end (a stray last byte of 16-bit
            // text is taken on the next round).
            length = mKnownLength = position + got;
            want = got - got % width;
            if (want != got)
                SeekToPosition(position + want);
            if (want == 0)
                continue;
        }
        readAny = true;

        uint32 end = want;
        uint16 first = 0;
        for (uint32 i = 0; i < want; i += width) {
            const uint16 c = width == 2 ? Unit(chunk + i) : chunk[i];
            if (IsLineEnd(c)) {
                end = i;
                first = c;
                break;
            }
        }

        const uint32 room = mMaxLineLength - taken;
        if (end > room) {
            // The line is longer than one piece may be: hand out what fits and go on from there on
            // the next call. A surrogate pair, or a UTF-8 sequence, stays whole for the next piece.
            append(chunk, room);
            uint32 next = position + room;
            if (width == 2 && mLine16.size() > 1 && IsHighSurrogate(mLine16.back())) {
                mLine16.pop_back();
                next -= 2;
            } else if (width == 1) {
                const uint32 held = SplitSequenceLength(mLine8, chunk[room]);
                mLine8.resize(mLine8.size() - held);
                next -= held;
            }
            SeekToPosition(next);
            mLastLineCut = true;
            break;
        }
        append(chunk, end);
        taken += end;

        if (end < want) {
            // A line end. One of the other kind right after it belongs to it.
            const uint32 after = position + end + width;
            SeekToPosition(after);
            uint8 following[2];
            bool pair = false;
            // The length known may end between the two: ask again before taking it for the end.
            const auto room = [&] { return length >= after && length - after >= width; };
            if ((room() || (refreshLength() && room())) && Read(following, width)) {
                const uint16 c = width == 2 ? Unit(following) : following[0];
                pair = IsLineEnd(c) && c != first;
            }
            if (!pair)
                SeekToPosition(after);
            break;
        }
        position += want;
    }

    ConvertLine();
    line.FromChar(mLastLine.Data(), mLastLine.Strlen());
    return readAny;
}

void cJNTextFile::ConvertLine() {
    if (mCharWidth != 2) {
        CharStringToJNString(mLine8, mLastLine);
        return;
    }
    static_assert(sizeof(char16_t) == sizeof(uint16));
    std::string out(3 * mLine16.size(), '\0');
    const uint32 written =
        UTF16ToUTF8JoiningPairs(reinterpret_cast<const uint16*>(mLine16.data()),
                                static_cast<uint32>(mLine16.size()), reinterpret_cast<uint8*>(out.data()));
    out.resize(written);
    CharStringToJNString(out, mLastLine);
}

bool cJNTextFile::WriteLine(const void* data, uint32 length) {
    if (!Write(data, length))
        return false;
    if (mCharWidth != 2)
        return Write("\n", 1);
    const uint8 lineFeed[2] = {static_cast<uint8>(mLittleEndian ? 0x0A : 0x00),
                               static_cast<uint8>(mLittleEndian ? 0x00 : 0x0A)};
    return Write(lineFeed, 2);
}
