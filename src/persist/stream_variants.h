// Variant values on the saved-city streams.
//
// Only the saved-city output and input streams (interface ids 0x6999A8FB and 0x4999A8F5) carry
// variant values: a u32 tag, 0 and the record's variant field for a plain value, or 0xA9BEE9AC and
// an object reference. Those streams install the operations here when they are built into the
// program; until then every stream counts as one that carries no values, and the writers below fail.
#pragma once

#include "util/base/types.h"

class cIKWOStream;
class cIKWIStream;
class cIKWVariant;
class cIKWPersistDBSegment;

inline constexpr uint32 kIVX9DBSegmentOStreamIID = 0x6999A8FB;
inline constexpr uint32 kIVX9DBSegmentIStreamIID = 0x4999A8F5;

struct tVX9StreamVariantOps {
    bool (*writeVariant)(cIKWOStream& stream, const cIKWVariant& value);
    bool (*readVariant)(cIKWIStream& stream, cIKWVariant& value);
    // The database segment behind a saved-city output stream, without an added reference; null
    // when there is none.
    cIKWPersistDBSegment* (*segmentOf)(cIKWOStream& stream);
};

// Installed once by the saved-city streams; null removes them again.
void VX9SetStreamVariantOps(const tVX9StreamVariantOps* ops);

// True when the stream answers the saved-city stream interface and the operations are installed.
bool VX9StreamCarriesVariants(cIKWOStream& stream);
bool VX9StreamCarriesVariants(cIKWIStream& stream);

// The saved-city stream's variant writer and reader; false on any other stream.
bool VX9WriteStreamVariant(cIKWOStream& stream, const cIKWVariant& value);
bool VX9ReadStreamVariant(cIKWIStream& stream, cIKWVariant& value);

// The segment behind a saved-city output stream; null on any other stream.
cIKWPersistDBSegment* VX9StreamSegment(cIKWOStream& stream);
