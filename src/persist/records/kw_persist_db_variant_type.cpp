#include "persist/records/kw_persist_db_variant_type.h"

namespace {

// Indexed by the variant type tag without its array bit.
constexpr uint32 kJNToDBTable[20] = {
    0,  // none
    11, // Bool
    1,  // Uint8
    5,  // Sint8
    2,  // Uint16
    6,  // Sint16
    3,  // Uint32
    7,  // Sint32
    4,  // Uint64
    8,  // Sint64
    9,  // Float32
    10, // Float64
    17, // Char
    16, // JNUnicodeChar
    12, // JNChar
    18, // VoidPtr
    13, // IKWUnknown
    14, 15, 19,
};

} // namespace

uint32 JNVariantTypeToDBPersistVariantType(uint32 type) {
    const uint32 low = type & 0x7FFF;
    const uint32 code = low < 20 ? kJNToDBTable[low] : 19;
    return (type & 0x8000) ? (code | 0x8000) : code;
}
