// The font record: how the game keeps its own font files ("*.qzf"). A record is a 9-byte header
// followed by the font file itself (TrueType or OpenType), unchanged:
//
//   bytes 0-3  "V4Fn"
//   byte  4    the form of the body; 0: stored as it is (the only form so far)
//   bytes 5-8  the body's length in bytes, little-endian; it must be exactly what follows
//
// The stream that FreeType reads a record through skips the header, so FreeType sees the plain
// font file. Anything that does not start with the four signature bytes is read as a plain font
// file. Header only: the data packer, which writes the records, shares it with the font glue,
// which reads them.
#pragma once

#include <cstring>

#include "ground/types.h"

namespace nKWFontRecord {

inline constexpr uint32 kHeaderSize = 9;
inline constexpr char kSignature[4] = {'V', '4', 'F', 'n'};
inline constexpr uint8 kFormStored = 0;
// No font the game ships comes near this; a record claiming more is refused before anything is
// read or allocated.
inline constexpr uint32 kMaxBodySize = 64u * 1024 * 1024;

enum class eHeader {
    kPlain,     // no record header: a plain font file
    kRecord,    // a well-formed record header
    kBadForm,   // a record of a form this build cannot read
    kBadLength, // a record whose stated length is not what follows
};

// Reads the header of `size` bytes whose first min(size, 9) bytes are at `head`. For a record,
// `bodySize` receives the body's length.
inline eHeader ReadHeader(const uint8* head, uint64 size, uint32& bodySize) {
    bodySize = 0;
    if (size < 4 || std::memcmp(head, kSignature, 4) != 0)
        return eHeader::kPlain;
    if (size < kHeaderSize)
        return eHeader::kBadLength;
    if (head[4] != kFormStored)
        return eHeader::kBadForm;
    const uint32 length =
        uint32(head[5]) | uint32(head[6]) << 8 | uint32(head[7]) << 16 | uint32(head[8]) << 24;
    if (length == 0 || length > kMaxBodySize || uint64(length) != size - kHeaderSize)
        return eHeader::kBadLength;
    bodySize = length;
    return eHeader::kRecord;
}

// The header of a record whose body is `bodySize` bytes.
inline void WriteHeader(uint8 (&head)[kHeaderSize], uint32 bodySize) {
    std::memcpy(head, kSignature, 4);
    head[4] = kFormStored;
    for (int i = 0; i < 4; ++i)
        head[5 + i] = uint8(bodySize >> (8 * i));
}

} // namespace nKWFontRecord
