// Variant values on the saved-city streams.
//
// Only the saved-city output and input streams (cIVX9DBSegmentOStream / cIVX9DBSegmentIStream) carry
// variant values: a u32 tag, 0 and the record's variant field for a plain value, or 0xA9BEE9AC and
// an object reference. Code that writes values to any stream asks here whether the stream carries
// them, so that on another stream it can fail instead of dropping the values. The operations are the
// saved-city streams' own; a test may put others in their place.
#pragma once

#include "ground/types.h"

class cIKWOStream;
class cIKWIStream;
class cIKWVariant;
class cIKWPersistDBSegment;

struct tVX9StreamVariantOps {
    bool (*writeVariant)(cIKWOStream& stream, const cIKWVariant& value);
    bool (*readVariant)(cIKWIStream& stream, cIKWVariant& value);
    // The database segment behind a saved-city output stream, without an added reference; null
    // when there is none.
    cIKWPersistDBSegment* (*segmentOf)(cIKWOStream& stream);
};

// Replaces the operations (for tests); null puts the saved-city streams' own back.
void VX9SetStreamVariantOps(const tVX9StreamVariantOps* ops);

// True when the stream answers the saved-city stream interface.
bool VX9StreamCarriesVariants(cIKWOStream& stream);
bool VX9StreamCarriesVariants(cIKWIStream& stream);

// The saved-city stream's variant writer and reader; false on any other stream.
bool VX9WriteStreamVariant(cIKWOStream& stream, const cIKWVariant& value);
bool VX9ReadStreamVariant(cIKWIStream& stream, cIKWVariant& value);

// The segment behind a saved-city output stream; null on any other stream.
cIKWPersistDBSegment* VX9StreamSegment(cIKWOStream& stream);
