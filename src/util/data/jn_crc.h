// Table-driven cyclic redundancy checks: CRC-24/OPENPGP for turning names into ids and
// CRC-32/MPEG-2 for checking stored blocks. The tables are built at compile time.
#pragma once

#include "ground/types.h"

namespace nJNHash {

// CRC-24/OPENPGP (polynomial 0x864CFB, initial value 0xB704CE, no reflection, no final XOR) of the
// bytes of the NUL-terminated text, in the low 24 bits. With lowerCase set, the ASCII letters A-Z
// are hashed as a-z; bytes 0x80 and above are hashed unchanged. A null text hashes as empty.
uint32 CRC24(const char* text, bool lowerCase);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, most significant bit first, initial value 0xFFFFFFFF, no
// reflection, no final XOR) of `length` bytes, sixteen bytes per step.
uint32 CRC32(const uint8* data, uint32 length);

// CRC32 of `count` blocks: crcs[i] is CRC32(data[i], lengths[i]). Four blocks at a time take their
// steps side by side, so that their table look-ups overlap instead of each block waiting on its own
// chain of them, and the last 1-15 bytes of a block take at most three steps instead of a step a
// byte: the check of a block of a few dozen bytes (an entry of a saved city's class record, say) is
// mostly that wait.
void CRC32Each(const uint8* const* data, const uint32* lengths, uint32* crcs, uint32 count);

} // namespace nJNHash

// Kept for callers that make sure of the tables before hashing during static initialisation; the
// tables are constant data, so there is nothing left for it to do.
class cJNHashStringCRCInitializer {
public:
    cJNHashStringCRCInitializer();
};
